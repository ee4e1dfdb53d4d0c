// World board probe for ranked runs: plays a short run headless through the game's own client on
// the public board, as a player would (a ticket before the run, the run in real time, the score
// sent with its recording), and says whether the board ranked it with its replayed score.
//   verifycheck [BASE_URL [BOARD]]   (default: the game's primary address, the public board)
// Its run stays on that board under a name of its own (VC and six digits): on a live board, name a
// probe board the server also ranks (--ranked-game).
// Prints "verified rank=N score=S" and exits 0, or "not verified: why" and exits 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/app.hpp"
#include "engine/atomic_file.hpp"
#include "engine/log.hpp"
#include "game/app_info.hpp"
#include "game/board/leaderboard.hpp"
#include "game/game.hpp"

using zelmor::Game;
using zelmor::Leaderboard;

namespace {

int not_verified(const std::string& why) {
    std::printf("not verified: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string url = argc > 1 && argv[1][0] ? argv[1] : Leaderboard::default_hosts()[0];
    // The game's own lines (frame counters, board lines) would bury the verdict.
    eng::set_log_quiet(true);
    std::string dir = (std::filesystem::temp_directory_path() / "zelmor-verifycheck-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return not_verified("no scratch directory");
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};
    // A player who has seen the film and the guide: the menu at once, with no switch at all.
    eng::write_file_atomic(dir + "/zelmor.cfg", "[progress]\nintroSeen=true\nguideSeen=true\n");
    ::setenv("ZELMOR_BOARD_URL", url.c_str(), 1);
    eng::Options options;
    options.headless = true;
    options.user_data = dir;
    eng::App app(options, zelmor::app_info());
    if (!app.error().empty()) return not_verified(app.error());
    Game* game = app.tree().set_root(std::make_unique<Game>(app));
    using clock = std::chrono::steady_clock;
    // Frames in real time: the board holds a run's game time to the clock.
    auto began = clock::now();
    long frames = 0;
    auto step = [&] {
        app.step_frame(1.0 / 60);
        ++frames;
        std::this_thread::sleep_until(began + std::chrono::microseconds(frames * 1000000 / 60));
    };
    auto step_until = [&](auto done, double seconds) {
        for (long i = 0; i < long(seconds * 60) && !done(); ++i) step();
        return done();
    };
    if (!step_until([&] { return game->started() && game->state == Game::State::MENU; }, 30))
        return not_verified("the game did not come to its menu");
    Leaderboard& board = *game->board;
    board.game_key = argc > 2 && argv[2][0] ? argv[2] : Leaderboard::GAME;
    board.ranked_key = board.game_key;
    board.hosts = {url, ""};
    if (!step_until([&] { return !board._busy; }, 20)) return not_verified("the board does not answer");
    std::mt19937 pick(std::random_device{}());
    const std::string name = "VC" + std::to_string(100000 + pick() % 900000);
    board.claim(name, true);
    if (!step_until([&] { return !board._busy; }, 20) || !board.has_name())
        return not_verified("the board gave no name (" + board.last_error + ")");
    if (!step_until([&] { return board.ticket_fresh(); }, 8))
        return not_verified("the board gave no ticket for a run (does it rank this board? --trust-scores ranks none)");
    auto tap = [&](double y) {
        eng::InputEvent e;
        e.type = eng::InputEvent::Type::PRESS;
        e.position = {540, y};
        app.inject(e);
        e.type = eng::InputEvent::Type::RELEASE;
        app.inject(e);
    };
    int rank = 0;
    board.score_result.connect([&](int r, const std::vector<zelmor::BoardRow>&) { rank = r; });
    tap(1200);
    if (!game->ranked_run_recording()) return not_verified("the run did not start on the board's ticket");
    // The hand taps once (a wheelie) and leaves the rest to the traffic.
    for (long f = 0; f < 60 * 120 && game->state != Game::State::OVER; ++f) {
        if (f == 40) tap(1200);
        step();
    }
    if (game->state != Game::State::OVER) return not_verified("the run did not end within two minutes");
    const int score = game->current_score();
    if (score <= 0) return not_verified("the run scored nothing");
    if (!step_until([&] { return rank > 0 || !board.last_refusal.empty(); }, 60))
        return not_verified("the board did not answer the score");
    if (rank <= 0) return not_verified("refused: " + board.last_refusal);
    std::printf("verified rank=%d score=%d\n", rank, score);
    return 0;
}
