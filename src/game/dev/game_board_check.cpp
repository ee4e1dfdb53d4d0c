// The board's developer switches: "boardtest" walks a claim, two submits and a read against the
// server and prints what came back (never the secret); "boardui" opens the world board alone.
#include "engine/log.hpp"
#include "engine/scene_tree.hpp"
#include "game/board/leaderboard.hpp"
#include "game/game.hpp"

namespace zelmor {

void Game::_dev_board_switches() {
    if (!board) return;
    if (has_switch("boardtest")) {
        app_.tree().start(_board_check());
    } else if (has_switch("boardui")) {
        _show_menu(false);
        board->game_key = std::string(Leaderboard::GAME) + "-test";
        // The start-up's own read may still be out; the forced read waits for it.
        app_.tree().start([](Game* game) -> eng::Task {
            auto idle = game->app().tree().until([game] { return !game->board->_busy; });
            co_await idle; // named, as every co_await on the board's work (see leaderboard.cpp)
            game->_show_world_board(true);
        }(this));
    }
}

eng::Task Game::_board_check() {
    Leaderboard& b = *board;
    auto idle = app_.tree().until([&b] { return !b._busy; });
    co_await idle; // named, as every co_await on the board's work (see leaderboard.cpp)
    b.game_key = std::string(Leaderboard::GAME) + "-test";
    b.player_name.clear();
    b.secret.clear();
    eng::log_line("BOARD claim...");
    auto claim = b.claiming("ZELTEST", false);
    co_await claim;
    eng::log_line("BOARD nome=%s", b.player_name.c_str());
    if (b.has_name()) {
        auto first = b.submitting(4242);
        co_await first;
        eng::log_line("BOARD rank=%d righe=%d", b.last_rank, int(b.rows.size()));
        auto lower = b.submitting(999);
        co_await lower;
        eng::log_line("BOARD dopo un punteggio piu basso: rank=%d", b.last_rank);
    }
    auto read = b.fetching_top(10, true);
    co_await read;
    for (const BoardRow& row : b.rows) eng::log_line("  %s %lld", row.name.c_str(), static_cast<long long>(row.score));
    app_.tree().quit();
}

} // namespace zelmor
