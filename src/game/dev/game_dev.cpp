// Developer switches: each subsystem keeps its own switches in its own file; these are the
// points where the frame loop and the start-up call them, in a fixed order, and the list of them
// all, against which a mistyped one is caught.
#include <algorithm>
#include <cctype>

#include "engine/log.hpp"
#include "game/game.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

const std::vector<std::string>& Game::dev_switches() {
    static const std::vector<std::string> all = {
        "auto",     "audit",      "lanetest", "jumptest",  "lazytest",    "rain",     "tunnel", "police",
        "cobbles",  "arresttest", "sempione", "smash",     "fx",          "sheet",    "props",  "fleet",
        "bike",     "wheelie",    "sbro",     "dumpsfx",   "recordaudio", "fitdebug", "menu",   "face",
        "riderpng", "guide",      "shot",     "boardtest", "boardui",     "realboard"};
    return all;
}

std::vector<std::string> Game::unknown_switches(const std::vector<std::string>& args) {
    std::vector<std::string> unknown;
    for (const std::string& a : args) {
        const bool count =
            !a.empty() && std::all_of(a.begin(), a.end(), [](unsigned char c) { return std::isdigit(c); });
        if (count || std::find(dev_switches().begin(), dev_switches().end(), a) != dev_switches().end()) continue;
        if (std::find(unknown.begin(), unknown.end(), a) == unknown.end()) unknown.push_back(a);
    }
    return unknown;
}

void Game::_dev_warn_unknown_switches() {
    // A mistyped switch would otherwise pass unseen: the run goes on without it, as it always has.
    const std::vector<std::string> unknown = unknown_switches(app_.device().args());
    if (unknown.empty()) return;
    std::string words, known;
    for (const std::string& w : unknown) words += (words.empty() ? "'" : ", '") + w + "'";
    for (const std::string& w : dev_switches()) known += (known.empty() ? "" : " ") + w;
    eng::log_warning("%s %s ignorat%s; quelli noti: %s",
                     unknown.size() == 1 ? "switch sconosciuto" : "switch sconosciuti", words.c_str(),
                     unknown.size() == 1 ? "o" : "i", known.c_str());
}

void Game::_dev_before_step() {
    _dev_ride_step();
    _update_frame_overlay();
}

void Game::_dev_after_startup() {
    dev_sound_switches(app_, *audio);
    _dev_intro_switches();
    _dev_sheet_switches();
    // After "auto" and "sempione", as the switches are listed: each event switch starts its own
    // run, so "auto rain" rides the autopilot in the rain.
    _dev_ride_switches();
    _dev_event_switches();
    _dev_board_switches();
}

} // namespace zelmor
