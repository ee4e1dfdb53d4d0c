// The game's single controller: builds the scene at start-up, holds the run, and advances it every
// frame (speed, scroll, distance, score, timers) calling every subsystem in a fixed order.
// Implemented across game_*.cpp files, each named after what it holds.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/canvas_item.hpp"
#include "engine/label.hpp"
#include "engine/task.hpp"
#include "engine/tween.hpp"
#include "game/art/palette.hpp"
#include "game/ride/mission_run.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/ride_state.hpp"
#include "game/ride/route.hpp"
#include "game/save/progress.hpp"

namespace zelmor {

class Rider;
class Beam;
class ShieldRing;
class GameAudio;
class RoadEvents;

class Game : public eng::CanvasItem, public RideState {
public:
    enum class State { INTRO = 0, MENU = 1, PLAYING = 2, PAUSED = 3, OVER = 4 };

    static constexpr double BASE_SPEED = 294 * 2.4;      // 705.6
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

    explicit Game(eng::App& app);
    ~Game() override;

    eng::App& app() { return app_; }
    eng::Rng& random() { return app_.random(); }
    bool has_switch(const std::string& s) const { return app_.device().has_arg(s); }

    // ---- start-up and the frame step (game.cpp)
    void ready() override;
    void process(double delta) override;
    // True once the start-up (with its prebake) has finished.
    bool started() const { return started_; }

    // ---- geometry
    eng::Vec2 screen{1080, 1920};
    double road_width() const { return std::min(0.84 * screen.x, 900.0); }
    double lane_width() const { return road_width() / lane_count; }
    double player_y() const { return 0.8 * screen.y; }
    double lane_x(int index) const { return screen.x / 2 - road_width() / 2 + lane_width() * (index + 0.5); }
    double tile_height() const { return screen.y + 600; }

    // ---- run state (reset at every run start)
    State state = State::MENU;
    double speed = 0;
    double distance = 0;
    double distance_score = 0;
    int graze_score = 0;
    int mission_score = 0;
    int penalty = 0;
    int multiplier = 1, combo = 0;
    double combo_timer = 0;
    int shields = 0;
    int suppli = 0, sbro_charge = 0;
    double boost_timer = 0, wheelie_timer = 0, invulnerable = 0, sbro_timer = 0;
    int near_misses = 0;
    double elapsed = 0;
    double phase_clock = 0, intensity = 0;
    int lane = 1, lane_count = 2;
    double last_lane_change = 0;
    double spawn_accumulator = 0;
    int leg_index = 0, last_trip = 0;
    // kept from run to run
    int best_score = 0;
    bool pothole_taught = false;
    double lamp_accumulator = 0, decor_accumulator = 0;
    double _shake = 0, _rumble_clock = 0;
    bool _arrested = false, _went_down_on_oil = false;

    // ---- progress and missions (game_progress.cpp)
    std::unique_ptr<Progress> progress; // created with the game, so the statistics are loaded first
    MissionRun mission_run;             // the current leg's mission; its points go to mission_score
    void _start_mission(int leg_index);
    // Section "progress" of the settings file (flags, leaderboard names): read afresh every time.
    eng::ConfigValue _load_value(const std::string& key, const eng::ConfigValue& fallback) const;
    void _save_value(const std::string& key, const eng::ConfigValue& value);
    void _show_mission_notice(int reward);

    // ---- scene
    eng::CanvasItem* decor = nullptr;
    eng::CanvasItem* world = nullptr;
    eng::CanvasItem* effects = nullptr;
    eng::CanvasLayer* hud = nullptr;
    Rider* rider = nullptr;
    std::vector<eng::Handle<Prop>> props;
    std::shared_ptr<GameAudio> audio;

    // ---- run core (game.cpp, game_run.cpp)
    void shake(double strength) { _shake = std::max(_shake, strength); }
    bool in_relief() const { return phase_clock > 26; }
    int current_score() const;
    void _start_run();
    void _reset_run() { _start_run(); }
    void arrest();
    void _game_over();
    void _advance_phase(double delta);
    void _update_speed(double delta);
    double effective_speed() const { return boost_timer > 0 ? speed * 1.65 : speed; }
    void _tick_timers(double delta);
    void _scroll(double travelled);
    void _print_log_line();

    // ---- input (game_input.cpp)
    void input(const eng::InputEvent& event) override;
    void _tap();
    bool _handle_buttons(eng::Vec2 position);
    void _toggle_pause();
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

    // ---- labels (game_labels.cpp)
    void _apply_font();
    std::unique_ptr<eng::Label> _make_label(int size, eng::Color colour);
    void _fit(eng::Label* label, int base_size, double margin = 40);
    void _set_text(eng::Label* label, const std::string& raw, int base_size);
    void _stretch(eng::Label* label, double y, double height);
    std::shared_ptr<eng::Theme> label_style;

