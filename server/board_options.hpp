// The command line of zelmor-board: where it listens, which store it opens, how hard it works.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// A Redis server named by redis://HOST:PORT[/DB].
struct RedisAddress {
    std::string host;
    int port = 6379;
    int db = 0;
};

struct BoardOptions {
    std::string listen = "127.0.0.1";
    int port = 7779;
    std::string db;                    // the SQLite file; empty: default_db_path()
    std::optional<RedisAddress> redis; // set by --store: the Redis store instead of SQLite
    std::string store_url;             // --store as given, for messages
    int threads = 0;                   // 0: one per core
    int rate_limit = 60;               // requests per minute per address on /name and /score; 0: off
    std::string web;                   // --web: the game's browser build to serve; empty: the installed one
    bool no_web = false;               // --no-web: the API alone
    bool help = false, version = false;
};

struct BoardOptionsResult {
    BoardOptions options;
    std::string error; // non-empty: one line saying what is wrong
};

BoardOptionsResult parse_board_options(const std::vector<std::string>& args);
std::string board_usage();
// $XDG_DATA_HOME/zelmor-board/board.sqlite, else ~/.local/share/zelmor-board/board.sqlite.
std::string default_db_path();
std::optional<RedisAddress> parse_redis_url(std::string_view url);

} // namespace board
