// Where the game makes its road-event runner; the frame step, the speed model, the lane change and
// the HUD ask the runner directly how the road feels.
#include "game/game.hpp"
#include "game/ride/road_events.hpp"

namespace zelmor {

void Game::_create_event_runner() {
    auto runner = std::make_unique<RoadEvents>();
    runner->setup(*this);
    events = add_child(std::move(runner));
}

} // namespace zelmor