    // ---- HUD and screens (game_hud.cpp, game_screens.cpp)
    void _build_hud();
    void _update_hud();
    // Places the two rules either side of a place text `words` px wide (hidden when too wide).
    void _place_banner_rules(double words);
    eng::CanvasItem* _make_notices();
    eng::CanvasItem* _build_menu();
    eng::CanvasItem* _build_game_over();
    void _show_menu(bool visible);
    eng::Label* _menu_line(eng::CanvasItem* card, const std::string& text, int size, eng::Color colour, double y);
    // A centred full-width line of a card at y (a fraction of the screen height), empty.
    eng::Label* _card_line(eng::CanvasItem* card, int size, eng::Color colour, double y, double height);
    eng::CanvasItem* hud_root = nullptr;
    eng::CanvasItem* notices = nullptr;
    eng::Label* score_label = nullptr;
    eng::Label* best_label = nullptr;
    eng::Label* suppli_label = nullptr;
    eng::Label* pause_button = nullptr;
    eng::Label* mute_button = nullptr;
    eng::Label* multiplier_label = nullptr; // popped by the combo when the multiplier rises
    eng::ColorRect* boost_track = nullptr;
    eng::ColorRect* boost_bar = nullptr;
    eng::CanvasItem* suppli_mark = nullptr;
    eng::CanvasItem* sbro_button = nullptr;
    eng::Label* charge_label = nullptr;
    eng::ColorRect* banner_rules[2] = {nullptr, nullptr};
    eng::Label* banner_label = nullptr;
    eng::Label* mission_label = nullptr; // the current mission and how far along it is
    eng::CanvasItem* menu_root = nullptr;
    eng::Label* menu_board = nullptr;
    eng::Label* menu_top[3] = {nullptr, nullptr, nullptr};
    eng::Label* menu_first = nullptr;
    eng::Label* menu_more = nullptr;
    eng::CanvasItem* over_root = nullptr;
    eng::Label* over_title = nullptr;
    eng::Label* over_score = nullptr;
    eng::Label* over_detail = nullptr;
    eng::Label* over_where = nullptr;

    // ---- transient texts and the pothole prompt (game_texts.cpp, game_tutorial.cpp)
    void announce(const std::string& text, eng::Color colour, int size = 52);
    void flash_penalty(const std::string& text, eng::Color colour = Palette::BRAKE);
    void _float_text(const std::string& text, eng::Vec2 at, eng::Color colour, int size);
    void zelmor_says(const std::string& raw, eng::Color colour = Palette::NEON_CYAN);
    void zelmor_maybe_says(const std::vector<std::string>& lines, double chance,
                           eng::Color colour = Palette::NEON_CYAN);
    void _clear_transient_texts();
    void _consider_tutorial();
    void _end_tutorial(bool taught);
    bool _saying = false;
    eng::Handle<Prop> tutorial_target;

    // ---- sound: thin forwards to GameAudio (game_sound.cpp)
    void play(const std::string& clip);
    void _sound_throttle(double t);
    void _sound_paused(bool paused);
    bool _sound_toggle_muted();
    void _sound_stop_nitro_now();
    void _sound_nitro(bool on);

    // ---- steps that other subsystems fill in (empty until they land; see game_stubs.cpp)
    void _prune_props();
    bool _riding_on_setts();
    void _serve_pending_lanes();
    void _update_mission();
    void _update_tutorial();
    void _update_leg();
    void _try_spawn();
    void _drive_props(double travelled);
    void _check_collisions();
    void _sbro_sweep();
    void _end_sbro();
    void _kill_nitro();
    void _start_sbro();
    void _backfire();
    void _light_nitro();
    void _open_pizzeria();
    void _apply_first_leg();
    void _clear_props();
    void _build_scenery();
    void _prebake_roads(std::function<void()> done);
    void _place_lamp(double y);
    void _place_traffic_light(double y);
    void _place_side_decoration(double y);
    void _scroll_scenery(double travelled);
    void _events_reset();
    void _events_update(double delta, double travelled);
    double _events_speed_factor();
    double _events_slip();
    bool _police_chasing();
    void _dev_before_step();
    void _dev_after_startup();
    void _dev_ride_step();      // "auto", "lanetest", "jumptest", "lazytest"
    void _dev_ride_switches();  // switches that start a run at once
    void _dev_sheet_switches(); // "sheet", "props", "fleet", "bike"
    void _dev_event_switches(); // "rain", "tunnel", "police", "cobbles", "arresttest", "smash", "fx"
    void _dev_sound_switches(); // "dumpsfx"
    // ---- the frame-time overlay, F3 (dev/game_frame_overlay.cpp)
    void _toggle_frame_overlay();
    void _update_frame_overlay();
    eng::Label* frame_overlay_ = nullptr;
    void _record_run(int score, std::vector<std::string>& new_unlock_notices);
    void _apply_unlocks();
    void _submit_score(int score);
    void _burst(eng::Vec2 at, eng::Color colour);
    void _create_audio();
    void _create_event_runner();
    void _create_leaderboard();
    void _start_intro();
    void _dev_after_cover();
    void _sound_process(double delta);
    std::string _arrival_text();
    void _reset_mission();
    void _reset_lane_state();
    bool _guide_open();
    void _guide_swipe(double dx);
    void _guide_tap();
    bool _name_entry_open();
    void _name_entry_press(eng::Vec2 position);
    bool _world_board_showing();
    void _hide_world_board();
    void _show_world_board(bool forced);
    bool _board_hint_showing();
    void _open_name_entry();
    void _skip_intro();
    void _refresh_menu_board(); // the leaderboard's name line on the menu

