// ZELMOR: describes the game to the engine, parses the command line, opens the app and runs the
// frame loop.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"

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
    eng::App app(parsed.options, info);
    if (!app.error().empty()) {
        std::fprintf(stderr, "%s: %s\n", info.name.c_str(), app.error().c_str());
        return 1;
    }
    app.tree().set_root(std::make_unique<zelmor::Game>(app));
    return app.run();
}
