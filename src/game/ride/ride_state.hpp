// What the ride keeps in the controller from run to run, beside RunState: the lane scheduler's
// wait, the wave counters, the nitro flame, the current leg, and the autopilot and audit clocks.
// Game derives from it so the rules' names read the same in every game_*.cpp file.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/tween.hpp"
#include "game/ride/route.hpp"

namespace zelmor {

struct RideState {
    // The frame time of the step under way (scaled), for the steps that the frame calls without it.
    double _frame_delta = 0;

    // ---- lanes (game_lanes.cpp); the pending change itself is RunState's
    double _lane_wait = 0;       // time spent waiting for a clear road
    std::vector<int> open_lanes; // lanes the last wave left open, ascending

    // ---- waves (game_spawn.cpp); the counters feed the audit and are never reset
    bool last_wave_double = false;
    int _skipped_waves = 0;
    int _parked_waves = 0;

    // ---- traffic (game_traffic.cpp)
    int _pruned = 0;

    // ---- power-ups (game_powerups.cpp)
    eng::Handle<eng::CanvasItem> nitro; // the blue exhaust flame while the nitro is on
    eng::TweenRef _nitro_pulse;

    // ---- route (game_route.cpp)
    const Route::Leg* current_leg = nullptr;

    // ---- autopilot and audits (game_autopilot.cpp, game_audit.cpp); never reset
    double _pilot_clock = 0;
    int _audit_hits = 0;
    double _stress_count = 0;
    double _jump_clock = 0;
    std::unordered_set<uint64_t> _lazy_seen;
    int _lazy_hits = 0;
    int _lazy_rounds = 0;
    double _lazy_clock = 0;
};

} // namespace zelmor
