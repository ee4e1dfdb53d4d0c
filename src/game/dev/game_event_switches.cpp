// Developer switches that jump straight into a road event: "rain", "tunnel", "police",
// "cobbles" (with "arresttest" for an arrest at once); and the test scenes "smash" (traffic into
// roadworks) and "fx" (shields, the top multiplier and an endless nitro at once).
#include <algorithm>

#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/road_events.hpp"

namespace zelmor {

namespace {

// What "police" gives the run to drain, so the chase can be watched: a run that has just started
// has no score yet, and a chase arrests as soon as the score is 0. About 100 s of chase.
constexpr int POLICE_SHOWCASE_POINTS = 20000;

} // namespace

void Game::_dev_event_switches() {
    using Kind = RoadEvents::Kind;
    static const std::pair<const char*, Kind> SWITCHED[] = {
        {"rain", Kind::RAIN}, {"tunnel", Kind::TUNNEL}, {"police", Kind::POLICE}, {"cobbles", Kind::COBBLES}};
    const bool arrest_test = has_switch("arresttest");
    for (const auto& [word, kind] : SWITCHED) {
        if (!has_switch(word) || !events) continue;
        _start_run();
        events->start(kind);
        events->timer = 999;
        if (arrest_test) penalty = 100000;
        else if (kind == Kind::POLICE) contact.graze_score += POLICE_SHOWCASE_POINTS;
        // The run's first frame applies the first leg again, which would end cobbles switched on
        // away from the square at once: count that leg as applied, so they last until the next one.
        if (kind == Kind::COBBLES) {
            leg_index = 0;
            app_.tree().start(_pave_as_the_square());
        }
    }
    // Roadworks in the first lane with a fast car behind it, so traffic smashes the barrier.
    if (has_switch("smash")) {
        _start_run();
        _spawn(Prop::Kind::ROADWORKS, 0, -300);
        if (world) {
            auto car = Prop::make(Prop::Kind::CAR, 3, lane_width());
            car->speed_scale = 3.0;
            _put_on_road(std::move(car), 0, -1100);
        }
    }
    // Every effect at once: shields, the top multiplier and an endless nitro.
    if (has_switch("fx")) {
        _start_run();
        contact.shields = 2;
        _bump_combo(19);
        power.boost_timer = 999;
        if (rider) rider->set_boosting(true);
        _light_nitro();
    }
}

eng::Task Game::_pave_as_the_square() {
    // The road is the square's, as the event says: cobbled at once under the rider, and through
    // lane changes, until the next leg paves it again.
    const auto& legs = Route::legs();
    const auto square = std::find_if(legs.begin(), legs.end(), [](const Route::Leg& l) { return l.cobbled(); });
    if (square == legs.end()) co_return;
    // A rebake already under way (the run's first leg) would drop this one.
    while (_baking) co_await app_.tree().frames(1);
    _rebake_road(*square);
    while (_baking) co_await app_.tree().frames(1);
    _show_pending_road();
}

} // namespace zelmor
