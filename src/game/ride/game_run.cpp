// A run from the pizzeria to the crash or the arrest: start, end, and the score.
#include "engine/log.hpp"
#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

using eng::Vec2;

// The distance part is rounded down before the sum, and penalties can't take the total below zero:
// 812.9 of distance, 150 of grazes and 50 of missions less 100 give 912, while a penalty of 2000
// gives 0.
int Game::current_score() const {
    return std::max(0, int(std::floor(distance_score)) + contact.graze_score + mission_score - penalty);
}

// When the first road isn't ready the wish is just noted in _restart_asked, which _start_run
// clears.
void Game::_reset_run() {
    if (_first_road_ready()) _start_run();
    else _restart_asked = true;
}

// The order matters: old state goes first, then the seed is set, then the first leg fixes the lane
// count, and last come the rider and the opening pickups, which need that count.
void Game::_start_run() {
    _restart_asked = false;
    _roads_soon = false;
    events->reset();
    app_.tree().time_scale = 1.0;
    texts_->clear_transient_texts();
    tutorial_target.reset();
    if (effects_->layer) effects_->layer->queue_free_children();
    _kill_nitro();
    state = State::PLAYING;
    _show_menu(false);
    if (over_root) over_root->visible = false;
    _make_room_on_card(false);

    // Resets the RunState base alone. Run data kept elsewhere in Game isn't touched by it and has
    // to be reset by hand, as the lines around it do.
    static_cast<RunState&>(*this) = RunState{};
    _reset_mission();
    // Sets the seed when the run has one, so it must come before _open_pizzeria, whose spawns draw
    // from the same generator.
    _begin_ranked_run();

    // Emptied before the first leg is applied, so a lane change there finds no props of the last
    // run to move.
    _clear_props();
    if (rider) {
        rider->set_wheelie(false);
        rider->set_boosting(false);
        rider->set_sbro(false);
        _kill_nitro();
        // The fall of the last run may still be turning the rider, and would undo the rotation set
        // below.
        if (_spin_out) _spin_out->kill();
        _spin_out.reset();
        rider->rotation = 0;
        rider->modulate = {1, 1, 1, 1};
        rider->self_modulate = {1, 1, 1, 1};
    }
    _apply_first_leg();
    _show_pending_road();
    // The middle lane, or the right of the two middle ones: 1 of three lanes, 2 of four.
    lane = geometry_.lane_count / 2;
    if (_lane_move) _lane_move->kill();
    _lane_move.reset();
    if (rider) {
        rider->position = {lane_x(lane), player_y()};
        rider->scale = {RIDER_SCALE, RIDER_SCALE};
    }
    _open_pizzeria();
}

// The flag is raised before _game_over, which reads it for the title and lowers it at its end.
void Game::arrest() {
    if (state != State::PLAYING || _arrested) return;
    _arrested = true;
    audio->play("crash");
    shake(30);
    texts_->flash_penalty("ARRESTATO", Palette::BRAKE);
    _game_over();
}

// The state changes right after the check, so a second call for the same run does nothing and the
// run is recorded once.
void Game::_game_over() {
    if (state != State::PLAYING) return;
    state = State::OVER;
    elapsed = 0;
    _ready_first_road();
    _make_room_on_card(true);
    audio->play("crash", rider ? stereo_pan(geometry_, rider->position.x) : 0.0);
    audio->stop_nitro_now();
    _kill_nitro();
    if (rider) effects_->burst(rider->position, Palette::BRAKE);

    int score = current_score();
    // Compared before the run is recorded. Equalling the best is no record.
    bool record = score > best_score;
    std::vector<std::string> unlocks;
    _record_run(score, unlocks);
    for (const auto& notice : unlocks) texts_->announce(notice, Palette::SODIUM);
    if (!unlocks.empty()) _apply_unlocks();

    static const std::vector<std::string> ARRESTED = {"ARRESTATO", "T'HANNO PRESO", "IN CAMIONETTA"};
    static const std::vector<std::string> WRECKED = {"T'HANNO STESO", "TE SEI ADDOBBATO", "HAI FATTO ER CHIOPPO",
                                                     "VE SETE AMMUCCHIATI", "L'HAI PIJATA IN PIENO"};
    std::string title;
    // An arrest takes the title even from a record, and the colour below follows the same rule.
    if (_arrested) title = random().pick(ARRESTED);
    else if (record) title = "RECORD!";
    else title = random().pick(WRECKED);
    if (over_title) {
        labels_.set_text(over_title, title, 150);
        over_title->font_color = (record && !_arrested) ? Palette::SODIUM : Palette::BRAKE;
        over_title->queue_redraw();
    }
    if (over_score) labels_.set_text(over_score, _thousands(score), 200);
    if (over_detail) {
        std::string detail = eng::tr_fill("%d M · %d SUPPLÌ · %d SFIORATE · BEST %s",
                                          {std::to_string(int(std::floor(distance))), std::to_string(power.suppli),
                                           std::to_string(contact.near_misses), _thousands(best_score)});
        labels_.set_text(over_detail, detail, 40);
    }
    if (over_where) labels_.set_text(over_where, _arrival_text(), 72);
    if (over_root) over_root->visible = true;
    // Closed before the score is handed over: _tend_ranked_runs sends nothing while a recording
    // runs.
    _end_ranked_run();
    _submit_score(score);

    if (rider) {
        double r = rider->rotation;
        auto tw = rider->create_tween();
        _spin_out = tw;
        if (contact._went_down_on_oil) {
            // Angles are absolute, so the second step keeps the full turn in its target; without
            // it the rider would spin back. On oil the rider turns once and a quarter more,
            // otherwise 99 degrees.
            tw->tween_property(rider, &eng::CanvasItem::rotation, r + eng::TAU, 0.55);
            tw->tween_property(rider, &eng::CanvasItem::rotation, r + eng::TAU + eng::PI / 2, 0.35);
        } else {
            tw->tween_property(rider, &eng::CanvasItem::rotation, r + 0.55 * eng::PI, 0.45);
        }
    }
    contact._went_down_on_oil = false;
    _arrested = false;
}

} // namespace zelmor
