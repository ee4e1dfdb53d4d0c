// Where the frame loop and the run meet the road events: the runner is made at start-up and
// asked every playing frame; the speed model and the lane change read how the road feels.
#include "game/game.hpp"
#include "game/ride/road_events.hpp"

namespace zelmor {

void Game::_create_event_runner() {
    auto runner = std::make_unique<RoadEvents>();
    runner->setup(*this);
    events = add_child(std::move(runner));
}

void Game::_events_reset() {
    if (events) events->reset();
}

void Game::_events_update(double delta, double travelled) {
    if (events) events->update(delta, travelled);
}

double Game::_events_speed_factor() { return events ? events->speed_factor() : 1.0; }

double Game::_events_slip() { return events ? events->slip() : 0.0; }

bool Game::_police_chasing() { return events && events->kind == RoadEvents::Kind::POLICE; }

} // namespace zelmor
