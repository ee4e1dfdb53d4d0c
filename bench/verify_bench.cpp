// Ranked runs: how fast the verifier (`zelmor --verify`, a process of its own, as the board runs
// it) replays a run on one core, start-up included. The runs are real ones recorded alone on a
// seed: a hand that reads the road as the autopilot does, through the game's input (swipes and
// taps), asked to ride 1, 5 or 20 minutes and then let go. It does not last that long yet (it
// goes down within a minute or two, as the autopilot does): `game_minutes` says what each run
// holds, and the time a verification takes grows with it from the program's start-up.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/app.hpp"
#include "engine/atomic_file.hpp"
#include "engine/log.hpp"
#include "engine/replay.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"

namespace {

using zelmor::Game;

const std::string GAME = std::string(ZELMOR_BUILD_DIR) + "/zelmor";
const std::string DIR = "/tmp/zelmor-verify-bench";

void tap(eng::App& app, eng::Vec2 at, eng::Vec2 to) {
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::PRESS;
    e.position = at;
    app.inject(e);
    e.type = eng::InputEvent::Type::RELEASE;
    e.position = to;
    app.inject(e);
}

// The autopilot's reading of the road, acted on with the player's gestures.
void hand(eng::App& app, Game& g) {
    const Game::Threat own = g._pilot_threat(g.lane);
    if (own.jump && own.gap < 460) return tap(app, {540, 1200}, {540, 1200});
    if (own.gap >= 460) return;
    double best = own.gap;
    int best_lane = g.lane;
    for (int l : {g.lane - 1, g.lane + 1}) {
        if (l < 0 || l >= g.geometry().lane_count) continue;
        if (const double gap = g._pilot_threat(l).gap; gap > best) {
            best = gap;
            best_lane = l;
        }
    }
    if (best_lane != g.lane) tap(app, {540, 1200}, {best_lane > g.lane ? 820.0 : 260.0, 1210});
}

// A recording of a run of about `minutes` of game time (its file), made once.
std::string run_of(int minutes) {
    static std::map<int, std::string> made;
    if (auto it = made.find(minutes); it != made.end()) return it->second;
    const std::string data = DIR + "/data-" + std::to_string(minutes),
                      path = DIR + "/run-" + std::to_string(minutes) + ".zrp";
    std::filesystem::create_directories(data);
    eng::write_file_atomic(data + "/zelmor.cfg", "[progress]\nintroSeen=true\nguideSeen=true\npotholeTaught=true\n");
    eng::Options o;
    o.headless = true;
    o.user_data = data;
    eng::App app(o, zelmor::app_info());
    Game* g = app.tree().set_root(std::make_unique<Game>(app));
    for (int i = 0; i < 600 && !(g->started() && g->state == Game::State::MENU); ++i) app.step_frame(1.0 / 60);
    g->play_next_run_on(1000 + uint64_t(minutes), path);
    tap(app, {540, 1200}, {540, 1200});
    const long until = long(minutes) * 60 * 60;
    for (long f = 0; g->state != Game::State::OVER && f < until + 60 * 600; ++f) {
        if (f < until && f % 5 == 0) hand(app, *g);
        app.step_frame(1.0 / 60);
    }
    made[minutes] = path;
    return path;
}

// One verification, as the board runs it; false unless it verified.
bool verify(const std::string& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(GAME.c_str(), GAME.c_str(), "--verify", file.c_str(), (char*)nullptr);
        ::_exit(126);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Verify(benchmark::State& state) {
    eng::set_log_quiet(true);
    const std::string file = run_of(int(state.range(0)));
    eng::set_log_quiet(false);
    eng::ReplayReader reader;
    double seconds = 0;
    if (reader.load(file)) {
        eng::ReplayReader::Record r;
        while (reader.next(r))
            if (r.kind == eng::ReplayReader::Record::Kind::FRAMES) seconds += double(r.count) * r.delta;
    }
    for (auto _ : state)
        if (!verify(file)) state.SkipWithError("the run did not verify");
    state.counters["game_minutes"] = seconds / 60;
    state.counters["verifications_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Verify)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

BENCHMARK_MAIN();
