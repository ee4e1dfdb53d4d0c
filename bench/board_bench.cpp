// The world board server under load: claims, submits and top reads per second from 64 concurrent
// keep-alive connections, with p50 and p99 latency, for the SQLite and the Redis store; then the
// rank query (a submit, which answers the rank and the top 5) on a board of 10^6 players in Redis
// (and 10^5 in SQLite, for comparison). Budget: 20 000 top reads and 5 000 submits per second with
// SQLite, p99 under 20 ms; a rank at 10^6 players under 1 ms with Redis.
//   board_bench [--seconds S] [--connections C] [--threads N] [--players N] [--sqlite-players N]
//               [--only sqlite|redis] [--help]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <httplib.h>
#include <latch>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board_options.hpp"
#include "redis_store.hpp"
#include "sqlite_store.hpp"
#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Settings {
    double seconds = 5;
    int connections = 64;
    int players = 1'000'000;
    int sqlite_players = 100'000;
    std::string only;
    int threads = 0; // the server's --threads; 0: its default
};

struct Figures {
    double per_second = 0, p50_ms = 0, p99_ms = 0;
    long errors = 0;
};

void print(const char* store, const char* what, const Figures& f) {
    std::printf("%-7s %-24s %9.0f /s   p50 %6.2f ms   p99 %6.2f ms%s\n", store, what, f.per_second, f.p50_ms, f.p99_ms,
                f.errors ? ("   errors " + std::to_string(f.errors)).c_str() : "");
    std::fflush(stdout);
}

Figures figures(std::vector<std::vector<float>>& per_thread, double seconds, long errors) {
    std::vector<float> all;
    for (auto& v : per_thread) all.insert(all.end(), v.begin(), v.end());
    Figures f;
    f.errors = errors;
    if (all.empty()) return f;
    std::sort(all.begin(), all.end());
    f.per_second = double(all.size()) / seconds;
    f.p50_ms = all[all.size() / 2];
    f.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

// `connections` clients, each on its own keep-alive connection, call `one(thread, i)` as fast as
// they can for the given time; one() returns false on a failed request.
template <class Fn> Figures hammer(int port, const Settings& s, Fn one) {
    std::vector<std::vector<float>> latencies(size_t(s.connections));
    std::atomic<long> errors{0};
    std::atomic<bool> stop{false};
    std::latch ready(s.connections + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < s.connections; ++t)
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true); // as libcurl, the game's client, does
            client.set_read_timeout(10);
            client.Get("/health");
            ready.arrive_and_wait();
            for (long i = 0; !stop; ++i) {
                auto t0 = Clock::now();
                bool ok = one(client, t, i);
                latencies[size_t(t)].push_back(std::chrono::duration<float, std::milli>(Clock::now() - t0).count());
                if (!ok) ++errors;
            }
        });
    ready.arrive_and_wait();
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
    stop = true;
    for (auto& t : threads) t.join();
    return figures(latencies, std::chrono::duration<double>(Clock::now() - start).count(), errors);
}

// A valid name (3 to 8 of A-Z, 0-9) unique for every (thread, i).
std::string name_of(int thread, long i) {
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s = "Q";
    long v = long(thread) * 10'000'000L + i;
    for (int d = 0; d < 6; ++d, v /= 36) s += DIGITS[v % 36];
    return s;
}

bool ok_reply(const httplib::Result& r, const char* key) {
    bool ok = r && r->status == 200;
    if (ok) {
        json j = json::parse(r->body, nullptr, false);
        ok = j.is_object() && j.contains(key);
    }
    static std::atomic<int> shown{0};
    if (!ok && shown++ < 3)
        std::printf("        failed: %s\n",
                    r ? (std::to_string(r->status) + " " + r->body).c_str() : httplib::to_string(r.error()).c_str());
    return ok;
}

