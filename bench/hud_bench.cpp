// The HUD's cost: its per-frame refresh (texts, fits, visibility) headless, and a drawn frame in
// the software renderer with the HUD shown (combo, boost, SBRO ready, an announcement) and hidden.
#include <benchmark/benchmark.h>

#include "engine/app.hpp"
#include "game/app_info.hpp"
#include "game/art/palette.hpp"
#include "game/game.hpp"

namespace {

using zelmor::Game;

Game* start(eng::App& app) {
    Game* g = app.tree().set_root(std::make_unique<Game>(app));
    for (int i = 0; i < 600 && !g->started(); ++i) app.step_frame(1.0 / 60);
    g->_start_run();
    for (int i = 0; i < 20; ++i) app.step_frame(1.0 / 60); // past the boot cover
    g->run().contact.multiplier = 3;
    g->run().contact.shields = 2;
    g->best_score = 8450;
    g->run().power.suppli = g->run().power.sbro_charge = 20;
    return g;
}

eng::Options options(bool headless) {
    eng::Options opts;
    opts.headless = headless;
    opts.fixed_fps = 60;
    opts.seed = 3;
    opts.user_data = "/tmp/zelmor-hud-bench";
    opts.game_args = {"menu"}; // no intro film
    return opts;
}

void BM_UpdateHud(benchmark::State& state) {
    eng::App app(options(true), zelmor::app_info());
    Game* g = start(app);
    for (auto _ : state) {
        g->distance += 7.3; // a frame's metres at speed: the best line and the score change
        g->distance_score += 21.9;
        g->_update_hud();
    }
}
BENCHMARK(BM_UpdateHud);

// Arg 1: the HUD shown; 0: hidden. The difference is what the HUD costs a drawn frame.
void BM_DrawnFrame(benchmark::State& state) {
    eng::App app(options(false), zelmor::app_info(), eng::App::Display::OFFSCREEN);
    Game* g = start(app);
    g->hud->visible = state.range(0) != 0;
    for (auto _ : state) {
        g->run().power.boost_timer = 3; // keeps the bar
        g->run().contact.combo_timer = 5;
        if (g->texts().notices->child_count() == 0) g->texts().announce("SPACCA TUTTO!!", zelmor::Palette::SODIUM, 96);
        g->_clear_props(); // the road alone, so the HUD's share shows
        app.step_frame(1.0 / 60);
    }
}
BENCHMARK(BM_DrawnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
