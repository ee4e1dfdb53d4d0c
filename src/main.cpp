// ZELMOR: parses the command line, opens the app and runs the frame loop.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "game/game.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    eng::ParseResult parsed = eng::parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zelmor: %s\n\n%s", parsed.error.c_str(), eng::usage_text().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(eng::usage_text().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("zelmor %s\n", ZELMOR_VERSION);
        return 0;
    }
    eng::App app(parsed.options);
    if (!app.error().empty()) {
        std::fprintf(stderr, "zelmor: %s\n", app.error().c_str());
        return 1;
    }
    app.tree().set_root(std::make_unique<zelmor::Game>(app));
    return app.run();
}
