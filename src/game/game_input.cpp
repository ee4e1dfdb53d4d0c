// Touches, mouse, keys and gamepads turned into swipes, taps and actions; the lane change and the
// wheelie.
#include "engine/input.hpp"
#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"
#include "game/save/preferences.hpp"
#include "game/screens/layout.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

using eng::InputEvent;
using eng::Vec2;

// Turns raw events into game actions along two paths. A pointer press stores its point, and the
// release measures the travel from it to tell a swipe from a tap; a key or pad button becomes an
// Action that _act carries out. Both paths meet in _tap, _change_lane, _start_sbro, _toggle_mute
// and _toggle_pause, which act according to the shared state. Before started_ nothing is handled,
// and an event taken by _board_input goes no further. Open overlays get their input ahead of the
// game.
void Game::input(const InputEvent& e) {
    if (!started_) return;
    if (_board_input(e)) return;
    switch (e.type) {
    case InputEvent::Type::PRESS:
        _touch_start = e.position;
        _touch_active = true;
        return;
    case InputEvent::Type::RELEASE: {
        if (!_touch_active) return; // a touch also reported as a click acts once
        _touch_active = false;
        Vec2 d = e.position - _touch_start;
        if (_guide_open()) {
            // Only sideways travel counts as a swipe here, whatever the vertical part: (70, 80)
            // turns to _guide_swipe, while during a run it would do nothing.
            if (std::fabs(d.x) > 60) _guide_swipe(d.x);
            else if (d.length() < 90) _guide_tap();
            return;
        }
        // A swipe must be longer than 60 sideways and more sideways than vertical. (70, 20)
        // changes lane; (50, 60) is 78 long and still a tap; (70, 80) is 106 long and neither, so
        // it is dropped.
        if (std::fabs(d.x) > 60 && std::fabs(d.x) > std::fabs(d.y)) {
            if (state == State::PLAYING) _change_lane(d.x > 0 ? 1 : -1);
        } else if (d.length() < 90) {
            _last_tap = e.position;
            // The order is that of what covers what: name entry, world board, buttons, and last
            // the screen itself.
            if (_name_entry_open()) _name_entry_press(e.position);
            else if (_world_board_showing()) _hide_world_board();
            else if (!_handle_buttons(e.position)) _tap(e.position);
        }
        return;
    }
    case InputEvent::Type::KEY_DOWN:
    case InputEvent::Type::PAD_DOWN:
        // Holding an arrow moves one lane, not one for each repeat.
        if (e.repeat) return;
        // The name entry reads keys and buttons itself (letters, Enter, Escape, the pad's A and B).
        if (e.type == InputEvent::Type::KEY_DOWN && e.key == eng::Key::F3) _toggle_frame_overlay();
        else if (_name_entry_open()) _name_entry_key(e);
        else _act(_action_of(e));
        return;
    default: return;
    }
}

Game::Action Game::_action_of(const InputEvent& e) {
    using eng::Key;
    using eng::PadButton;
    if (e.type == InputEvent::Type::KEY_DOWN) {
        switch (e.key) {
        case Key::LEFT: return Action::LEFT;
        case Key::RIGHT: return Action::RIGHT;
        case Key::SPACE:
        case Key::UP:
        case Key::ENTER: return Action::PRIMARY;
        // Escape both pauses and resumes, while the pad's B only resumes; hence two separate
        // actions.
        case Key::ESCAPE: return Action::BACK_OR_PAUSE;
        case Key::P: return Action::PAUSE;
        case Key::M: return Action::MUTE;
        default: return Action::NONE;
        }
    }
    switch (e.pad) {
    case PadButton::DPAD_LEFT:
    case PadButton::STICK_LEFT: return Action::LEFT;
    case PadButton::DPAD_RIGHT:
    case PadButton::STICK_RIGHT: return Action::RIGHT;
    case PadButton::A: return Action::PRIMARY;
    case PadButton::B: return Action::BACK;
    case PadButton::START: return Action::PAUSE;
    case PadButton::Y: return Action::SBRO;
    default: return Action::NONE;
    }
}

