// The game's single controller: builds the scene at start-up, holds the run, and advances it every
// frame (speed, scroll, distance, score, timers) calling every subsystem in a fixed order.
// This header is its index: the run state (RunState) and the road's geometry, then one section per file that
// implements Game, in the order of the folders (the top, ride/, art/, screens/, sound/, save/, dev/)
// and alphabetically within a folder; last, the steps whose subsystems are not built yet.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/app.hpp"
#include "engine/canvas_item.hpp"
#include "engine/label.hpp"
#include "engine/picture_cache.hpp"
#include "engine/task.hpp"
#include "engine/tween.hpp"
#include "game/art/palette.hpp"
#include "game/ride/mission_run.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/road_geometry.hpp"
#include "game/ride/route.hpp"
#include "game/ride/run_state.hpp"
#include "game/save/progress.hpp"
#include "game/screens/effects.hpp"
#include "game/screens/label_kit.hpp"
#include "game/screens/texts.hpp"

namespace zelmor {

class Rider;
class Beam;
class ShieldRing;
class GameAudio;
struct GameSounds;
struct StartupWork;
class RoadEvents;
class RoadEventHost;
class Intro;
class Guide;
class Leaderboard;
class NameEntry;
class BoardList;
struct BoardRow;

class Game : public eng::CanvasItem, public RunState {
public:
    enum class State { INTRO = 0, MENU = 1, PLAYING = 2, PAUSED = 3, OVER = 4 };

    // BASE_SPEED, where a run starts, is RunState's.
    static constexpr double TOP_SPEED = 875 * 2.4;       // 2100
    static constexpr double PIXELS_PER_METRE = 26 * 2.4; // 62.4
    static constexpr double REACTION_TIME = 0.42;
    static constexpr double LANE_TIME = 0.62;
    static constexpr double WHEELIE_BASE = 0.55;
    static constexpr double BOOST_TIME = 4.0;
    static constexpr double COMBO_TIME = 6.0;
    static constexpr int COMBO_STEP = 1;
    static constexpr int MAX_SHIELDS = 3;
    static constexpr int SBRO_COST = 20;
    static constexpr double SBRO_TIME = 10.0;
    static constexpr double BOOST_FACTOR = 1.65; // the nitro's speed over the road's
    // The intensity cycle: it builds for PHASE_BUILD s, then eases in the relief to the cycle's end.
    static constexpr double PHASE_CYCLE = 38;
    static constexpr double PHASE_BUILD = 26;
    static constexpr double PHASE_RELIEF = PHASE_CYCLE - PHASE_BUILD;
    static constexpr double RELIEF_DROP = 1.2;   // how far the relief eases, per relief
    static constexpr double RELIEF_FLOOR = 0.15; // the least intensity of the relief
    static constexpr double RESTART_DELAY = 0.8; // the game-over card takes a tap after this
    static constexpr double RIDER_SCALE = 1.3;
    static constexpr double WHEELIE_POP = 1.37; // the rider's scale as a wheelie starts

    explicit Game(eng::App& app);
    // With what the start-up made while the window opened (startup_work.hpp).
    Game(eng::App& app, StartupWork&& ahead);
    ~Game() override;

    eng::App& app() { return app_; }
    eng::Rng& random() { return app_.random(); }
    bool has_switch(const std::string& s) const { return app_.device().has_arg(s); }

    // ---- start-up, the frame step, the speed model, timers, shake and scroll (game.cpp)
    void ready() override;
    void process(double delta) override;
    // True once the start-up (with its prebake) has finished.
    bool started() const { return started_; }
    // The run's state as one number, for replays (dev/game_state_hash.cpp).
    uint64_t state_hash() const;
    // The run under way (or the last one, after its end).
    RunState& run() { return *this; }
    const RunState& run() const { return *this; }

