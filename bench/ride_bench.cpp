// One frame step of a run with 40 props on the road: spawning, driving, queueing, contacts and
// collisions, headless. Props taken off the road (collected, smashed) are put back untimed. And a
// game minute of autopilot, headless, against real time.
#include <benchmark/benchmark.h>

#include "engine/app.hpp"
#include "engine/node.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"

namespace {

using zelmor::Game;
using zelmor::Prop;
using K = Prop::Kind;

// A headless game past its start-up with a run started; no intro film.
eng::Options bench_options() {
    eng::Options opts;
    opts.headless = true;
    opts.fixed_fps = 60;
    opts.seed = 3;
    opts.user_data = "/tmp/zelmor-ride-bench";
    opts.game_args = {"menu"};
    return opts;
}

Game* start_run(eng::App& app) {
    Game* g = app.tree().set_root(std::make_unique<Game>(app));
    for (int i = 0; i < 600 && !g->started(); ++i) app.step_frame(1.0 / 60);
    g->_start_run();
    return g;
}

// A run on three lanes with 40 props placed from above the screen down to the rider. `ride_only`
// calls the ride's own steps of a frame (prune, spawn, drive, contacts, collisions)
// instead of the whole frame (which also scrolls the road, mixes the sound and updates the HUD).
void run_frames(benchmark::State& state, bool ride_only) {
    eng::App app(bench_options(), zelmor::app_info());
    Game* g = start_run(app);
    g->_apply_lanes(3, false);
    g->_clear_props();
    // Traffic, ground hazards and pickups spread over the lanes and from above the screen down to
    // the rider; the pickups stay out of the rider's lane so the road keeps its 40.
    const K kinds[] = {K::CAR, K::BUS, K::POTHOLE, K::OIL, K::VAN, K::SCOOTER, K::CAR, K::SUPPLI};
    struct Placed {
        eng::Handle<Prop> prop;
        double y;
    };
    std::vector<Placed> placed(40);
    auto place = [&](int i) {
        const K kind = kinds[i % 8];
        int lane = i % 3;
        if (Prop::is_pickup(kind) && lane == g->lane) lane = (lane + 1) % 3;
        auto p = Prop::make(kind, i, g->lane_width());
        if (!p->is_vehicle()) p->box = {250, 150};
        double y = -1400 + (i / 3) * 260.0;
        placed[i] = {g->_put_on_road(std::move(p), lane, y), y};
    };
    for (int i = 0; i < 40; ++i) place(i);
    const uint64_t lookups_before = eng::handle_lookups();
    for (auto _ : state) {
        g->run().waves.spawn_accumulator = -1e12; // the road holds just these
        g->run().contact.invulnerable = 1e9;      // obstacles pass through: the run goes on
        if (ride_only) {
            const double travelled = g->effective_speed() / 60;
            g->_prune_props();
            g->run().waves.spawn_accumulator += travelled;
            g->_try_spawn();
            g->_drive_props(travelled);
            g->_check_collisions();
        } else {
            app.step_frame(1.0 / 60);
        }
        // Put every prop back where it started, so each frame sees the same road.
        bool missing = false;
        for (auto& pl : placed) {
            if (Prop* p = pl.prop.get()) {
                p->position.y = pl.y; // its one-way flags stay set: no heckle or near miss every frame
            } else {
                missing = true;
            }
        }
        if (missing) {
            state.PauseTiming();
            for (int i = 0; i < 40; ++i)
                if (!placed[i].prop.get()) place(i);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(g->props.size());
    }
    state.counters["props"] = double(g->props.size());
    // Handle lookups per frame step: with BM_HandleLookup's time per lookup, their share of a step.
    state.counters["lookups"] = double(eng::handle_lookups() - lookups_before) / double(state.iterations());
}

// One handle lookup (registry find and the walk up the ancestors) in the same tree: the props of
// a run on the road, each looked up once per pass.
void BM_HandleLookup(benchmark::State& state) {
    eng::App app(bench_options(), zelmor::app_info());
    Game* g = start_run(app);
    g->_clear_props();
    for (int i = 0; i < 40; ++i) g->_put_on_road(Prop::make(K::CAR, i, g->lane_width()), i % 2, -1400 + i * 60.0);
    const std::vector<eng::Handle<Prop>> handles = g->props;
    for (auto _ : state)
        for (const auto& h : handles) benchmark::DoNotOptimize(h.get());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(handles.size()));
}
// A game minute of the autopilot riding headless, as the headless hour runs it (seed 1, nothing
// but "auto"), past the start-up. x_real_time: game seconds per second of the machine's (the
// hour's aim is 1500 or more).
void BM_AutopilotMinute(benchmark::State& state) {
    eng::Options opts = bench_options();
    opts.seed = 1;
    opts.game_args = {"auto"};
    eng::App app(opts, zelmor::app_info());
    Game* g = app.tree().set_root(std::make_unique<Game>(app));
    for (int i = 0; i < 600 && !g->started(); ++i) app.step_frame(1.0 / 60);
    for (auto _ : state)
        for (int i = 0; i < 3600; ++i) app.step_frame(1.0 / 60);
    state.counters["x_real_time"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_FrameWithFortyProps(benchmark::State& state) { run_frames(state, false); }
void BM_RideStepsWithFortyProps(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_FrameWithFortyProps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RideStepsWithFortyProps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AutopilotMinute)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
