// The state of one run, from the tap that starts it to the crash or the arrest. A run starts by
// assigning a fresh RunState, so every field listed here is back at its start value and a field
// cannot be forgotten. Game derives from it so the rules' names read the same everywhere. The
// fields one part of the ride alone writes are grouped under it (waves, contact, power); the rest
// are the frame's own.
#pragma once

#include "engine/canvas_item.hpp"
#include "engine/node.hpp"

namespace zelmor {

struct RunState {
    static constexpr double BASE_SPEED = 294 * 2.4; // 705.6 px/s: where every run starts

    // Before the first run the road stands still under the menu.
    static RunState before_first_run() {
        RunState s;
        s.speed = 0;
        s.waves.spawn_accumulator = 0;
        s.leg_index = 0;
        return s;
    }

    bool operator==(const RunState&) const = default;

    double speed = BASE_SPEED; // px/s, without the boost
    double distance = 0;       // m
    double distance_score = 0;
    int mission_score = 0;
    int penalty = 0; // drained by the police chase
    double wheelie_timer = 0;
    double elapsed = 0;
    double phase_clock = 0, intensity = 0;
    double last_lane_change = 0;
    int leg_index = -1, last_trip = 0;
    double _shake = 0, _rumble_clock = 0;
    bool _arrested = false;

    // ---- the waves (game_spawn.cpp) and the lane changes waiting for a clear road (game_lanes.cpp)
    struct Waves {
        bool operator==(const Waves&) const = default;
        double spawn_accumulator = -600;         // a quiet stretch of road before the first wave
        int pending_lanes = 0;                   // lane count waiting to be applied; 0 = none
        eng::Handle<eng::CanvasItem> _lane_tile; // the road tile repainted for the pending count
        int last_open_lane = -1;                 // open lane of the last obstacle wave
    } waves;

    // ---- contact: bonuses, combos, near misses and shields (game_collisions.cpp)
    struct Contact {
        bool operator==(const Contact&) const = default;
        int graze_score = 0; // every bonus of the run
        int multiplier = 1, combo = 0;
        double combo_timer = 0;
        int shields = 0;
        double invulnerable = 0;
        int near_misses = 0;
        bool _went_down_on_oil = false;
    } contact;

    // ---- power-ups: the nitro and SBRO (game_powerups.cpp)
    struct Power {
        bool operator==(const Power&) const = default;
        int suppli = 0, sbro_charge = 0;
        double boost_timer = 0, sbro_timer = 0;
    } power;
};

} // namespace zelmor
