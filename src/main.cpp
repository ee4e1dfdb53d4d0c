// ZELMOR: describes the game to the engine, parses the command line, opens the app and runs the
// frame loop.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/paths.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"
#include "game/save/preferences.hpp"
#include "game/save/settings_file.hpp"
#include "game/startup_work.hpp"

int main(int argc, char** argv) {
    const eng::AppInfo& info = zelmor::app_info();
    std::vector<std::string> args(argv + 1, argv + argc);
    eng::ParseResult parsed = eng::parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", info.name.c_str(), parsed.error.c_str(), eng::usage_text(info).c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(eng::usage_text(info).c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s %s\n", info.name.c_str(), info.version.c_str());
        return 0;
    }
    // Before anything reads them: one line for a folder without the game's files, not one a file.
    zelmor::report_game_files();
    // The desktop matches the window to its menu entry (dist/org.zelmor.Zelmor.desktop) by this
    // name: Wayland's app id, X11's window class.
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.zelmor.Zelmor", 0);
    setenv("SDL_VIDEO_X11_WMCLASS", "org.zelmor.Zelmor", 0);
    eng::Options options = parsed.options;
    // A verification keeps to a directory of its own (the engine makes it): the player's files
    // are neither read nor written.
    const bool verifying = !options.verify.empty();
    if (options.user_data.empty() && !verifying) options.user_data = eng::default_user_data_dir(info);
    // A frame never waits for the disk; what is still to be written is when main returns.
    const zelmor::BackgroundSettingsWrites settings_writes;
    // The window comes back as the player left it.
    std::optional<zelmor::Preferences> preferences;
    if (!verifying) {
        preferences.emplace(options.user_data);
        preferences->apply_window(options);
        options.remembered_scale = preferences->render_scale();
    }
    // What needs no window is made on a thread of its own while the window opens. A verification
    // plays no sound: it is given none to make, and its game plays silence (nothing of a run's
    // state hangs on a sound).
    std::future<zelmor::StartupWork> ahead;
    eng::App app(options, info, eng::App::Display::AUTO, [&ahead, verifying] {
        if (!verifying) ahead = zelmor::begin_startup_work();
    });
    if (!app.error().empty()) {
        std::fprintf(stderr, "%s: %s\n", info.name.c_str(), app.error().c_str());
        return 1;
    }
    // Done long before the window (a few hundredths of a second against a tenth).
    if (verifying) app.tree().set_root(std::make_unique<zelmor::Game>(app, zelmor::StartupWork{}));
    else
        app.tree().set_root(ahead.valid() ? std::make_unique<zelmor::Game>(app, ahead.get())
                                          : std::make_unique<zelmor::Game>(app));
    if (preferences) preferences->keep_render_scale(app);
    const eng::App::WindowState opened = app.window_state();
    const int code = app.run();
    if (preferences) preferences->keep_window(app, opened);
    return code;
}