// Mute comes first and so works over the board and the guide. Each of those then swallows whatever
// it does not use, so no action reaches the run behind it.
void Game::_act(Action action) {
    if (action == Action::NONE) return;
    if (action == Action::MUTE) {
        _toggle_mute();
        return;
    }
    const bool back = action == Action::BACK || action == Action::BACK_OR_PAUSE;
    if (_world_board_showing()) {
        // As a tap anywhere does.
        if (back || action == Action::PRIMARY) _hide_world_board();
        return;
    }
    if (_guide_open()) {
        // The guide reads the arrows and the confirming key itself; the pad's buttons stand for them.
        if (action == Action::LEFT) _guide_key(eng::Key::LEFT);
        else if (action == Action::RIGHT) _guide_key(eng::Key::RIGHT);
        else if (action == Action::PRIMARY) _guide_key(eng::Key::ENTER);
        return;
    }
    switch (action) {
    case Action::LEFT: _change_lane(-1); break;
    case Action::RIGHT: _change_lane(1); break;
    case Action::PRIMARY: _tap(std::nullopt); break;
    case Action::SBRO:
        // The button's visibility is the condition for the pad too, the same one _handle_buttons
        // applies to a touch.
        if (sbro_button && sbro_button->visible) _start_sbro();
        break;
    case Action::PAUSE:
    case Action::BACK_OR_PAUSE: _toggle_pause(); break;
    case Action::BACK:
        // Back out of the pause into the run.
        if (state == State::PAUSED) _toggle_pause();
        break;
    default: break;
    }
}

// Without a point, f is -1 and each band test also requires a point, so a key or pad button falls
// through to the state's own action.
void Game::_tap(std::optional<Vec2> at) {
    // The screen's bands belong to the pointer: a key or a button is the screen's own action (start,
    // ride again), never a repeat of wherever the mouse last clicked.
    const double f = at ? at->y / geometry_.screen.y : -1.0;
    if (at && _board_hint_showing() && f > layout::BOARD_HINT_BAND_TOP && f < layout::BOARD_HINT_BAND_BOTTOM) {
        _show_world_board(false);
        return;
    }
    switch (state) {
    case State::INTRO: _skip_intro(); break;
    case State::MENU:
        if (at && f > layout::MENU_NAME_BAND_TOP && f < layout::MENU_NAME_BAND_BOTTOM) _open_name_entry();
        else if (at && f > layout::MENU_BOARD_BAND_TOP && at->x >= menu_band_left) _show_world_board(true);
        else _start_run();
        break;
    case State::PLAYING: _start_wheelie(); break;
    // Resuming takes the pause button or a pause or back action; a stray tap leaves the game
    // paused.
    case State::PAUSED: break;
    case State::OVER:
        if (elapsed > RESTART_DELAY) _reset_run();
        break;
    }
}

// BUTTON_TOUCH is relative to the label's position, so its own offset is added and its size used
// as it is.
eng::Rect2 Game::_button_area(const eng::Label* button) const {
    return {button->position + layout::BUTTON_TOUCH.position, layout::BUTTON_TOUCH.size};
}

// Returns true when a button took the tap, and input then skips _tap. Otherwise muting during a
// run would also start a wheelie.
bool Game::_handle_buttons(Vec2 p) {
    if ((state == State::PLAYING || state == State::PAUSED) && pause_button &&
        _button_area(pause_button).has_point(p)) {
        _toggle_pause();
        return true;
    }
    // This plate is centred on the label's position, hence the half size taken off, and the margin
    // widens it on each side.
    if (sbro_button && sbro_button->visible &&
        eng::Rect2{sbro_button->position - layout::SBRO_PLATE * 0.5, layout::SBRO_PLATE}
            .grown(layout::SBRO_TOUCH_MARGIN)
            .has_point(p)) {
        _start_sbro();
        return true;
    }
    if (mute_button && _button_area(mute_button).has_point(p)) {
        _toggle_mute();
        return true;
    }
    return false;
}

void Game::_toggle_mute() {
    const bool muted = audio->toggle_muted();
    _show_muted(muted);
    // The choice is written at once, using the value toggle_muted returned, so label and
    // preference agree.
    Preferences(app_.user_data_dir()).set_muted(muted);
}

void Game::_show_muted(bool muted) {
    if (mute_button) mute_button->set_text(eng::tr(muted ? "♪ MUTO" : "♪ AUDIO"));
}

