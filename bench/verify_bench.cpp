// Ranked runs: how fast the verifier (`zelmor --verify`, a process of its own, as the board runs
// it) replays a run on one core, start-up included. The runs are real ones recorded alone on a
// seed: a hand that reads the road as the autopilot does, through the game's input (swipes and
// taps), rides 1, 5 or 20 minutes and then looks for a crash, so that the run ends soon after in
// a game over (`game_minutes` says what each run holds: a little more than asked, where a police
// chase at the mark had the hand ride on). Where the autopilot's reading would go down before,
// other presses are searched for (see record_run): making the 20-minute run takes minutes, so
// ZELMOR_VERIFY_BENCH_RUNS keeps the runs for the next bench, e.g. another build's programs
// (ZELMOR_GAME_BIN) side by side.
//
// Then the same across every core (a thread per core, each running verifiers one after another),
// and a board's submit latency while it verifies: a burst of scores, each with its run, sent at
// once to zelmor-board on SQLite and on Redis (a private redis-server, the runs replayed by a
// --verify-worker), its median and 99th percentile.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/app.hpp"
#include "engine/atomic_file.hpp"
#include "engine/log.hpp"
#include "engine/packed_bytes.hpp"
#include "engine/replay.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"
#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using zelmor::Game;

// Another build's programs, for a side-by-side run: ZELMOR_GAME_BIN, ZELMOR_BOARD_BIN.
std::string program(const char* variable, const std::string& built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}
const std::string GAME = program("ZELMOR_GAME_BIN", std::string(ZELMOR_BUILD_DIR) + "/zelmor");
const std::string BOARD = program("ZELMOR_BOARD_BIN", ZELMOR_BOARD_BIN);
// The runs and their rides' settings, in a directory of this process's own; or in
// ZELMOR_VERIFY_BENCH_RUNS, where runs made by an earlier bench are played again (the 20-minute
// one takes minutes to make), for side-by-side runs of two builds' programs.
const std::string DIR = [] {
    if (const char* kept = std::getenv("ZELMOR_VERIFY_BENCH_RUNS"); kept && *kept) {
        std::filesystem::create_directories(kept);
        return std::string(kept);
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelmor-verify-bench-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp/zelmor-verify-bench");
}();

void tap(eng::App& app, eng::Vec2 at, eng::Vec2 to) {
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::PRESS;
    e.position = at;
    app.inject(e);
    e.type = eng::InputEvent::Type::RELEASE;
    e.position = to;
    app.inject(e);
}

// What the hand does at one of its looks at the road: the player's gestures.
enum class Move { NONE, LEFT, RIGHT, WHEELIE };
constexpr Move MOVES[] = {Move::NONE, Move::LEFT, Move::RIGHT, Move::WHEELIE};
constexpr long LOOK_EVERY = 5; // frames between the hand's looks

void act(eng::App& app, Move m) {
    switch (m) {
    case Move::NONE: break;
    case Move::LEFT: tap(app, {540, 1200}, {260, 1210}); break;
    case Move::RIGHT: tap(app, {540, 1200}, {820, 1210}); break;
    case Move::WHEELIE: tap(app, {540, 1200}, {540, 1200}); break;
    }
}

// The autopilot's reading of the road.
Move read_road(const Game& g) {
    const Game::Threat own = g._pilot_threat(g.lane);
    if (own.jump && own.gap < 460) return Move::WHEELIE;
    if (own.gap >= 460) return Move::NONE;
    double best = own.gap;
    int best_lane = g.lane;
    for (int l : {g.lane - 1, g.lane + 1}) {
        if (l < 0 || l >= g.geometry().lane_count) continue;
        if (const double gap = g._pilot_threat(l).gap; gap > best) {
            best = gap;
            best_lane = l;
        }
    }
    return best_lane == g.lane ? Move::NONE : best_lane > g.lane ? Move::RIGHT : Move::LEFT;
}

// After the mark: into the nearest obstacle that no wheelie clears, so that the run ends soon.
Move seek_crash(const Game& g) {
    int target = g.lane;
    double nearest = 1e9;
    for (int l : {g.lane, g.lane - 1, g.lane + 1}) {
        if (l < 0 || l >= g.geometry().lane_count) continue;
        if (const Game::Threat t = g._pilot_threat(l); !t.jump && t.gap < nearest) {
            nearest = t.gap;
            target = l;
        }
    }
    // Nothing in reach (an empty lane at the side of the road stays empty): to the middle.
    if (nearest >= Game::Threat{}.gap) target = g.geometry().lane_count / 2;
    return target == g.lane ? Move::NONE : target > g.lane ? Move::RIGHT : Move::LEFT;
}

struct Ride {
    long over_frame = -1; // the frame of the run the game was over at; -1: still riding at the end
    int64_t score = 0;
};

// One ride on `seed`, recorded into `path` (a ride recorded or not is not the same ride: the
// recording keeps frame times and positions in whole units, and the game then takes them so): the
// hand reads the road every LOOK_EVERY frames until frame `hand_until`, except where `chosen` says
// what it does at a look, and then looks for a crash; the ride stops at the game over or at frame
// `last`.
Ride ride(uint64_t seed, const std::string& path, long hand_until, long last, const std::map<long, Move>& chosen) {
    static std::atomic<int> rides{0};
    const std::string data = DIR + "/data-" + std::to_string(::getpid()) + "-" + std::to_string(rides++);
    std::filesystem::create_directories(data);
    eng::write_file_atomic(data + "/zelmor.cfg", "[progress]\nintroSeen=true\nguideSeen=true\npotholeTaught=true\n");
    Ride out;
    {
        eng::Options o;
        o.headless = true;
        o.user_data = data;
        eng::App app(o, zelmor::app_info());
        Game* g = app.tree().set_root(std::make_unique<Game>(app));
        for (int i = 0; i < 600 && !(g->started() && g->state == Game::State::MENU); ++i) app.step_frame(1.0 / 60);
        g->play_next_run_on(seed, path);
        tap(app, {540, 1200}, {540, 1200});
        long f = 0;
        for (; g->state != Game::State::OVER && f < last; ++f) {
            if (f % LOOK_EVERY == 0) {
                const auto it = chosen.find(f);
                act(app, f >= hand_until ? seek_crash(*g) : it != chosen.end() ? it->second : read_road(*g));
            }
            app.step_frame(1.0 / 60);
        }
        out.over_frame = g->state == Game::State::OVER ? f : -1;
        out.score = g->current_score();
    }
    std::filesystem::remove_all(data);
    return out;
}

// The hand's part in a ride: see ride.
struct Hand {
    long hand_until = 0, last = 0;
    std::map<long, Move> chosen;
};

// The first of `hands` (in order) whose ride on `seed` rides on to its last frame, or with
// `to_an_end`, comes to its game over before with a score; or none. They ride side by side, a process each (a
// game is alone in its process, as the game is), at most RIDES_AT_ONCE at a time.
constexpr size_t RIDES_AT_ONCE = 6;
std::optional<size_t> first_ride(uint64_t seed, const std::string& probe, const std::vector<Hand>& hands,
                                 bool to_an_end) {
    for (size_t from = 0; from < hands.size(); from += RIDES_AT_ONCE) {
        const size_t to = std::min(hands.size(), from + RIDES_AT_ONCE);
        std::vector<pid_t> children;
        for (size_t i = from; i < to; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const std::string file = probe + "-" + std::to_string(i);
                const Ride r = ride(seed, file, hands[i].hand_until, hands[i].last, hands[i].chosen);
                std::filesystem::remove(file);
                // A run that ends soon ends in a crash: an arrest (the chase's drain) scores nothing.
                const bool wanted = to_an_end ? r.over_frame >= 0 && r.score > 0 : r.over_frame < 0;
                ::_exit(wanted ? 0 : 1);
            }
            children.push_back(pid);
        }
        std::optional<size_t> found;
        for (size_t i = from; i < to; ++i) {
            int status = 0;
            const bool ok = children[i - from] > 0 && ::waitpid(children[i - from], &status, 0) > 0 &&
                            WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (ok && !found) found = i;
        }
        if (found) return found;
    }
    return std::nullopt;
}