    void shake(double strength) { _shake = std::max(_shake, strength); }
    bool in_relief() const { return phase_clock > PHASE_BUILD; }
    double effective_speed() const { return power.boost_timer > 0 ? speed * BOOST_FACTOR : speed; }
    void _advance_phase(double delta);
    void _update_speed(double delta);
    void _tick_timers(double delta);
    void _scroll(double travelled);
    void _print_log_line();
    // The frame time of the step under way (scaled), for the steps that the frame calls without it.
    double _frame_delta = 0;
    // The rider's companions follow it by themselves; the ring is told what the rider carries.
    void _tell_companions();
    // Geometry of the view and the road (the lane count is its changing part).
    RoadGeometry& geometry() { return geometry_; }
    const RoadGeometry& geometry() const { return geometry_; }
    double road_width() const { return geometry_.road_width(); }
    double lane_width() const { return geometry_.lane_width(); }
    double player_y() const { return geometry_.player_y(); }
    double lane_x(int index) const { return geometry_.lane_x(index); }
    double tile_height() const { return geometry_.tile_height(); }
    // The label style and the label operations of every screen.
    LabelKit& labels() { return labels_; }
    // Announcements, penalty flashes, floating texts and the rider's remarks.
    Texts& texts() { return *texts_; }
    // Sparks, explosions, splashes, pops and the backfire, in the effects layer.
    Effects& effects() { return *effects_; }
    // The game's state, and the rider's lane.
    State state = State::MENU;
    int lane = 1;
    // Kept from run to run.
    int best_score = 0;
    bool pothole_taught = false;
    double lamp_accumulator = 0, decor_accumulator = 0;
    // The scene, built at start-up.
    eng::CanvasItem* decor = nullptr;
    eng::CanvasItem* world = nullptr;
    eng::CanvasLayer* hud = nullptr;
    Rider* rider = nullptr;
    ShieldRing* shield_ring = nullptr; // the rider's companions
    Beam* beam = nullptr;
    std::vector<eng::Handle<Prop>> props;

    // ---- input (game_input.cpp)
    void input(const eng::InputEvent& event) override;
    // What a key or a gamepad button asks for; Escape backs out of a screen, else pauses.
    enum class Action { NONE, LEFT, RIGHT, PRIMARY, BACK, PAUSE, BACK_OR_PAUSE, MUTE, SBRO };
    static Action _action_of(const eng::InputEvent& event);
    void _act(Action action);
    void _tap(std::optional<eng::Vec2> at); // at the pointer's position, or a key's or button's tap
    bool _handle_buttons(eng::Vec2 position);
    // The touch area of the pause or the sound button, around its text.
    eng::Rect2 _button_area(const eng::Label* button) const;
    void _toggle_pause();
    // Sound off or on, as the sound button does; remembered for the next launch.
    void _toggle_mute();
    void _show_muted(bool muted);
    int _lane_at(double x) const;
    void _change_lane(int step);
    double _wheelie_duration() const;
    void _start_wheelie();
    // Moves the rider sideways through (x, seconds) steps in the one lane-move slot, replacing the
    // movement under way.
    void _slide_rider(std::initializer_list<std::pair<double, double>> steps);
    eng::Vec2 _touch_start;
    bool _touch_active = false;
    eng::Vec2 _last_tap;
    eng::TweenRef _lane_move;

    // ---- contact, jumps, near misses and combos (ride/game_collisions.cpp)
    eng::Rect2 player_box() const;
    void _check_collisions();
    void _reward_jump(Prop* prop);
    void _hit(Prop* prop);
    void _bump_combo(int n = 1);
    void _register_near_miss(Prop* prop);
    void _heckle(Prop* car);

    // ---- the road-event runner (ride/game_events.cpp; the events are ride/road_events.cpp)
    void _create_event_runner();
    RoadEvents* events = nullptr;
    std::unique_ptr<RoadEventHost> _event_host; // how the runner reads the ride and reports to it

