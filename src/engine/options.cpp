/*
 * Turns the words of the command line into an Options value, or into one line saying what is wrong
 * with them. A single pass reads the words in order, and each branch checks its value before
 * storing it. Rules about options that exclude or need one another run only after that pass, so
 * the order in which they were typed does not matter. The first problem found ends the parse. The
 * usage text at the end is written by hand, so a new option has to be added there as well as in
 * the parser.
 */
#include "engine/options.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace eng {

// Accepts a whole decimal number within lo..hi, both ends included, and leaves `out` alone on
// failure. The empty string is refused first because strtoll would read it as 0 without complaint.
static bool parse_int(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // Three separate refusals: errno catches a number too large for long long, a leftover
    // character catches "12x", and the bounds catch the rest.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// On failure the returned options hold whatever was stored before the bad word, so a caller must
// look at `error` before using them.
ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult res;
    Options& o = res.options;
    std::string why; // what was wrong with the last value asked for, when it was not there
    // `why` is filled only when a value could not be had, and each such case fails at once. In the
    // other messages it is therefore empty and adds nothing.
    auto fail = [&](const std::string& msg) {
        res.error = msg + why;
        return res;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Gets the value in either spelling. "--seed=5" yields "5" from the same word; "--seed 5"
        // takes the next word and moves `i` on, so that the loop does not read "5" as an option of
        // its own.
        auto value = [&](std::string& out) -> bool {
            auto eq = a.find('=');
            if (eq != std::string::npos) {
                out = a.substr(eq + 1);
                return true;
            }
            // The next word is not taken when it is itself an option: "--user-data --quit-after 5"
            // is a folder forgotten, not a folder named "--quit-after" (say --user-data=--x for that).
            if (i + 1 >= args.size()) {
                why = " (none given)";
                return false;
            }
            // A dash followed by a digit still counts as a value, so "--seed -5" is answered by
            // the range check, with its message about 0 or more. A lone "-" is let through too.
            if (args[i + 1].size() > 1 && args[i + 1][0] == '-' &&
                !std::isdigit(static_cast<unsigned char>(args[i + 1][1]))) {
                why = " (got the option '" + args[i + 1] + "')";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Without an '=' this is the whole word. The plain switches below compare `a` rather than
        // `name`, so "--headless=1" matches none of them and ends as an unknown option.
        std::string name = a.substr(0, a.find('='));
        std::string v;
        int64_t n = 0;
        if (a == "--") {
            // Everything behind the "--" is copied unread, even words that look like engine
            // options. With nothing behind it the list is empty, which the checks below treat as
            // no game switches at all.
            o.game_args.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "--headless") o.headless = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--software") o.software = true;
        else if (a == "--accept-cut-short") o.accept_cut_short = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (name == "--fixed-fps") {
            if (!value(v) || !parse_int(v, 1, 1000, n))
                return fail("--fixed-fps needs a whole number of frames per second from 1 to 1000");
            o.fixed_fps = int(n);
        } else if (name == "--quit-after") {
            if (!value(v) || !parse_int(v, 0, INT64_MAX, n))
                return fail("--quit-after needs a whole number of frames (0 or more)");
            o.quit_after = n;
        } else if (name == "--seed") {
            if (!value(v) || !parse_int(v, 0, INT64_MAX, n)) return fail("--seed needs a whole number (0 or more)");
            o.seed = uint64_t(n);
        } else if (name == "--user-data") {
            if (!value(v) || v.empty()) return fail("--user-data needs a directory");
            o.user_data = v;
        } else if (name == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (name == "--frame-stats") {
            if (!value(v) || v.empty()) return fail("--frame-stats needs a file name");
            o.frame_stats = v;
        } else if (name == "--render-scale") {
            char* end = nullptr;
            // When no value can be had, `end` stays null and `v` stays empty, and the next line
            // refuses both before `end` is read.
            const double s = value(v) ? std::strtod(v.c_str(), &end) : 0.0;
            // The range is tested as "not inside" rather than "outside" because strtod also
            // accepts "nan": every comparison with it is false, so this form refuses it.
            if (v.empty() || !end || *end != '\0' || !(s >= 0.5 && s <= 1.0))
                return fail("--render-scale needs a scale from 0.5 to 1 (for example 0.75)");
            o.render_scale = s;
        } else if (name == "--record") {
            if (!value(v) || v.empty()) return fail("--record needs a file name");
            o.record = v;
        } else if (name == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay needs a recording");
            o.replay = v;
        } else if (name == "--verify") {
            if (!value(v) || v.empty()) return fail("--verify needs a run's recording");
            o.verify = v;
        } else if (name == "--window") {
            int64_t w = 0, h = 0;
            // For "540x960" the 'x' is at 3, giving "540" and "960". A missing side, as in "540x",
            // reaches parse_int as an empty string and is refused; a second 'x' fails as a
            // leftover character.
            auto x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !parse_int(v.substr(0, x), 64, 16384, w) ||
                !parse_int(v.substr(x + 1), 64, 16384, h))
                return fail("--window needs a size like 540x960 (each side 64 to 16384)");
            o.window_w = int(w);
            o.window_h = int(h);
        } else {
            return fail("unknown option '" + a + "' (game switches go after --)");
        }
    }
    // From here on the options are judged together, once all of them are known.
    if (o.headless && !o.screenshot.empty()) return fail("--screenshot needs a picture, and --headless draws none");
    if (o.accept_cut_short && o.replay.empty()) return fail("--accept-cut-short goes with --replay");
    if (!o.replay.empty()) {
        // A replay starts from what its recording says, and nothing else.
        if (!o.record.empty()) return fail("--replay and --record cannot go together");
        // Seed and frame rate are optionals, so this asks whether they were given, not what they
        // are: "--seed 0" is refused here just like "--seed 7".
        if (o.seed || o.fixed_fps || !o.user_data.empty() || !o.game_args.empty())
            return fail("--replay takes the seed, --fixed-fps, the settings and the game switches from the recording");
    }
    if (!o.verify.empty()) {
        // Since --accept-cut-short needs --replay, which is refused here, it cannot be combined
        // with --verify either.
        if (!o.record.empty() || !o.replay.empty() || !o.screenshot.empty())
            return fail("--verify goes with none of --record, --replay and --screenshot");
        if (o.seed || o.fixed_fps || !o.user_data.empty() || !o.game_args.empty())
            return fail("--verify takes the seed, the frames and the settings from the run's recording");
    }
    return res;
}

// The data directory's name goes in twice, once for each place the default can be.
std::string usage_text(const AppInfo& app) {
    const std::string& dir = app.data_dir_name;
    return "usage: " + app.name + " [engine options] [-- game switches]\n" +
           "engine options:\n"
           "  --headless          no window, no sound output, nothing drawn\n"
           "  --fixed-fps N       every frame advances exactly 1/N s, as fast as the machine allows\n"
           "  --quit-after N      quit after N frames\n"
           "  --seed N            seed of the gameplay generator (replays a run exactly)\n"
           "  --user-data DIR     where the settings file and exports go\n"
           "                      (default: $XDG_DATA_HOME/" +
           dir + " or ~/.local/share/" + dir + ")\n" +
           "  --screenshot PATH   write the view's picture (PNG, 1080 x 1920) when quitting\n"
           "  --frame-stats FILE  write a line of frame times (median, p99, worst, where the time went)\n"
           "                      per second of real time into FILE\n"
           "  --render-scale S    draw the world at S (0.5 to 1) of the window's resolution; by default\n"
           "                      the game lowers it by itself when frames run over their budget\n"
           "  --window WxH        window size in pixels (default: fits the display)\n"
           "  --fullscreen        start in fullscreen (F11 or Alt+Enter toggles it)\n"
           "  --software          draw with SDL's software renderer even where a GPU exists\n"
           "  --record FILE       write a replay of the run (seed, frame times, input)\n"
           "  --replay FILE       play a recording back and check that the game does the same\n"
           "                      (exit 0: the same to the end; 1: it cannot be read or is damaged;\n"
           "                      3: the runs part; 4: it stops before its end)\n"
           "  --accept-cut-short  play a recording that stops before its end as far as it goes\n"
           "                      (exit 0 when the states agree that far)\n"
           "  --verify FILE       play a ranked run's recording back headless, as fast as possible, and\n"
           "                      print its score (exit 0: verified; 3: refused; 1: damaged)\n"
           "  --help, --version\n";
}

} // namespace eng