// A run that lasts `minutes` of game time and then ends soon, recorded into `path`, on `seed` or
// another where that cannot last so long; its score. The autopilot's reading alone goes down within a minute or two, so
// where it would, another press at one of its last looks is searched for (the game is the same from the same seed and
// presses, so every ride is played from the start): the first that rides on for a few seconds more is kept, a look
// further back tried when none does. At the mark the hand lets go and looks for a crash; a police chase holds no
// obstacles, though, and drains the score for minutes, so the hand lets go a little later where the run would not end
// within LET_GO_WITHIN of it.
int64_t record_run(int minutes, uint64_t seed, const std::string& path) {
    const long mark = long(minutes) * 60 * 60;
    constexpr long BEYOND = 5 * 60, BACK = 6 * 60, LET_GO_WITHIN = 20 * 60, LATER = 5 * 60, LATEST = 90 * 60;
    const long ride_to = mark > 0 ? mark + LATEST : 0; // the hand rides on so far, should it have to
    // The looks tried, as frames before the game over: every half second first, then the rest.
    std::vector<long> backs;
    for (long b = 30; b <= BACK; b += 30) backs.push_back(b);
    for (long b = LOOK_EVERY; b <= BACK; b += LOOK_EVERY)
        if (b % 30) backs.push_back(b);
    const std::string probe = path + ".probe";
    // The hand's choices on `seed`, and how far they take it (-1: all the way).
    auto search = [&](uint64_t seed) {
        std::map<long, Move> chosen;
        long over = -1;
        while (ride_to > 0 && (over = ride(seed, probe, ride_to, ride_to, chosen).over_frame) >= 0) {
            std::vector<Hand> trials;
            const long until = std::min(ride_to, over + BEYOND);
            for (long back : backs) {
                const long look = (over - back) / LOOK_EVERY * LOOK_EVERY;
                if (look < 0) continue;
                for (Move m : MOVES) {
                    if (auto it = chosen.find(look); it != chosen.end() && it->second == m) continue;
                    Hand trial{until, until, chosen};
                    trial.chosen.erase(trial.chosen.upper_bound(look), trial.chosen.end());
                    trial.chosen[look] = m;
                    trials.push_back(std::move(trial));
                }
            }
            const std::optional<size_t> found = first_ride(seed, probe, trials, false);
            if (!found) break;
            chosen = std::move(trials[*found].chosen);
        }
        return std::pair{chosen, over};
    };
    // Where no press saves a ride on one seed, or the run would not end soon after the mark (a
    // police chase), another seed (a few are tried) may do better.
    auto let_go_soon = [&](uint64_t seed, const std::map<long, Move>& hand) -> std::optional<long> {
        std::vector<Hand> let_go;
        for (long at = mark; at <= ride_to; at += LATER) let_go.push_back({at, at + LET_GO_WITHIN, hand});
        if (const std::optional<size_t> soon = first_ride(seed, probe, let_go, true)) return let_go[*soon].hand_until;
        return std::nullopt;
    };
    std::map<long, Move> chosen;
    long best = 0, at = mark;
    uint64_t best_seed = seed;
    bool all_the_way = false;
    for (uint64_t s = seed; mark > 0 && s < seed + 4 * 1000; s += 1000) {
        auto [hand, over] = search(s);
        const std::optional<long> soon = over < 0 ? let_go_soon(s, hand) : std::nullopt;
        if ((over < 0 && !all_the_way) || soon || (!all_the_way && over > best)) {
            chosen = std::move(hand);
            best_seed = s;
            best = over;
            all_the_way = over < 0;
            at = soon.value_or(mark);
        }
        if (soon) break;
    }
    std::filesystem::remove(probe);
    return ride(best_seed, path, at, at + 60 * 600, chosen).score;
}