    // ---- lane availability (ride/game_lanes.cpp)
    // Takes a prop out of `props` (it stays in the scene, e.g. to play a last animation).
    void _unlist_prop(Prop* prop);
    // Takes a prop out of `props` and frees it at the end of the frame.
    void _drop_prop(Prop* prop);
    std::vector<int> _all_lanes() const;
    void _clear_props();
    bool _road_is_clear() const;
    void _force_lane_change();
    void _serve_pending_lanes();
    void _apply_lanes(int count, bool may_defer = true);
    void _free_a_lane();
    double _lane_wait = 0;       // time spent waiting for a clear road; the pending change is RunState's
    std::vector<int> open_lanes; // lanes the last wave left open, ascending

    // ---- power-ups: nitro and SBRO (ride/game_powerups.cpp)
    void _light_nitro();
    void _kill_nitro();
    void _start_sbro();
    void _end_sbro();
    void _sbro_sweep();
    eng::Handle<eng::CanvasItem> nitro; // the blue exhaust flame while the nitro is on
    eng::TweenRef _nitro_pulse;

    // ---- the route and its legs (ride/game_route.cpp)
    void _update_leg();
    void _apply_leg(const Route::Leg& leg, int index);
    void _apply_first_leg();
    std::string _arrival_text();
    const Route::Leg* current_leg = nullptr;

    // ---- a run's start, end and score (ride/game_run.cpp)
    int current_score() const;
    void _start_run();
    // The card's restart: at once when the first leg's road is ready, else as soon as it is.
    void _reset_run();
    void arrest();
    void _game_over();
    eng::TweenRef _spin_out; // the rider's turn after the crash

    // ---- ranked runs (ride/game_ranked_run.cpp)
    // The next run is played on `seed` and recorded alone into `recording` (empty: not recorded).
    void play_next_run_on(uint64_t seed, std::string recording);
    // Whether a ranked run is under way (its recording too), and what it ends as.
    bool ranked_run_recording() const { return app_.recording_run(); }
    void _begin_ranked_run();
    void _end_ranked_run();
    void _put_road_in_phase();
    void _give_verifier_hooks();
    // Every frame: a ticket kept ready for the next run, a ranked run's score sent once its
    // recording is whole.
    void _tend_ranked_runs();
    void _submit_ranked_run(int score);
    std::optional<uint64_t> _next_run_seed;
    std::string _next_run_recording;
    std::string _run_ticket;        // of the run under way, or just ended; empty: not ranked
    int _ranked_score = 0;          // to send once the recording is whole; 0: nothing to send
    double _ticket_asked_at = -999; // the board client's clock

    // ---- waves (ride/game_spawn.cpp)
    double wave_gap() const;
    void _try_spawn();
    int _lanes_reachable(double from_y, double closing) const;
    bool _corridor_clear(int l, double from_y) const;
    void _spawn_obstacles(int count);
    void _spawn_pickup_line();
    void _spawn_bonus();
    Prop* _spawn(Prop::Kind kind, int l, double y);
    // Puts a prop in lane l at height y, in the world and in the prop list.
    Prop* _put_on_road(std::unique_ptr<Prop> prop, int l, double y);
    void _open_pizzeria();
    // Kept from run to run; the counters feed the audit.
    bool last_wave_double = false;
    int _skipped_waves = 0;
    int _parked_waves = 0;

    // ---- traffic (ride/game_traffic.cpp)
    void _prune_props();
    // The live props (raw pointers valid for this frame only).
    std::vector<Prop*> _live_props() const;
    void _drive_props(double travelled);
    double _traffic_step(Prop* prop, double step);
    // The same against a snapshot of the live props.
    double _traffic_step(Prop* prop, double step, const std::vector<Prop*>& road);
    void _resolve_prop_contacts();
    void _smash_barrier(Prop* barrier, Prop* by);
    int _pruned = 0;

