// Start-up, the frame step, the speed model, the timers, the shake and the scrolling.
#include "game/game.hpp"

#include <climits>

#include "engine/log.hpp"
#include "game/art/beam.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/art/shield_ring.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/road_event_host.hpp"
#include "game/ride/road_events.hpp"
#include "game/save/settings_file.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"
#include "game/startup_work.hpp"

namespace zelmor {

using eng::Vec2;

Game::Game(eng::App& app)
    : eng::CanvasItem("Game"), RunState(RunState::before_first_run()),
      progress(std::make_unique<Progress>(app.user_data_dir())), app_(app), labels_(geometry_, app.device()) {
    _create_systems();
    // Read, not yet written: a recording keeps the settings the run starts from.
    if (app.recording()) app.keep_in_recordings(std::string(Progress::FILE_NAME), progress->copy_for_replays());
}

Game::Game(eng::App& app, StartupWork&& ahead) : Game(app) {
    Rider::use_photo(std::move(ahead.photo));
    _sounds_ahead = std::make_unique<GameSounds>(std::move(ahead.sounds));
}

// The settings this game gave the background writer reach its directory while the directory is
// sure to exist: a replay's goes as soon as the game has gone.
Game::~Game() { BackgroundSettingsWrites::finish(); }

std::future<StartupWork> begin_startup_work() {
    return std::async(std::launch::async, [] {
        StartupWork work{GameAudio::synthesise(), Rider::decode_photo()};
        // The fonts are made once and kept: from here on every label finds them made.
        DrawUtils::ui_font();
        DrawUtils::punch_font();
        return work;
    });
}

void Game::ready() {
    _dev_warn_unknown_switches();
    // Losing the window's focus (or going to the background) pauses a run, as the pause button does;
    // not with the autopilot, which nobody would be there to resume.
    app_.focus_changed.connect([this](bool focused) {
        if (!focused && state == State::PLAYING && !has_switch("auto")) _toggle_pause();
    });
    app_.set_state_hash([this] { return state_hash(); });
    _give_verifier_hooks();
    app_.tree().start(_startup());
}

eng::Task Game::_startup() {
    // 1. The boot cover: above everything, lets input pass through.
    auto cover = std::make_unique<eng::CanvasLayer>(level::BOOT_COVER_LAYER);
    cover->name = "boot_cover";
    cover->make_child<eng::ColorRect>(Vec2{1080, 1920}, Palette::NIGHT);
    boot_cover_ = add_child(std::move(cover));
    app_.set_startup_cover(boot_cover_);
    // 2-4. The view, the stored best and the pothole flag, the cover sized to the view.
    geometry_.screen = app_.tree().view_size;
    best_score = static_cast<int>(std::min<std::int64_t>(progress->best, INT_MAX));
    pothole_taught = progress->load_bool(Progress::POTHOLE_TAUGHT);
    boot_cover_->child(0)->visible = true;
    static_cast<eng::ColorRect*>(boot_cover_->child(0))->set_size(geometry_.screen);
    app_.set_clear_color(Palette::NIGHT);
    // The vehicle sprites decode on their own thread while the start-up bakes the road; with
    // nothing drawn, only their sizes are read.
    Prop::preload_sprites(app_.renderer().draws());
    // 5. Sky, road tiles and building strips.
    _build_scenery();
    // 6. The containers, in drawing order.
    decor = make_child<eng::CanvasItem>("decor");
    world = make_child<eng::CanvasItem>("world");
    effects_->layer = make_child<eng::CanvasItem>("effects");
    texts_->set_effects(effects_->layer);
    // 7. The game-wide label style.
    labels_.apply_font(*this, hud);
    // 8. The rider and its companions.
    rider = make_child<Rider>();
    rider->name = "rider";
    rider->position = {lane_x(lane), player_y()};
    rider->scale = {RIDER_SCALE, RIDER_SCALE};
    rider->z_index = level::RIDER;
    shield_ring = make_child<ShieldRing>(rider);
    shield_ring->z_index = level::COMPANIONS;
    // The cone spans the lanes of the start.
    beam = make_child<Beam>(rider, 1.2 * lane_width(), app_.renderer().draws());
    beam->z_index = level::COMPANIONS;
    // 9. What earlier runs unlocked.
    _apply_unlocks();
    // 10. The HUD with the menu and game-over cards.
    _build_hud();
    // 11-13. The sound player, the road-event runner and the leaderboard client.
    audio = make_game_audio(app_, std::move(_sounds_ahead));
    effects_->set_audio(audio.get());
    if (audio->muted()) _show_muted(true);
    _create_event_runner();
    _create_leaderboard();
    // 14. Prebake the road pictures; frames keep running behind the cover meanwhile.
    bool baked = false;
    _prebake_roads([&baked] { baked = true; });
    co_await app_.tree().until([&baked] { return baked; });
    // 15-16. The first lamps and the first leg.
    for (double y : {300.0, 1200.0, 2100.0}) _place_lamp(y);
    _apply_first_leg();
    // 17-19. The menu, the developer switches, the intro film.
    _show_menu(true);
    _dev_after_startup();
    _start_intro();
    // 20. The cover fades.
    _drop_boot_cover();
    started_ = true;
    // 21. Developer switches that act once the cover is gone.
    _dev_after_cover();
}

void Game::_drop_boot_cover() {
    if (!boot_cover_) return;
    auto* rect = static_cast<eng::ColorRect*>(boot_cover_->child(0));
    eng::Handle<eng::CanvasLayer> cover(boot_cover_);
    boot_cover_ = nullptr;
    auto tw = rect->create_tween();
    tw->tween_property(rect, &eng::CanvasItem::modulate, eng::Color{1, 1, 1, 0}, 0.18);
    tw->tween_callback([cover] {
        if (auto* c = cover.get()) c->queue_free();
    });
}

void Game::process(double delta) {
    // A restart that waited for its road starts before the frame, as a tap's does: a run is the
    // same whichever way it began (ranked runs are played back so).
    if (_restart_asked && state == State::OVER) {
        if (_first_road_ready()) _start_run();
        // Made at another detail than the window's now (the render scale went down to its lowest,
        // or back): made again, or the card would wait for good.
        else if (!_baking_ahead) _ready_first_road();
    }
    _tend_ranked_runs();
    // 1-2. The clocks, and the prop list rid of what has gone.
    elapsed += delta;
    log_clock_ += delta;
    _frame_delta = delta;
    _prune_props();
    // 3. Developer switches that act before the step.
    _dev_before_step();
    // 4. The performance line, once a second.
    if (log_clock_ >= 1.0) {
        log_clock_ = 0;
        _print_log_line();
    }
    // 5. Rumble: SBRO first, then the cobbles.
    if (state == State::PLAYING && power.sbro_timer > 0) {
        shake(2.5);
        _rumble_clock -= delta;
        if (_rumble_clock <= 0) {
            _rumble_clock = 0.16;
            app_.device().vibrate(180);
        }
    } else if (state == State::PLAYING && _riding_on_setts()) {
        shake(12);
        _rumble_clock -= delta;
        if (_rumble_clock <= 0) {
            _rumble_clock = 0.42;
            app_.device().vibrate(55);
        }
    }
    // 6. Shake.
    // The film, in a layer of its own, shakes as the world would (the stare).
    eng::CanvasLayer* film_layer = _film_layer();
    if (_shake > 0.05) {
        Vec2 off{random().randf_range(-_shake, _shake), random().randf_range(-_shake, _shake)};
        position = off;
        if (hud) hud->offset = off * 0.55;
        if (film_layer) film_layer->offset = off;
        _shake *= eng::det::pow(0.02, delta);
    } else if (position != Vec2{} || (hud && hud->offset != Vec2{})) {
        position = {};
        if (hud) hud->offset = {};
        if (film_layer) film_layer->offset = {};
        _shake = 0;
    }
    // 7. Paused: nothing moves.
    if (state == State::PAUSED) {
        _tell_companions();
        return;
    }
    // 8. The intensity cycle and the speed.
    if (state == State::PLAYING) {
        _advance_phase(delta);
        _update_speed(delta);
    }
    // 9-10. Scroll the road, scenery and decor by the frame's travel.
    double travelled = effective_speed() * delta;
    _scroll(travelled);
    // 11. The run: distance and score, then every subsystem in its order.
    if (state == State::PLAYING) {
        double metres = travelled / PIXELS_PER_METRE;
        distance += metres;
        distance_score += metres * contact.multiplier;
        events->update(delta, travelled);
        _serve_pending_lanes();
        if (has_switch("audit")) _audit_escape();
        _update_mission();
        _update_tutorial();
        _update_leg();
        waves.spawn_accumulator += travelled;
        _try_spawn();
        _drive_props(travelled);
        _check_collisions();
    } else {
        _drive_props(travelled);
        if (state == State::OVER && rider) rider->position.y += travelled;
    }
    // 12-14. Timers, the HUD, the engine sound.
    _tick_timers(delta);
    _update_hud();
    audio->set_throttle((effective_speed() - BASE_SPEED) / (TOP_SPEED - BASE_SPEED));
    if (rider) audio->set_engine_pan(stereo_pan(geometry_, rider->position.x));
    audio->process(delta);
    _tell_companions();
}

void Game::_tell_companions() {
    if (shield_ring) shield_ring->carry(contact.shields, power.sbro_timer > 0);
}

void Game::_advance_phase(double delta) {
    phase_clock += delta;
    if (phase_clock > PHASE_CYCLE) phase_clock = 0;
    if (phase_clock <= PHASE_BUILD) intensity = phase_clock / PHASE_BUILD;
    else intensity = std::max(RELIEF_FLOOR, 1 - (phase_clock - PHASE_BUILD) / PHASE_RELIEF * RELIEF_DROP);
}

void Game::_update_speed(double delta) {
    double ramp = BASE_SPEED + distance * 0.36 * 1.45;
    double target = std::min(TOP_SPEED, ramp * (0.84 + 0.32 * intensity)) * events->speed_factor();
    bool sbro = power.sbro_timer > 0;
    if (sbro) target *= 1.48;
    double eagerness = sbro ? 2.4 : 0.9;
    speed += (target - speed) * delta * eagerness;
}

void Game::_tick_timers(double delta) {
    if (power.sbro_timer > 0) {
        power.sbro_timer -= delta;
        _sbro_sweep();
        if (power.sbro_timer <= 0) _end_sbro();
    }
    if (wheelie_timer > 0) {
        wheelie_timer -= delta;
        if (wheelie_timer <= 0 && rider) {
            rider->set_wheelie(false);
            rider->create_tween()->tween_property(rider, &eng::CanvasItem::scale, Vec2{RIDER_SCALE, RIDER_SCALE}, 0.14);
        }
    }
    if (contact.invulnerable > 0) {
        contact.invulnerable -= delta;
        if (rider) {
            rider->modulate.a = contact.invulnerable <= 0 ? 1.0 : 0.45 + 0.55 * std::fabs(eng::det::sin(elapsed * 22));
        }
    }
    if (power.boost_timer > 0) {
        power.boost_timer -= delta;
        if (power.boost_timer <= 0) {
            if (rider) rider->set_boosting(false);
            _kill_nitro();
        }
    }
    if (contact.combo_timer > 0) {
        contact.combo_timer -= delta;
        if (contact.combo_timer <= 0) {
            contact.combo = 0;
            contact.multiplier = 1;
        }
    }
}

void Game::_scroll(double travelled) {
    _scroll_scenery(travelled); // road tiles and building strips
    lamp_accumulator += travelled;
    decor_accumulator += travelled;
    if (lamp_accumulator >= 1000) {
        lamp_accumulator = 0;
        _place_lamp(-400);
    }
    if (decor_accumulator >= 1600) {
        decor_accumulator = 0;
        if (random().randf() < 0.22) _place_traffic_light(-500);
        _place_side_decoration(-500);
    }
    if (decor) {
        for (auto& c : decor->children()) {
            auto* item = eng::as_canvas_item(c.get());
            if (!item || item->is_queued_for_deletion()) continue;
            item->position.y += travelled;
            if (item->position.y > geometry_.screen.y + 700) item->queue_free();
        }
    }
    if (effects_->layer) {
        for (auto& c : effects_->layer->children()) {
            auto* item = eng::as_canvas_item(c.get());
            if (!item || item->is_queued_for_deletion() || item->is_in_group("follows_bike")) continue;
            item->position.y += travelled;
        }
    }
}

void Game::_print_log_line() {
    eng::log_line("FPS %d stato=%d props=%d acc=%.0f gap=%.0f v=%.0f m=%d corsia=%d | nodi=%d obj=%d mem=%.1fMB tw=%d",
                  int(std::lround(app_.device().fps())), int(state), int(props.size()), waves.spawn_accumulator,
                  wave_gap(), speed, int(distance), lane, int(eng::Device::node_count()),
                  int(eng::Device::object_count()), eng::Device::static_memory_mb(), int(app_.tree().tween_count()));
}

} // namespace zelmor