void http_phases(const char* store, int port, const Settings& s) {
    print(store, "claims", hammer(port, s, [](httplib::Client& c, int t, long i) {
              return ok_reply(
                  c.Post("/name", json{{"name", name_of(t, i)}, {"game", "bench"}}.dump(), "application/json"),
                  "secret");
          }));
    // One player per connection; every submit beats the player's best, so every one is a write.
    std::vector<std::string> secrets(size_t(s.connections));
    {
        httplib::Client c("127.0.0.1", port);
        for (int t = 0; t < s.connections; ++t) {
            auto r = c.Post("/name", json{{"name", "S" + std::to_string(100 + t)}, {"game", "bench"}}.dump(),
                            "application/json");
            if (r) secrets[size_t(t)] = json::parse(r->body, nullptr, false).value("secret", "");
        }
    }
    print(store, "submits (each a new best)", hammer(port, s, [&](httplib::Client& c, int t, long i) {
              json body{{"game", "bench"},
                        {"name", "S" + std::to_string(100 + t)},
                        {"secret", secrets[size_t(t)]},
                        {"score", 1000 + i}};
              return ok_reply(c.Post("/score?limit=5", body.dump(), "application/json"), "ok");
          }));
    print(store, "top reads (20 rows)", hammer(port, s, [](httplib::Client& c, int, long) {
              return ok_reply(c.Get("/top?game=bench&limit=20"), "top");
          }));
}