    // ---- road, roadside and their pictures (art/game_scenery.cpp)
    struct StripNode {
        eng::Sprite* node = nullptr;
        double factor = 0; // share of the road's scroll
        bool far = false;
    };
    void _build_scenery();
    // ahead: nobody waits for it, so its bake goes a band a frame.
    eng::Co<eng::TextureRef> _road_texture(int lanes, bool cobbles, bool ahead = false);
    // The detail the road and strip pictures are made at now (see Renderer::world_picture_detail).
    double _picture_detail() const { return app_.renderer().world_picture_detail(); }
    // Whether a picture is there yet hangs on the detail and on the frames its making took: where
    // the run turns on one, the answer is kept in recordings (see App::recorded_fact).
    enum PictureFact : unsigned { FIRST_ROAD_FACT, LANE_ROAD_FACT, SETTS_FACT };
    void _prebake_roads(std::function<void()> done);
    // Holds the road pictures this leg and its neighbours can ask for, and bakes the missing ones
    // a few frames apart; lets go of the rest.
    void _keep_roads_ready(const Route::Leg& leg);
    // After a run's end: holds the first leg's road only, baking it soon if it was let go.
    void _ready_first_road();
    bool _first_road_ready() const;
    bool _road_wanted(int lanes, bool cobbles) const; // among _roads_wanted
    // A tile shows a road the route no longer holds ready: the road left behind, until it wraps.
    bool _showing_a_road_left_behind() const;
    eng::Task _bake_roads_ahead();
    void _rebake_road(const Route::Leg& leg);
    eng::Task _rebake(const Route::Leg* leg);
    // A new run shows its first leg's road at once, whatever the last run ended on.
    void _show_pending_road();
    eng::CanvasItem* _repaint_offscreen_tile(int count);
    bool _riding_on_setts();
    void _scroll_scenery(double travelled);
    void _place_lamp(double y);
    void _place_traffic_light(double y);
    void _place_side_decoration(double y);
    double side_strip_width() const { return geometry_.side_strip_width(); }
    std::vector<eng::Sprite*> road_tiles; // textured rectangles centred on their position
    std::vector<StripNode> strips;
    // A road tile is 9 MB: the cache keeps only what is on screen or held in _roads_ready.
    eng::PictureCache _road_cache{0}; // "lanes-cobbles", "@" and the detail below 1
    // "style-facade-far", "@" and the detail below 1: the pairs on screen and next, and some; the
    // budget is for pictures at full detail and shrinks with the detail's square.
    static constexpr size_t STRIP_CACHE_BYTES = 8u << 20;
    eng::PictureCache _strip_cache{STRIP_CACHE_BYTES};
    std::set<const eng::Texture*> _setts_textures; // the road pictures that show cobbles
    eng::TextureRef _pending_road_tex;
    bool _baking = false;
    const Route::Leg* _road_leg = nullptr;           // the leg the road was last made for
    std::vector<std::pair<int, bool>> _roads_wanted; // (lanes, cobbles) the route may ask for next
    std::vector<eng::TextureRef> _roads_ready;       // those of them baked
    std::set<std::string> _roads_baking;             // keys whose bake is under way
    bool _baking_ahead = false;
    bool _roads_soon = false;    // a run has ended: the next one's road is wanted within seconds
    bool _restart_asked = false; // the card was tapped before that road was ready

    // ---- the how-to-play guide (screens/game_guide.cpp)
    bool _open_guide();
    bool _guide_open();
    void _guide_swipe(double dx);
    void _guide_tap();
    void _guide_key(eng::Key key);
    eng::Handle<Guide> guide;

    // ---- HUD (screens/game_hud.cpp)
    void _build_hud();
    void _update_hud();
    // Places the two rules either side of a place text `words` px wide (hidden when too wide).
    void _place_banner_rules(double words);
    eng::CanvasItem* hud_root = nullptr;
    eng::Label* score_label = nullptr;
    eng::Label* best_label = nullptr;
    eng::Label* suppli_label = nullptr;
    eng::Label* pause_button = nullptr;
    eng::Label* mute_button = nullptr;
    eng::ColorRect* pause_veil = nullptr;   // dims the view for as long as the game is paused
    eng::Label* multiplier_label = nullptr; // popped by the combo when the multiplier rises
    eng::ColorRect* boost_track = nullptr;
    eng::ColorRect* boost_bar = nullptr;
    eng::CanvasItem* suppli_mark = nullptr;
    eng::CanvasItem* sbro_button = nullptr;
    eng::Label* charge_label = nullptr;
    eng::ColorRect* banner_rules[2] = {nullptr, nullptr};
    eng::Label* banner_label = nullptr;
    eng::Label* mission_label = nullptr; // the current mission and how far along it is