// Swaps PLAYING and PAUSED and does nothing in other states, so callers such as _act need not
// check the state first.
void Game::_toggle_pause() {
    if (state == State::PLAYING) {
        state = State::PAUSED;
        audio->set_paused(true);
        if (pause_button) pause_button->set_text(eng::tr("▶ RIPRENDI"));
        if (pause_veil) pause_veil->visible = true;
        // The pop-ups on the road hold where they are, as the road does.
        if (effects_->layer) effects_->layer->paused = true;
        texts_->announce("PAUSA", Palette::NEON_CYAN);
    } else if (state == State::PAUSED) {
        state = State::PLAYING;
        audio->set_paused(false);
        if (pause_button) pause_button->set_text(eng::tr("❚❚ PAUSA"));
        if (pause_veil) pause_veil->visible = false;
        if (effects_->layer) effects_->layer->paused = false;
    }
}

// Counts lanes from the road's left edge, the road being centred on the screen. With that edge at
// 90 and lanes 300 wide, x = 500 gives 410 / 300 = 1.37, lane 1. Points off the road clamp to the
// outermost lane.
int Game::_lane_at(double x) const {
    int l = int(std::floor((x - (geometry_.screen.x / 2 - road_width() / 2)) / lane_width()));
    return std::clamp(l, 0, geometry_.lane_count - 1);
}

void Game::_change_lane(int step) {
    if (state != State::PLAYING || !rider) return;
    // At rest the lane is read back from where the rider really is. During a slide, lane already
    // holds the destination, so a quick second swipe right while gliding from 0 to 1 aims at 2.
    if (!_lane_move || !_lane_move->is_running()) lane = _lane_at(rider->position.x);
    int target = std::clamp(lane + step, 0, geometry_.lane_count - 1);
    // At the road's edge nothing follows: no slide, lean or sound, and last_lane_change keeps its
    // value.
    if (target == lane) return;
    lane = target;
    last_lane_change = elapsed;
    double slip = events->slip();
    // A coin toss picks the side, so the same slip can overshoot or fall short.
    if (slip != 0 && random().randf() < 0.5) slip = -slip;
    double x = lane_x(lane);
    // On a slippery road the rider slides past or stops short of the lane, then settles.
    if (std::fabs(slip) > 0.5) _slide_rider({{x + slip, 0.16}, {x, 0.3}});
    else _slide_rider({{x, 0.14}});
    auto lean = rider->create_tween();
    lean->tween_property(rider, &eng::CanvasItem::rotation, -0.26 * step, 0.08);
    lean->tween_property(rider, &eng::CanvasItem::rotation, 0.0, 0.16);
    audio->play("swerve", stereo_pan(geometry_, lane_x(target)));
}

// Plays the steps one after another, each starting where the last ended. The earlier slide is
// killed first, or two tweens would both write position.x. From 240 with lane centre 540 and slip
// 40, the steps run 240 to 580, then 580 to 540.
void Game::_slide_rider(std::initializer_list<std::pair<double, double>> steps) {
    if (_lane_move) _lane_move->kill();
    _lane_move.reset();
    if (!rider) return;
    _lane_move = rider->create_tween();
    // The handle lets the setter do nothing once the rider is gone, where a bare pointer would
    // dangle.
    auto set_x = [r = eng::Handle<Rider>(rider)](double v) {
        if (r) r->position.x = v;
    };
    double from = rider->position.x;
    for (auto [to, seconds] : steps) {
        _lane_move->tween_method(set_x, from, to, seconds);
        from = to;
    }
}

double Game::_wheelie_duration() const {
    // The faster the ride, the shorter the wheelie: WHEELIE_BASE at speed 1488, half that at 2976,
    // before the clamp to 0.55–1.05. The floor of 520 also keeps a zero speed out of the division.
    return std::clamp(WHEELIE_BASE * 1488.0 / std::max(520.0, speed), 0.55, 1.05);
}

void Game::_start_wheelie() {
    // A wheelie cannot be extended by tapping again. While wheelie_timer is above zero,
    // _check_collisions treats jumpable props as jumped.
    if (state != State::PLAYING || wheelie_timer > 0) return;
    wheelie_timer = _wheelie_duration();
    if (rider) {
        rider->set_wheelie(true);
        effects_->backfire(rider, power.boost_timer > 0);
        rider->create_tween()->tween_property_from(rider, &eng::CanvasItem::scale, Vec2{RIDER_SCALE, RIDER_SCALE},
                                                   Vec2{WHEELIE_POP, WHEELIE_POP}, 0.12);
    }
}

} // namespace zelmor
