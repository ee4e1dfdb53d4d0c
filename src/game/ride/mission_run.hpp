// The mission state of the run being played: which leg's mission is current and how far along
// it is. The game drives it with a few calls from its frame step and adds what it pays to the
// run's mission_score.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/save/progress.hpp"

namespace zelmor {

struct MissionRun {
    std::optional<Progress::Mission> mission; // none outside a run
    std::int64_t mission_count = 0;           // SUPPLÌ or near misses since the mission began
    double mission_clean_from = 0.0;          // run distance (m) when it began
    bool mission_done = true;                 // the current mission has been paid

    // Run start: no mission, and none to pay.
    void reset();
    // A leg has been applied. Outside play (`playing` false) the mission is cleared; otherwise the
    // leg's mission replaces the current one, whose count is lost.
    void start(int leg_index, double distance, bool playing);
    // A SUPPLÌ taken by contact.
    void on_suppli();
    // A near miss that counts toward the run's near-miss total, whatever was grazed.
    void on_near_miss();
    // Once a frame of play, after the distance has advanced. When the mission completes now:
    // marks it done, raises the store's quarters_cleared and returns the reward (for the run's
    // mission_score); otherwise returns 0.
    std::int64_t update(double distance, Progress& progress);

    // How far the current mission is: SUPPLÌ or near misses counted, or whole metres ridden,
    // capped at the amount. 0 without a mission.
    std::int64_t progress_value(double distance) const;
    // The HUD's mission line, "PRENDI 5 SUPPLÌ · 3/5", or "PRENDI 5 SUPPLÌ · FATTO!" once paid;
    // empty without a mission.
    std::string hud_line(double distance) const;
    // What hud_line is made of (the mission, how far along, whether paid): the line is the same
    // for as long as these are.
    std::array<std::int64_t, 3> hud_key(double distance) const;
};

} // namespace zelmor