    // ---- menu and game-over cards (screens/game_screens.cpp)
    // A centred full-width line of a card at y (a fraction of the screen height), empty.
    eng::Label* _card_line(eng::CanvasItem* card, int size, eng::Color colour, double y, double height);
    eng::Label* _menu_line(eng::CanvasItem* card, const std::string& text, int size, eng::Color colour, double y);
    eng::CanvasItem* _build_menu();
    eng::CanvasItem* _build_game_over();
    void _show_menu(bool visible);
    // Moves the announcements and a pothole prompt to the game-over card's free bands (or back).
    void _make_room_on_card(bool over);
    eng::CanvasItem* menu_root = nullptr;
    eng::Label* menu_board = nullptr;
    eng::Label* menu_top[3] = {nullptr, nullptr, nullptr};
    eng::Label* menu_first = nullptr;
    eng::Label* menu_more = nullptr;
    double menu_band_left = 0; // where the menu's last two lines and their tap band begin
    eng::CanvasItem* over_root = nullptr;
    eng::Label* over_title = nullptr;
    eng::Label* over_score = nullptr;
    eng::Label* over_detail = nullptr;
    eng::Label* over_where = nullptr;

    // ---- the pothole prompt (screens/game_tutorial.cpp)
    void _update_tutorial();
    void _consider_tutorial();
    void _end_tutorial(bool taught);
    eng::Handle<Prop> tutorial_target;

    // ---- the intro film (intro/game_intro.cpp)
    bool _intro_suppressed() const;
    void _start_intro(); // unless a switch suppresses it
    void _run_intro();
    void _skip_intro();
    void _finish_intro();
    void _intro_kick();
    eng::CanvasLayer* _film_layer(); // while the film runs
    eng::Handle<Intro> intro;

    // ---- the sound player (made by sound/game_sound.hpp); everything else calls it directly
    std::unique_ptr<GameAudio> audio;
    std::unique_ptr<GameSounds> _sounds_ahead; // made while the window opened; the player takes them

    // ---- progress and missions (save/game_progress.cpp)
    void _record_run(int score, std::vector<std::string>& new_unlock_notices);
    void _apply_unlocks();
    // Section "progress" of the settings file (flags, leaderboard names): read afresh every time.
    eng::ConfigValue _load_value(const std::string& key, const eng::ConfigValue& fallback) const;
    void _save_value(const std::string& key, const eng::ConfigValue& value);
    void _reset_mission();
    void _start_mission(int leg_index);
    void _update_mission();
    void _show_mission_notice(int reward);
    std::unique_ptr<Progress> progress; // created with the game, so the statistics are loaded first
    MissionRun mission_run;             // the current leg's mission; its points go to mission_score

    // ---- audits (dev/game_audit.cpp)
    // Prints an audit line (only with the switch "audit").
    void _audit_line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void _audit_escape();
    int _audit_hits = 0; // never reset

    // ---- the autopilot and the ride's stress switches (dev/game_autopilot.cpp)
    struct Threat {
        double gap = 9999;
        bool jump = false;
    };
    void _dev_ride_switches(); // switches that start a run at once
    void _dev_ride_step();     // "auto", "lanetest", "jumptest", "lazytest"
    Threat _pilot_threat(int l) const;
    void _pilot(double delta);
    void _stress_lanes(double delta);
    void _stress_jumps(double delta);
    void _count_lazy_traffic(double delta);
    // The autopilot's and the stress routines' clocks and counts, never reset.
    double _pilot_clock = 0;
    double _stress_count = 0;
    double _jump_clock = 0;
    std::unordered_set<uint64_t> _lazy_seen;
    int _lazy_hits = 0;
    int _lazy_rounds = 0;
    double _lazy_clock = 0;

