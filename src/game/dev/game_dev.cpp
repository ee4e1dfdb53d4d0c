// Developer switches: each subsystem keeps its own switches in its own file; these are the
// points where the frame loop and the start-up call them, in a fixed order.
#include "game/game.hpp"

namespace zelmor {

void Game::_dev_before_step() {
    _dev_ride_step();
    _update_frame_overlay();
}

void Game::_dev_after_startup() {
    _dev_sound_switches();
    _dev_intro_switches();
    _dev_sheet_switches();
    // After "auto" and "sempione", as the switches are listed: each event switch starts its own
    // run, so "auto rain" rides the autopilot in the rain.
    _dev_ride_switches();
    _dev_event_switches();
    _dev_board_switches();
}

} // namespace zelmor
