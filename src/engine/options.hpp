// The engine's command line: `<program> [engine options] [-- game switches]`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app_info.hpp"

namespace eng {

struct Options {
    bool headless = false;
    std::optional<int> fixed_fps;       // every frame advances exactly 1/N s, as fast as possible
    std::optional<int64_t> quit_after;  // frames
    std::optional<uint64_t> seed;       // the shared gameplay generator
    std::string user_data;              // empty: the XDG default
    std::string screenshot;             // write the view's picture here when quitting
    std::string frame_stats;            // a line of frame times per second of real time goes here
    std::optional<double> render_scale; // fixed scale of the world (0.5 to 1); else chosen as frames go
    // Where the automatic choice starts: the scale the last launch settled on (0: none, start at
    // 1). The chooser checks it; --render-scale overrides it.
    double remembered_scale = 0;
    int window_w = 0, window_h = 0; // 0: fit the display
    bool fullscreen = false;
    // The size is the one the window had when the game last quit (not asked for on the command
    // line): a display that can no longer hold it gets the default size instead.
    bool window_remembered = false;
    bool software = false; // force SDL's software renderer in a window
    bool help = false, version = false;
    std::string record;                 // write a replay of the run here
    std::string replay;                 // play this recording back instead of taking input
    std::string verify;                 // play a ranked run's recording back and say what it scored
    bool accept_cut_short = false;      // a recording that stops before its end may agree
    std::vector<std::string> game_args; // everything after "--"
};

struct ParseResult {
    Options options;
    std::string error; // non-empty: one clear line saying what is wrong
};

ParseResult parse_options(const std::vector<std::string>& args);
// The usage text, with the application's name and data directory.
std::string usage_text(const AppInfo& app);

} // namespace eng
