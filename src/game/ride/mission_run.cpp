/*
 * Follows one mission at a time. start() installs the leg's mission, the two event calls raise a
 * common counter when the kind matches, and update() compares that counter, or the distance ridden
 * for a CLEAN mission, with the amount and hands out the reward once. After that mission_done
 * blocks both counting and a second payment. The HUD calls read the same state and change nothing.
 */
#include "game/ride/mission_run.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelmor {

using Kind = Progress::Mission::Kind;

void MissionRun::reset() {
    mission.reset();
    mission_count = 0;
    mission_clean_from = 0.0;
    mission_done = true;
}

void MissionRun::start(int leg_index, double distance, bool playing) {
    if (!playing) {
        mission.reset();
        return;
    }
    mission = Progress::Mission::for_leg(leg_index);
    mission_count = 0;
    mission_clean_from = distance;
    mission_done = false;
}

void MissionRun::on_suppli() {
    if (mission && !mission_done && mission->kind == Kind::COLLECT) ++mission_count;
}

void MissionRun::on_near_miss() {
    if (mission && !mission_done && mission->kind == Kind::GRAZE) ++mission_count;
}

std::int64_t MissionRun::update(double distance, Progress& progress) {
    if (!mission || mission_done) return 0;
    // A CLEAN mission of 500 begun at 1200 m completes at 1700 m; its counter is not used.
    const bool done = mission->kind == Kind::CLEAN ? distance - mission_clean_from >= mission->amount
                                                   : mission_count >= mission->amount;
    if (!done) return 0;
    mission_done = true;
    const std::int64_t reward = mission->reward();
    if (progress.quarters_cleared < std::numeric_limits<std::int64_t>::max()) ++progress.quarters_cleared;
    return reward;
}

std::int64_t MissionRun::progress_value(double distance) const {
    if (!mission) return 0;
    std::int64_t value = mission_count;
    if (mission->kind == Kind::CLEAN) {
        const double ridden = distance - mission_clean_from;
        // Capping before the cast keeps the number in range, and the cast drops the fraction:
        // 499.9 m reads as 499, so the line cannot show the full amount early.
        value = ridden > 0.0 ? static_cast<std::int64_t>(std::min(ridden, static_cast<double>(mission->amount))) : 0;
    }
    return std::clamp<std::int64_t>(value, 0, mission->amount);
}

std::string MissionRun::hud_line(double distance) const {
    if (!mission) return "";
    return mission->progress_line(progress_value(distance), mission_done);
}

std::array<std::int64_t, 3> MissionRun::hud_key(double distance) const {
    if (!mission) return {-1, 0, 0};
    // Progress is never negative, so -1 is free to stand for "paid" and the key still changes when
    // a mission at its full amount is paid.
    return {std::int64_t(mission->kind), mission->amount, mission_done ? -1 : progress_value(distance)};
}

} // namespace zelmor
