// What the two server probes (tools/recovercheck, tools/testercheck) share: a headless app with
// board clients on one probe board, pointed at the URL of the command line (or the build's
// addresses), and a way to wait for an operation to end.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/app.hpp"
#include "engine/task.hpp"
#include "game/board/leaderboard.hpp"

namespace zelmor {

class BoardProbe {
public:
    // argv[1], when given, is the board server's base URL.
    BoardProbe(int argc, char** argv, std::string board);

    // A new client without a name on the probe board.
    Leaderboard* client();

    // Runs the operation to its end, frames turning meanwhile (at most a minute).
    template <class T> T finish(eng::Co<T> work) {
        std::optional<T> out;
        app_->tree().start(
            [](eng::Co<T> w, std::optional<T>* o) -> eng::Task { *o = co_await w; }(std::move(work), &out));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!out && std::chrono::steady_clock::now() < deadline) {
            app_->step_frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return out.value_or(T{});
    }

    static const char* yes_no(bool b) { return b ? "true" : "false"; }

private:
    std::unique_ptr<eng::App> app_;
    std::array<std::string, 2> hosts_;
    std::string board_;
};

} // namespace zelmor
