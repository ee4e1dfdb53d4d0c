// The cost of a frame: the game's frame step headless, and a whole menu frame drawn by the
// software renderer off screen (and, under a display, by the window's renderer), each beside the
// same draw calls issued straight to SDL (the same calls, blend modes included; the benchmarks'
// CPU time is the main thread's). Counters: overdraw (pixels drawn / view pixels).
//   build/frame_bench                       off screen and headless
//   xvfb-run -a build/frame_bench           also the window's (accelerated where possible) renderer
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/app.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"

namespace {

std::string temp_dir() {
    auto p = std::filesystem::temp_directory_path() / "zelmor-bench";
    std::filesystem::create_directories(p);
    return p.string();
}

struct Scene {
    std::unique_ptr<eng::App> app;
    zelmor::Game* game = nullptr;
    explicit Scene(eng::App::Display display, bool headless, bool playing) {
        eng::Options o;
        o.headless = headless;
        o.fixed_fps = 60;
        o.seed = 1;
        o.user_data = temp_dir();
        o.game_args = {"menu"}; // no intro film over the scene
        // Both sides at full resolution: the automatic scale would make the comparison drift.
        o.render_scale = 1.0;
        // The window takes its default size (85 % of the display's height at 9:16).
        app = std::make_unique<eng::App>(o, zelmor::app_info(), display);
        game = app->tree().set_root(std::make_unique<zelmor::Game>(*app));
        for (int i = 0; i < 120 && !game->started(); ++i) app->step_frame(1.0 / 60);
        app->step_frame(1.0 / 60);
        if (playing) game->_start_run();
        for (int i = 0; i < 30; ++i) app->step_frame(1.0 / 60);
    }
};

void BM_FrameStepHeadless(benchmark::State& state) {
    Scene s(eng::App::Display::AUTO, true, true);
    for (auto _ : state) s.app->tree().step(1.0 / 60);
}
BENCHMARK(BM_FrameStepHeadless);

void draw_frames(benchmark::State& state, Scene& s) {
    for (auto _ : state) s.app->step_frame(1.0 / 60);
    state.counters["overdraw"] = s.app->renderer().stats().overdraw();
    state.counters["batches"] = double(s.app->renderer().stats().batches);
}

void replay_frames(benchmark::State& state, Scene& s) {
    s.app->step_frame(1.0 / 60);
    for (auto _ : state) s.app->renderer().replay_last_frame();
}

void BM_MenuFrameSoftwareOffscreen(benchmark::State& state) {
    Scene s(eng::App::Display::OFFSCREEN, true, false);
    draw_frames(state, s);
}
BENCHMARK(BM_MenuFrameSoftwareOffscreen)->Unit(benchmark::kMillisecond);

void BM_MenuRawSdlSoftwareOffscreen(benchmark::State& state) {
    Scene s(eng::App::Display::OFFSCREEN, true, false);
    replay_frames(state, s);
}
BENCHMARK(BM_MenuRawSdlSoftwareOffscreen)->Unit(benchmark::kMillisecond);

bool have_display() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

void BM_MenuFrameWindow(benchmark::State& state) {
    if (!have_display()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    Scene s(eng::App::Display::AUTO, false, false);
    state.SetLabel(s.app->renderer().name());
    draw_frames(state, s);
}
BENCHMARK(BM_MenuFrameWindow)->Unit(benchmark::kMillisecond);

void BM_MenuRawSdlWindow(benchmark::State& state) {
    if (!have_display()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    Scene s(eng::App::Display::AUTO, false, false);
    state.SetLabel(s.app->renderer().name());
    replay_frames(state, s);
}
BENCHMARK(BM_MenuRawSdlWindow)->Unit(benchmark::kMillisecond);

// From nothing to the first frame on screen (the boot cover), and to the end of the start-up.
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        eng::Options o;
        o.headless = true;
        o.fixed_fps = 60;
        o.user_data = temp_dir();
        eng::App app(o, zelmor::app_info(), eng::App::Display::OFFSCREEN);
        auto* g = app.tree().set_root(std::make_unique<zelmor::Game>(app));
        app.step_frame(1.0 / 60);
        auto t1 = std::chrono::steady_clock::now();
        int frames = 1;
        while (!g->started() && frames < 600) {
            app.step_frame(1.0 / 60);
            ++frames;
        }
        auto t2 = std::chrono::steady_clock::now();
        state.counters["first_frame_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
        state.counters["startup_ms"] = std::chrono::duration<double, std::milli>(t2 - t0).count();
        state.counters["startup_frames"] = frames;
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
