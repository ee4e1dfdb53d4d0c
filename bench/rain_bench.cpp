// What rain costs: one whole frame of a run in the rain against one in the dry, drawn by the
// software renderer off screen at 1080 x 1920 and, apart, the game logic alone (nothing drawn).
// Lightning is held back during the measurement: a strike is a short full-screen flash. The road
// is kept empty, so the two frames differ only by the rain.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/app.hpp"
#include "game/app_info.hpp"
#include "game/art/rain_layer.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelmor-bench-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (char* p = mkdtemp(buf.data())) path = p;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Ride {
    Scratch dir;
    std::unique_ptr<eng::App> app;
    zelmor::Game* game = nullptr;

    Ride(bool drawn, bool rain, bool sheen = true) {
        eng::Options o;
        o.headless = !drawn;
        o.fixed_fps = 60;
        o.seed = 7;
        o.user_data = dir.path;
        o.game_args = {"menu"};
        app = std::make_unique<eng::App>(o, zelmor::app_info(),
                                         drawn ? eng::App::Display::OFFSCREEN : eng::App::Display::AUTO);
        game = app->tree().set_root(std::make_unique<zelmor::Game>(*app));
        for (int i = 0; i < 600 && !game->started(); ++i) step();
        game->_start_run();
        game->run().contact.graze_score = 1000000;
        // The same empty road in both: no traffic, whose draws would differ once the rain draws too.
        game->_clear_props();
        game->run().waves.spawn_accumulator = -1e12;
        if (rain) game->events->start(zelmor::RoadEvents::Kind::RAIN);
        game->events->timer = 1e9;
        game->events->clock = 1e9; // nothing else starts meanwhile
        hold_lightning();
        for (int i = 0; i < 120; ++i) step(); // the pool of drops fills up
        if (!sheen)
            for (auto& c : game->events->children())
                if (c->name == "EventArt") c->visible = false;
    }
    void hold_lightning() { game->events->_storm_clock = 1e9; }
    // Held on the first leg, so a long measurement never rides on into another leg (the cobbled
    // square would end the rain).
    void step() {
        game->distance = 100;
        app->step_frame(1.0 / 60);
    }
};

void frames(benchmark::State& state, bool drawn, bool rain, bool sheen = true) {
    Ride ride(drawn, rain, sheen);
    double worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ride.step();
        worst =
            std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["worst_ms"] = worst;
    state.counters["overdraw"] = ride.app->renderer().stats().overdraw();
    state.counters["items"] = double(ride.app->renderer().stats().items);
    if (auto* r = ride.game->events->rain()) {
        state.counters["drops"] = double(r->drops_alive());
        state.counters["sprites"] = double(r->sprites_made());
    }
}

void BM_DryFrameDrawn(benchmark::State& s) { frames(s, true, false); }
void BM_RainFrameDrawn(benchmark::State& s) { frames(s, true, true); }
// The drops and splashes alone, the wet sheen hidden: what the falling rain itself costs.
void BM_RainDropsOnlyDrawn(benchmark::State& s) { frames(s, true, true, false); }
void BM_DryFrameLogic(benchmark::State& s) { frames(s, false, false); }
void BM_RainFrameLogic(benchmark::State& s) { frames(s, false, true); }

BENCHMARK(BM_DryFrameDrawn)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RainFrameDrawn)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RainDropsOnlyDrawn)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DryFrameLogic)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RainFrameLogic)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
