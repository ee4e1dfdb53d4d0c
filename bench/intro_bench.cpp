// The intro film's cost while it plays: the main thread's time per frame (advancing the film,
// taking decoded pictures from the loader, and, drawn, uploading and drawing them) as a share of
// the 16.7 ms frame budget at 60 frames a second, its worst frame, and the memory it holds:
// the picture on screen plus those decoded ahead (at most twelve), against the 145 of the film.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

#include "engine/app.hpp"
#include "game/app_info.hpp"
#include "game/intro/intro.hpp"

namespace {

using zelmor::Intro;

constexpr double FRAME = 1.0 / 60;

eng::Options options(bool headless) {
    eng::Options opts;
    opts.headless = headless;
    opts.fixed_fps = 60;
    opts.seed = 5;
    opts.user_data = "/tmp/zelmor-intro-bench";
    return opts;
}

// Arg 0: headless (the film's own work); 1: drawn by the software renderer (with the uploads).
void BM_FilmFrame(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    eng::App app(options(!drawn), zelmor::app_info(), drawn ? eng::App::Display::OFFSCREEN : eng::App::Display::AUTO);
    auto* root = app.tree().set_root(std::make_unique<eng::CanvasItem>("root"));
    Intro* film = nullptr;
    double worst_ms = 0, total_ms = 0, held_mb = 0, held_pictures = 0, picture_mb = 0;
    long frames = 0;
    for (auto _ : state) {
        if (!film) {
            state.PauseTiming();
            film = root->make_child<Intro>(app.audio());
            film->skippable = true;
            film->finished.connect([&film] { film = nullptr; });
            film->start({1080, 1920});
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        app.step_frame(FRAME);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst_ms = std::max(worst_ms, ms);
        total_ms += ms;
        ++frames;
        // Frames come at the real rate, so the loader decodes beside them as it does in the game
        // (back to back, the main thread would only measure the decoder's speed).
        state.PauseTiming();
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
        if (film) {
            const double shown = film->picture() ? double(film->picture()->image().byte_size()) : 0.0;
            picture_mb = shown / 1048576.0;
            held_mb = std::max(held_mb, (film->bytes_in_flight() + shown) / 1048576.0);
            held_pictures = std::max(held_pictures, double(film->pictures_in_flight()));
        }
        state.ResumeTiming();
    }
    state.counters["budget_share"] = frames ? total_ms / frames / (FRAME * 1000) : 0;
    state.counters["worst_ms"] = worst_ms;
    state.counters["held_MB"] = held_mb;
    state.counters["pictures_ahead"] = held_pictures;
    // What the whole film would hold decoded at once, for comparison.
    state.counters["whole_film_MB"] = picture_mb * Intro::FRAMES;
}
// 400 frames: the whole film (363 frames at 60 a second) and the start of the next.
BENCHMARK(BM_FilmFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

BENCHMARK_MAIN();