    // ---- road, roadside and their pictures (game_scenery.cpp)
    struct StripNode {
        eng::Sprite* node = nullptr;
        double factor = 0; // share of the road's scroll
        bool far = false;
    };
    std::vector<eng::Sprite*> road_tiles; // textured rectangles centred on their position
    std::vector<StripNode> strips;
    std::map<std::string, eng::TextureRef> _road_cache;  // "lanes-cobbles"
    std::map<std::string, eng::TextureRef> _strip_cache; // "style-facade-far"
    std::set<const eng::Texture*> _setts_textures;       // the road pictures that show cobbles
    eng::TextureRef _pending_road_tex;
    bool _baking = false;
    const Route::Leg* _road_leg = nullptr; // the leg the road was last made for
    double side_strip_width() const { return std::max(150.0, (screen.x - road_width()) / 2); }
    void _rebake_road(const Route::Leg& leg);
    eng::CanvasItem* _repaint_offscreen_tile(int count);
    // A new run shows its first leg's road at once, whatever the last run ended on.
    void _show_pending_road();
    eng::Task _rebake(const Route::Leg* leg);
    eng::Co<eng::TextureRef> _road_texture(int lanes, bool cobbles);
    // The rider's companions (beam.cpp, shield_ring.cpp).
    ShieldRing* shield_ring = nullptr;
    Beam* beam = nullptr;
    // Hit effects (game_effects.cpp; explosion is declared with the road events, its callers).
    void _oil_splash(eng::Vec2 at);
    void _pop(Prop* prop, eng::Color colour, const std::string& text);

    // ---- road events (road_events.cpp, game_events.cpp, game_event_switches.cpp)
    RoadEvents* events = nullptr;
    // The fireball of a pile-up or of a police car burnt by SBRO.
    void explosion(eng::Vec2 at);

    // ---- the ride: lanes, waves, traffic, contact, power-ups, route, autopilot and audits
    // (game_lanes.cpp, game_spawn.cpp, game_traffic.cpp, game_collisions.cpp, game_powerups.cpp,
    // game_route.cpp, game_autopilot.cpp, game_audit.cpp)
    void _apply_lanes(int count, bool may_defer = true);
    bool _road_is_clear() const;
    void _force_lane_change();
    void _free_a_lane();
    std::vector<int> _all_lanes() const;
    // Takes a prop out of `props` (it stays in the scene, e.g. to play a last animation).
    void _unlist_prop(Prop* prop);
    // Takes a prop out of `props` and frees it at the end of the frame.
    void _drop_prop(Prop* prop);
    // Prints an audit line (only with the switch "audit").
    void _audit_line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    double wave_gap() const;
    int _lanes_reachable(double from_y, double closing) const;
    bool _corridor_clear(int l, double from_y) const;
    void _spawn_obstacles(int count);
    void _spawn_pickup_line();
    void _spawn_bonus();
    Prop* _spawn(Prop::Kind kind, int l, double y);
    double _traffic_step(Prop* prop, double step);
    // The same against a snapshot of the live props (raw pointers valid for this frame only).
    double _traffic_step(Prop* prop, double step, const std::vector<Prop*>& road);
    std::vector<Prop*> _live_props() const;
    void _resolve_prop_contacts();
    void _smash_barrier(Prop* barrier, Prop* by);
    eng::Rect2 player_box() const;
    void _reward_jump(Prop* prop);
    void _hit(Prop* prop);
    void _bump_combo(int n = 1);
    void _register_near_miss(Prop* prop);
    void _heckle(Prop* car);
    void _apply_leg(const Route::Leg& leg, int index);
    struct Threat {
        double gap = 9999;
        bool jump = false;
    };
    Threat _pilot_threat(int l) const;
    void _pilot(double delta);
    void _audit_escape();
    void _stress_lanes(double delta);
    void _stress_jumps(double delta);
    void _count_lazy_traffic(double delta);

private:
    eng::Task _startup();
    void _drop_boot_cover();

    eng::App& app_;
    eng::CanvasLayer* boot_cover_ = nullptr;
    bool started_ = false;
    double log_clock_ = 0;
};

} // namespace zelmor