// Fills `game` with `players` holders, each with a random best, straight through the store.
std::vector<board::SecretHash> fill(board::BoardStore& store, const std::string& game, int players) {
    std::vector<board::SecretHash> hashes(static_cast<size_t>(players));
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    auto t0 = Clock::now();
    for (int t = 0; t < 64; ++t)
        threads.emplace_back([&, t] {
            std::mt19937_64 rng(uint64_t(t) + 1);
            for (int i; (i = next++) < players;) {
                std::string name = name_of(0, i);
                board::SecretHash h = board::hash_secret("bench-" + std::to_string(i));
                hashes[size_t(i)] = h;
                store.claim({.game = game, .name = name, .tester = false, .presented = nullptr, .fresh = h});
                store.submit(
                    {.game = game, .name = name, .secret = h, .score = int64_t(rng() % 1'000'000'000), .limit = 1});
            }
        });
    for (auto& t : threads) t.join();
    std::printf("        (filled %d players in %.1f s)\n", players,
                std::chrono::duration<double>(Clock::now() - t0).count());
    return hashes;
}

// The rank query one at a time through the store (no HTTP): random players submitting a run
// below their best, which answers their rank and the top 5.
void rank_phase(const char* store_name, board::BoardStore& store, const std::string& game,
                const std::vector<board::SecretHash>& hashes) {
    std::mt19937_64 rng(7);
    std::vector<std::vector<float>> lat(1);
    int n = 5000;
    auto t0 = Clock::now();
    for (int k = 0; k < n; ++k) {
        int i = int(rng() % hashes.size());
        std::string name = name_of(0, i);
        auto a = Clock::now();
        auto out = store.submit({.game = game, .name = name, .secret = hashes[size_t(i)], .score = 0, .limit = 5});
        lat[0].push_back(std::chrono::duration<float, std::milli>(Clock::now() - a).count());
        if (!out.accepted) std::printf("rank query refused for %s\n", name.c_str());
    }
    char what[64];
    std::snprintf(what, sizeof what, "rank at %zu (store)", hashes.size());
    print(store_name, what, figures(lat, std::chrono::duration<double>(Clock::now() - t0).count(), 0));
}

// The same over HTTP from all connections at once.
void rank_http_phase(const char* store_name, int port, const std::string& game,
                     const std::vector<board::SecretHash>& hashes, const Settings& s) {
    char what[64];
    std::snprintf(what, sizeof what, "rank at %zu (HTTP)", hashes.size());
    // The secrets of the filled players are "bench-<i>".
    print(
        store_name, what, hammer(port, s, [&](httplib::Client& c, int t, long i) {
            int p = int((uint64_t(t) * 7919 + uint64_t(i) * 104729) % hashes.size());
            json body{{"game", game}, {"name", name_of(0, p)}, {"secret", "bench-" + std::to_string(p)}, {"score", 0}};
            return ok_reply(c.Post("/score?limit=5", body.dump(), "application/json"), "rank");
        }));
}

// $ZELMOR_BOARD_BIN (another build of the server, such as a baseline run side by side), else this
// build's.
std::string server_program() {
    const char* other = std::getenv("ZELMOR_BOARD_BIN");
    return other && *other ? other : ZELMOR_BOARD_BIN;
}

void run_store(bool redis, const Settings& s) {
    const char* name = redis ? "redis" : "sqlite";
    test::TempDir dir;
    std::unique_ptr<test::RedisProcess> redis_server;
    std::vector<std::string> args;
    if (redis) {
        redis_server = std::make_unique<test::RedisProcess>(dir.path());
        args = {"--store", redis_server->url()};
    } else {
        args = {"--db", dir.file("board.sqlite")};
    }
    args.insert(args.end(), {"--port", "0", "--rate-limit", "0", "--trust-scores"});
    if (s.threads > 0) args.insert(args.end(), {"--threads", std::to_string(s.threads)});
    {
        test::BoardProcess board(server_program(), args, dir.file("board.log"));
        if (board.port() <= 0) {
            std::printf("%s: zelmor-board did not start\n", name);
            return;
        }
        http_phases(name, board.port(), s);
        board.process().stop(SIGTERM);
    }
    int players = redis ? s.players : s.sqlite_players;
    if (players <= 0) return;
    std::vector<board::SecretHash> hashes;
    {
        std::unique_ptr<board::BoardStore> store;
        if (redis) store = std::make_unique<board::RedisStore>(*board::parse_redis_url(redis_server->url()), 64);
        else store = std::make_unique<board::SqliteStore>(dir.file("board.sqlite"), 64);
        hashes = fill(*store, "big", players);
        rank_phase(name, *store, "big", hashes);
    }
    test::BoardProcess board(server_program(), args, dir.file("board.log"));
    if (board.port() > 0) rank_http_phase(name, board.port(), "big", hashes, s);
    board.process().stop(SIGTERM);
}

constexpr const char* USAGE =
    "usage: board_bench [--seconds S] [--connections C] [--threads N] [--players N] [--sqlite-players N]\n"
    "                   [--only sqlite|redis] [--help]\n"
    "  --seconds S         length of each phase (default 5)\n"
    "  --connections C     concurrent keep-alive clients (default 64)\n"
    "  --threads N         the server's --threads (default: its own)\n"
    "  --players N         players on the big board in Redis (default 1000000; 0 skips the rank phases)\n"
    "  --sqlite-players N  the same in SQLite (default 100000)\n"
    "  --only STORE        run only sqlite or only redis\n";

// The command line, or an error: a mistyped option must not start a run of minutes.
std::optional<Settings> parse(int argc, char** argv, std::string& error) {
    Settings s;
    auto number = [&](const std::string& k, const std::string& v, double lo) {
        char* end = nullptr;
        double d = std::strtod(v.c_str(), &end);
        char least[32];
        std::snprintf(least, sizeof least, "%g", lo);
        if (v.empty() || *end || !(d >= lo) || d > 1e9)
            error = k + " wants a number of at least " + least + ", not \"" + v + "\"";
        return d;
    };
    for (int i = 1; i < argc && error.empty(); ++i) {
        std::string k = argv[i];
        if (k == "--help" || k == "-h") return std::nullopt;
        if (i + 1 >= argc) {
            error = k.starts_with("--") ? k + " needs a value" : "unknown argument \"" + k + "\"";
            break;
        }
        std::string v = argv[++i];
        if (k == "--seconds") s.seconds = number(k, v, 0.1);
        else if (k == "--connections") s.connections = int(number(k, v, 1));
        else if (k == "--threads") s.threads = int(number(k, v, 1));
        else if (k == "--players") s.players = int(number(k, v, 0));
        else if (k == "--sqlite-players") s.sqlite_players = int(number(k, v, 0));
        else if (k == "--only" && (v == "sqlite" || v == "redis")) s.only = v;
        else if (k == "--only") error = "--only wants sqlite or redis, not \"" + v + "\"";
        else error = "unknown option \"" + k + "\"";
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = parse(argc, argv, error);
    if (!error.empty()) {
        std::fprintf(stderr, "board_bench: %s\n%s", error.c_str(), USAGE);
        return 2;
    }
    if (!parsed) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    const Settings& s = *parsed;
    std::printf("zelmor-board, %d connections, %.0f s a phase, %u cores\n", s.connections, s.seconds,
                std::thread::hardware_concurrency());
    if (s.only != "redis") run_store(false, s);
    if (s.only != "sqlite") {
        if (test::find_program("redis-server").empty()) std::printf("redis: redis-server is not installed\n");
        else run_store(true, s);
    }
    return 0;
}