// A recording of a run of about `minutes` of game time (its file), made once.
std::string run_of(int minutes) {
    static std::mutex mutex;
    static std::map<int, std::string> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(minutes); it != made.end()) return it->second;
    std::filesystem::create_directories(DIR);
    const std::string path = DIR + "/run-" + std::to_string(minutes) + ".zrp";
    if (std::filesystem::exists(path)) return made[minutes] = path;
    std::fprintf(stderr, "recording a run of %d minutes\n", minutes);
    eng::set_log_quiet(true);
    record_run(minutes, 1000 + uint64_t(minutes), path);
    eng::set_log_quiet(false);
    made[minutes] = path;
    return path;
}

// One verification, as the board runs it; false unless it verified. Its CPU time (user and
// system, in seconds) is added to `cpu`: on a shared machine the steadier measure.
bool verify(const std::string& file, double& cpu) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(GAME.c_str(), GAME.c_str(), "--verify", file.c_str(), (char*)nullptr);
        ::_exit(126);
    }
    int status = 0;
    rusage used{};
    ::wait4(pid, &status, 0, &used);
    cpu += double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Verify(benchmark::State& state) {
    const std::string file = run_of(int(state.range(0)));
    eng::ReplayReader reader;
    double seconds = 0;
    if (reader.load(file)) {
        eng::ReplayReader::Record r;
        while (reader.next(r))
            if (r.kind == eng::ReplayReader::Record::Kind::FRAMES) seconds += double(r.count) * r.delta;
    }
    double cpu = 0;
    for (auto _ : state)
        if (!verify(file, cpu)) state.SkipWithError("the run did not verify");
    state.counters["game_minutes"] = benchmark::Counter(seconds / 60, benchmark::Counter::kAvgThreads);
    state.counters["cpu_ms_each"] =
        benchmark::Counter(1000 * cpu / double(std::max<benchmark::IterationCount>(1, state.iterations())),
                           benchmark::Counter::kAvgThreads);
    state.counters["verifications_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Verify)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// Every core at once: verifications_per_s is the machine's.
BENCHMARK(BM_Verify)
    ->Arg(5)
    ->Threads(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

using nlohmann::json;

json post(int port, const std::string& path, const json& body) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120, 0);
    auto r = c.Post(path, body.dump(), "application/json");
    return r ? json::parse(r->body, nullptr, false) : json();
}

// A burst of `SUBMITS` scores with their runs, sent at once from `CLIENTS` clients; range(0): 0
// SQLite, 1 Redis.
void BM_SubmitUnderLoad(benchmark::State& state) {
    constexpr int SUBMITS = 120, CLIENTS = 24;
    const bool redis = state.range(0) == 1;
    const std::string game = GAME;
    test::TempDir dir;
    std::unique_ptr<test::RedisProcess> redis_server;
    std::unique_ptr<test::ChildProcess> worker;
    // Recording the runs may take minutes on a busy machine: the first tickets must not look slow.
    std::vector<std::string> args = {"--port", "0", "--rate-limit", "0", "--verifier", game, "--ticket-lead", "3600"};
    if (redis) {
        if (test::find_program("redis-server").empty()) return state.SkipWithError("redis-server is not installed");
        redis_server = std::make_unique<test::RedisProcess>(dir.path());
        args.insert(args.end(), {"--store", redis_server->url()});
        worker = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{BOARD, "--verify-worker", "--store", redis_server->url(), "--verifier", game},
            dir.file("worker.log"));
        if (worker->read_line().rfind("verifying runs from", 0) != 0) return state.SkipWithError("no worker");
    } else {
        args.insert(args.end(), {"--db", dir.file("board.sqlite")});
    }
    test::BoardProcess board(BOARD, args, dir.file("board.log"));
    if (board.port() <= 0) return state.SkipWithError("zelmor-board did not start");
    const int port = board.port();
    struct Submit {
        json body;
        double ms = 0;
        bool ok = false;
    };
    std::vector<Submit> submits(SUBMITS);
    // Runs left to the traffic (a few seconds of game time each): a run's game time must have
    // passed on the board's clock since its ticket before its score is taken.
    double longest = 0;
    eng::set_log_quiet(true);
    for (int i = 0; i < SUBMITS; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "P%03d", i);
        const std::string secret = post(port, "/name", {{"name", name}, {"game", "zelmor"}}).value("secret", "");
        const json ticket = post(port, "/run", {{"game", "zelmor"}, {"name", name}, {"secret", secret}});
        const std::string path = dir.file("run-" + std::to_string(i) + ".zrp");
        const int64_t score = record_run(0, ticket.value("seed", uint64_t(0)), path);
        const std::string bytes = test::read_file(path);
        eng::ReplayReader reader;
        double seconds = 0;
        if (reader.load_bytes(bytes))
            for (eng::ReplayReader::Record r; reader.next(r);)
                if (r.kind == eng::ReplayReader::Record::Kind::FRAMES) seconds += double(r.count) * r.delta;
        longest = std::max(longest, seconds);
        submits[size_t(i)].body = {{"game", "zelmor"},
                                   {"name", name},
                                   {"secret", secret},
                                   {"score", score},
                                   {"ticket", ticket.value("ticket", "")},
                                   {"recording", eng::pack_bytes(bytes)}};
    }
    eng::set_log_quiet(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(int(longest * 1000) + 500)); // after the last ticket
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < CLIENTS; ++c)
            clients.emplace_back([&] {
                for (int i; (i = next++) < SUBMITS;) {
                    Submit& s = submits[size_t(i)];
                    const auto began = std::chrono::steady_clock::now();
                    const json reply = post(port, "/score", s.body);
                    s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                    s.ok = reply.value("ok", false);
                    if (!s.ok) std::fprintf(stderr, "%s\n", reply.dump().c_str());
                }
            });
        for (auto& t : clients) t.join();
    }
    std::vector<double> ms;
    int ok = 0;
    for (const Submit& s : submits) {
        ms.push_back(s.ms);
        ok += s.ok;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["ranked"] = ok;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_SubmitUnderLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