    // ---- developer switches (dev/game_dev.cpp)
    // Every switch the game acts on, as the command line's help lists them.
    static const std::vector<std::string>& dev_switches();
    // The words among args that are neither a switch nor a count for "guide".
    static std::vector<std::string> unknown_switches(const std::vector<std::string>& args);
    void _dev_warn_unknown_switches();
    void _dev_before_step();
    void _dev_after_startup();

    // ---- road-event switches (dev/game_event_switches.cpp)
    void _dev_event_switches(); // "rain", "tunnel", "police", "cobbles", "arresttest", "smash", "fx"
    eng::Task _pave_as_the_square();

    // ---- the frame-time overlay, F3 (dev/game_frame_overlay.cpp)
    void _toggle_frame_overlay();
    void _update_frame_overlay();
    eng::Label* frame_overlay_ = nullptr;

    // ---- switches of the first launch and the rider's pictures (dev/game_intro_switches.cpp)
    void _dev_intro_switches(); // "face", "riderpng"
    void _dev_after_cover();    // "guide", "shot"
    eng::Task _export_rider();
    eng::Task _grab_shots();

    // ---- review sheets (dev/game_sheets.cpp)
    void _dev_sheet_switches(); // "sheet", "props", "fleet", "bike"

    // ---- the world board: client, menu lines, board screen, hint, name entry, "boardtest" and
    // "boardui" (board/game_board.cpp, board/game_board_screens.cpp, dev/game_board_check.cpp)
    void _create_leaderboard();
    void _submit_score(int score);
    bool _name_entry_open();
    void _name_entry_press(eng::Vec2 position);
    void _open_name_entry();
    bool _world_board_showing();
    void _hide_world_board();
    void _show_world_board(bool forced);
    bool _board_hint_showing();
    void _refresh_menu_board(); // the name line on the menu
    Leaderboard* board = nullptr;
    eng::CanvasItem* board_root = nullptr;
    BoardList* board_list = nullptr;
    eng::Label* board_you = nullptr;
    eng::Label* board_hint = nullptr; // on the pause and game-over screens
    eng::Handle<NameEntry> name_entry;
    bool _hearing_names = false; // listening to the client's name results (since the entry first opened)
    double _board_drag_y = 0;    // where the last drag over the world board's list was
    void _build_board();
    void _update_board_hint();
    void _close_name_entry();
    void _on_name_result(bool ok, const std::string& reason);
    void _on_board_rows(const std::vector<BoardRow>& rows);
    const char* _board_empty_text() const; // what the list says with no rows
    void _on_board_score(int rank, const std::vector<BoardRow>& rows);
    void _refresh_menu_top();
    void _store_board_name();
    // Input the board screens take before the game: keys for the name entry, the list's scrolling.
    bool _board_input(const eng::InputEvent& event);
    void _dev_board_switches(); // "boardtest", "boardui"
    eng::Task _board_check();
    static std::string _thousands(std::int64_t n);
    // One line of the world board's list: the marker, position, padded name and score.
    static std::string _board_row_line(int position, const BoardRow& row, const std::string& player);
    // A gamepad button while the name entry is open: A is "OK", B leaves it (keys go to _board_input).
    void _name_entry_key(const eng::InputEvent& event);

private:
    eng::Task _startup();
    void _drop_boot_cover();

    eng::App& app_;
    RoadGeometry geometry_;
    LabelKit labels_;
    // ---- the systems' hosts (game_hosts.cpp) and the systems made with the game
    void _create_systems();
    std::unique_ptr<TextsHost> texts_host_;
    std::unique_ptr<Texts> texts_;
    std::unique_ptr<Effects> effects_;
    eng::CanvasLayer* boot_cover_ = nullptr;
    bool started_ = false;
    double log_clock_ = 0;
};

} // namespace zelmor
