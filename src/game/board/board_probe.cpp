/*
 * Builds a headless app whose root node holds every client made here, all given the same hosts and
 * board key.
 */
#include "game/board/board_probe.hpp"

#include "game/app_info.hpp"

namespace zelmor {

BoardProbe::BoardProbe(int argc, char** argv, std::string board)
    : hosts_(Leaderboard::default_hosts()), board_(std::move(board)) {
    // A given URL fills both slots; an empty argument keeps the defaults.
    if (argc > 1 && argv[1][0]) hosts_ = {argv[1], argv[1]};
    eng::Options o;
    o.headless = true;
    app_ = std::make_unique<eng::App>(o, app_info());
    app_->tree().set_root(std::make_unique<eng::Node>("probe"));
}

Leaderboard* BoardProbe::client() {
    auto* b = app_->tree().root()->make_child<Leaderboard>(app_->http());
    b->hosts = hosts_;
    b->game_key = board_;
    return b;
}

} // namespace zelmor
