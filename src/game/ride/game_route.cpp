// Following the route: which leg the rider is on, applying a new leg to the rest of the game, and
// the bonus for reaching either end.
#include "engine/translate.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

void Game::_update_leg() {
    const Route::Position pos = Route::position_at(distance);
    const int key = pos.trip * Route::LEG_COUNT + pos.index;
    if (key != leg_index) {
        leg_index = key;
        _apply_leg(*pos.leg, pos.index);
    }
    if (pos.trip > last_trip) {
        last_trip = pos.trip;
        const bool far_end = pos.trip % 2 == 1;
        contact.graze_score += 1000;
        audio->play("boost");
        texts_->announce(far_end ? "COLLE SALARIO! GIRA E TORNA" : "SEI TORNATO AL CORVILLO! SE RIPARTE",
                         Palette::SODIUM);
        texts_->float_text("+1000", {geometry_.screen.x * 0.5, geometry_.screen.y * 0.42}, Palette::SODIUM, 72);
        texts_->zelmor_says(far_end ? "ANVEDI" : "'N'ARTRO GIRO", Palette::SODIUM);
    }
}

void Game::_apply_leg(const Route::Leg& leg, int index) {
    // The cobbles last exactly as long as the square, in both directions.
    if (events) {
        if (leg.cobbled()) {
            if (events->kind != RoadEvents::Kind::COBBLES) events->start(RoadEvents::Kind::COBBLES);
            events->timer = 999;
        } else if (events->kind == RoadEvents::Kind::COBBLES) {
            events->finish();
        }
    }
    current_leg = &leg;
    _apply_lanes(leg.lanes);
    _rebake_road(leg);
    _start_mission(index);
}

void Game::_apply_first_leg() {
    const Route::Leg& first = Route::legs()[0];
    current_leg = &first;
    _apply_lanes(first.lanes, false);
    _apply_leg(first, 0);
}

std::string Game::_arrival_text() { return Route::arrival_text(distance); }

} // namespace zelmor
