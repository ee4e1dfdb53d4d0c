// The floor under the busy frame: a plain SDL program, on the renderer and driver the game's window
// gets, that fills the window as many times as scene_bench's busy frame does (its overdraw, about
// 5.1 views) and nothing else: one opaque copy of a window-sized picture, then blended copies of
// another, one texel to a pixel, sampled nearest or smoothly. What the game spends above this is
// its own drawing's shape (many small batches, light added, pictures read at other sizes), not
// the pixels it must fill. At a render scale below 1 the passes go into a target of that size,
// which is then stretched into the window, as the game draws its world.
// Run it side by side with scene_bench, pinned to two cores of their own each:
//   xvfb-run -a -s "-screen 0 1280x2000x24" taskset -c 2,3 build/floor_bench
// Arguments: passes in hundredths, 1 for smooth sampling (0 nearest), render scale in hundredths.
#include <SDL.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// The game's window: 85 % of the display's usable height at 9:16.
void default_window_size(int& w, int& h) {
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    h = int(std::lround(usable.h * 0.85));
    w = int(std::lround(h * 9.0 / 16.0));
}

// As the game does where it may use fewer than four cores (see make_window_renderer).
void share_software_rasterising() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) >= 4) return;
    setenv("LP_NUM_THREADS", "4", 0);
#endif
}

double process_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A picture with detail in every texel (so no sampling shortcut applies), opaque or half see-through.
SDL_Texture* make_picture(SDL_Renderer* r, int w, int h, bool opaque) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    uint32_t s = 12345;
    for (uint32_t& p : px) {
        s = s * 1664525u + 1013904223u;
        const uint32_t a = opaque ? 255u : 96u + (s >> 28);
        p = (a << 24) | ((s >> 8) & 0x3f3f3f);
    }
    SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    return t;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void BM_FloorPasses(benchmark::State& state) {
    const double passes = double(state.range(0)) / 100.0;
    const bool smooth = state.range(1) != 0;
    const double scale = double(state.range(2)) / 100.0;
    share_software_rasterising();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    int ww = 0, wh = 0;
    default_window_size(ww, wh);
    SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                       SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) {
        state.SkipWithError(SDL_GetError());
        if (win) SDL_DestroyWindow(win);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    int ow = ww, oh = wh;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    const int sw = std::max(1, int(std::lround(ow * scale))), sh = std::max(1, int(std::lround(oh * scale)));
    SDL_Texture* target = nullptr;
    if (scale < 1) {
        target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(target, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    SDL_Texture* base = make_picture(r, sw, sh, true);
    SDL_Texture* over = make_picture(r, sw, sh, false);
    for (SDL_Texture* t : {base, over}) SDL_SetTextureScaleMode(t, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(base, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(over, SDL_BLENDMODE_BLEND);

    auto frame = [&] {
        SDL_SetRenderTarget(r, target);
        SDL_SetRenderDrawColor(r, 13, 10, 23, 255);
        SDL_RenderClear(r);
        double left = passes;
        for (int i = 0; left > 1e-6; ++i, left -= 1) {
            // The last pass may be a part of the view: its top rows.
            const int rows = left >= 1 ? sh : std::max(1, int(std::lround(sh * left)));
            const SDL_Rect part{0, 0, sw, rows};
            SDL_RenderCopy(r, i == 0 ? base : over, &part, &part);
        }
        if (target) {
            SDL_SetRenderTarget(r, nullptr);
            SDL_RenderCopy(r, target, nullptr, nullptr);
        }
        SDL_RenderPresent(r);
    };
    for (int i = 0; i < 30; ++i) frame();
    std::vector<double> ms;
    const double cpu0 = process_cpu_ms();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["process_cpu_ms"] = (process_cpu_ms() - cpu0) / double(std::max<size_t>(1, ms.size()));
    state.counters["p50_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
    state.counters["window_w"] = ow;
    state.counters["window_h"] = oh;
    SDL_DestroyTexture(base);
    SDL_DestroyTexture(over);
    if (target) SDL_DestroyTexture(target);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// The busy frame's 5.1 views of pixels, nearest and smooth, at render scales 1 and 0.5.
// Timed by the wall clock: the main thread's own CPU is a sliver of a frame the driver's threads fill.
BENCHMARK(BM_FloorPasses)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Args({510, 0, 100})
    ->Args({510, 1, 100})
    ->Args({510, 0, 50})
    ->Args({510, 1, 50});

} // namespace

BENCHMARK_MAIN();
