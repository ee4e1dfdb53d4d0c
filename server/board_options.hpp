// The command line of zelmor-board: where it listens, which store it opens, how hard it works.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verify_options.hpp"

namespace board {

// A Redis server named by redis://[[USER]:PASSWORD@]HOST[:PORT][/DB] (the user and password
// percent-decoded). An empty user with a password is the default user (requirepass); a user with
// one is an ACL user.
struct RedisAddress {
    std::string host;
    int port = 6379;
    int db = 0;
    std::string user, password; // the password is a secret: never printed, see masked_redis_url()
};

struct BoardOptions {
    std::string listen = "127.0.0.1";
    int port = 7779;
    std::string db;                    // the SQLite file; empty: default_db_path()
    std::optional<RedisAddress> redis; // set by --store: the Redis store instead of SQLite
    std::string store_url;             // --store with its password masked, for messages
    std::string redis_password_file;   // --redis-password-file: the password's first line
    int threads = 0;                   // 0: one per core
    int rate_limit = 60;               // requests per minute per address on /name and /score; 0: off
    VerifyOptions verify;              // ranked runs (verify_options.hpp)
    std::string web;                   // --web: the game's browser build to serve; empty: the installed one
    bool no_web = false;               // --no-web: the API alone
    // --remove NAME --game KEY: the operator's command, run on the store and done (no server).
    std::string remove, remove_game;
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
// The URL as it may be shown: a password in it becomes "***".
std::string masked_redis_url(std::string_view url);
// The Redis to open (options.redis must be set), with its password: the URL's, else the first line
// of --redis-password-file, else the environment variable below, else none. Throws
// std::runtime_error naming the file when it cannot be read.
constexpr const char* REDIS_PASSWORD_VARIABLE = "ZELMOR_REDIS_PASSWORD";
RedisAddress redis_address_with_password(const BoardOptions& options);

} // namespace board
