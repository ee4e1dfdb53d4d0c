// Developer switches of the ride: "auto" (a run at once, the autopilot, a restart after every
// crash), "sempione", and the stress routines "lanetest", "jumptest" and "lazytest".
#include "engine/log.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"

namespace zelmor {

using K = Prop::Kind;

void Game::_dev_ride_switches() {
    if (has_switch("auto")) _start_run();
    if (has_switch("sempione")) {
        // A little before the cobbled square.
        _start_run();
        for (const Route::Leg& leg : Route::legs())
            if (leg.cobbled()) {
                // distance counts metres, so the ride opens 50 m short of the first cobbled leg;
                // later cobbled legs are ignored.
                distance = leg.start - 50;
                break;
            }
    }
}

// Called from process() ahead of the state checks, so it also runs while paused or after a crash;
// each routine tests for PLAYING itself.
void Game::_dev_ride_step() {
    const double dt = _frame_delta;
    if (has_switch("auto")) {
        if (state == State::OVER && elapsed > 1.2) _reset_run();
        _pilot(dt);
    }
    if (has_switch("lanetest")) _stress_lanes(dt);
    if (has_switch("jumptest")) _stress_jumps(dt);
    if (has_switch("lazytest")) _count_lazy_traffic(dt);
}

// Nearest obstacle in lane l. Smaller y is further up the road, so ahead is positive in front of
// the rider. gap and jump are stored together: once 300 is held, an obstacle at 800 is skipped and
// cannot overwrite jump.
Game::Threat Game::_pilot_threat(int l) const {
    Threat t;
    for (const auto& h : props) {
        const Prop* p = h.get();
        if (!p || !p->is_obstacle() || p->lane != l) continue;
        double ahead = player_y() - p->position.y;
        // Down to 60 behind the rider's y an obstacle still counts, so the pilot does not treat a
        // lane as free while something is alongside.
        if (ahead < -60 || ahead > 1500 || ahead >= t.gap) continue;
        t.gap = ahead;
        t.jump = p->jumpable();
    }
    return t;
}

void Game::_pilot(double delta) {
    _pilot_clock += delta;
    // At most one decision every 0.08 s. With "lazytest" the pilot never steers, so the rider
    // keeps to its lane for the count.
    if (state != State::PLAYING || has_switch("lazytest") || _pilot_clock < 0.08) return;
    _pilot_clock = 0;
    const Threat own = _pilot_threat(lane);
    if (own.jump && own.gap < 460) {
        _start_wheelie();
        return;
    }
    if (own.gap < 460) {
        double best = own.gap;
        int best_lane = lane;
        // Strictly greater wins: with 300 here, 500 on the left and 800 on the right it goes
        // right; on a tie it stays, or prefers the left.
        for (int l : {lane - 1, lane + 1}) {
            if (l < 0 || l >= geometry_.lane_count) continue;
            double g = _pilot_threat(l).gap;
            if (g > best) {
                best = g;
                best_lane = l;
            }
        }
        if (best_lane != lane) _change_lane(best_lane > lane ? 1 : -1);
        return;
    }
    // Between 460 and 900 it holds its lane. Beyond that it may fetch a SUPPLI one lane over, if
    // that lane is clear past 900 too.
    if (own.gap > 900) {
        for (const auto& h : props) {
            const Prop* p = h.get();
            if (!p || p->kind != K::SUPPLI || std::abs(p->lane - lane) != 1) continue;
            double ahead = player_y() - p->position.y;
            if (ahead < 300 || ahead > 1100 || _pilot_threat(p->lane).gap <= 900) continue;
            _change_lane(p->lane > lane ? 1 : -1);
            return;
        }
    }
}

void Game::_stress_lanes(double delta) {
    if (state != State::PLAYING) return;
    _stress_count += delta;
    if (_stress_count <= 1.1) return;
    _stress_count = 0;
    _apply_lanes(geometry_.lane_count == 3 ? 2 : 3, false);
}

void Game::_stress_jumps(double delta) {
    if (state != State::PLAYING) return;
    _jump_clock += delta;
    if (_jump_clock < 2.6) return;
    _jump_clock = 0;
    // One in every lane at the same height, so no lane change gets round the row.
    for (int l = 0; l < geometry_.lane_count; ++l) _spawn(K::ROADWORKS, l, player_y() - 1000);
}

void Game::_count_lazy_traffic(double delta) {
    if (state != State::PLAYING) return;
    _lazy_clock += delta;
    for (const auto& h : props) {
        const Prop* p = h.get();
        if (!p || !p->is_obstacle() || p->lane != lane || p->position.y < player_y() - 200) continue;
        // insert reports true only for a new id, so an obstacle near the rider for many frames
        // counts once.
        if (_lazy_seen.insert(p->id()).second) ++_lazy_hits;
    }
    if (_lazy_clock >= 10) {
        _lazy_clock = 0;
        // Hits and seconds are running totals: the second report covers 20 s, not the last 10.
        _lazy_rounds += 10;
        eng::log_line("FERMO IN CORSIA %d: %d ostacoli in %d s di guida", lane, _lazy_hits, _lazy_rounds);
    }
}

} // namespace zelmor
