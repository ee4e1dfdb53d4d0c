// The night city's drawing costs: the start-up prebake of the four road pictures, and one whole
// frame of a busy run (some 30 props with their glows, lamps, sparks, the beam and the shield
// ring) drawn by the software renderer at 1080 x 1920 and by the window's renderer at its default
// size, as a share of the 16.7 ms frame budget, with the overdraw (pixels drawn / view pixels),
// with filled shapes antialiased (argument 1, as the game draws) and hard-edged (0).
// Also the glow stamp and the headlight drawn as squares or as polygons that skip their empty
// corners: in the software renderer the squares win (its rectangle copy is about three times
// faster per pixel than its textured triangles), so the game stamps squares; the headlight as the
// game stamps it, in rectangular bands round the triangle that holds its light (0.66 of the
// square's pixels here, its right end off the view).
//   build/scene_bench                    software off screen
//   xvfb-run -a -s "-screen 0 1280x2000x24" build/scene_bench    also the window
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "engine/app.hpp"
#include "engine/frame_stats.hpp"
#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"
#include "game/app_info.hpp"
#include "game/art/beam.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"
#include "game/art/road.hpp"
#include "game/game.hpp"
#include "game/ride/prop.hpp"

namespace {

using zelmor::Prop;
using Kind = Prop::Kind;
constexpr double BUDGET_MS = 1000.0 / 60;

std::string temp_dir() {
    auto p = std::filesystem::temp_directory_path() / "zelmor-bench";
    std::filesystem::create_directories(p);
    return p.string();
}

// scale: a fixed render scale for the world; none lets the game choose it as frames go.
std::unique_ptr<eng::App> make_app(eng::App::Display display, bool window, std::optional<double> scale = std::nullopt) {
    eng::Options o;
    o.render_scale = scale;
    o.headless = !window;
    o.fixed_fps = 60;
    o.seed = 7;
    o.user_data = temp_dir();
    o.game_args = {"menu"}; // no intro film
    return std::make_unique<eng::App>(o, zelmor::app_info(), display);
}

zelmor::Game* start(eng::App& app) {
    auto* game = app.tree().set_root(std::make_unique<zelmor::Game>(app));
    for (int i = 0; i < 200 && !game->started(); ++i) app.step_frame(1.0 / 60);
    for (int i = 0; i < 15; ++i) app.step_frame(1.0 / 60);
    return game;
}

// A busy stretch of a run: traffic in every lane, hazards, pickups breathing their glows.
void fill_the_road(zelmor::Game& g) {
    g._start_run();
    g.run().contact.shields = 2;
    struct Spec {
        Kind kind;
        int count;
    };
    const Spec specs[] = {{Kind::CAR, 9},    {Kind::BUS, 2},       {Kind::VAN, 2},     {Kind::SCOOTER, 2},
                          {Kind::POLICE, 1}, {Kind::ROADWORKS, 3}, {Kind::POTHOLE, 3}, {Kind::OIL, 2},
                          {Kind::SUPPLI, 4}, {Kind::HELMET, 1},    {Kind::COFFEE, 1}};
    int n = 0;
    for (const Spec& s : specs)
        for (int i = 0; i < s.count; ++i, ++n) {
            auto made = Prop::make(s.kind, n, g.lane_width());
            // The pickups smaller than on the road, with the palette's glows.
            struct Glow {
                Kind kind;
                double size;
                eng::Color colour;
            };
            static const Glow GLOWS[] = {{Kind::SUPPLI, 110, zelmor::Palette::SODIUM},
                                         {Kind::HELMET, 120, zelmor::Palette::NEON_CYAN},
                                         {Kind::COFFEE, 120, zelmor::Palette::NEON_VIOLET}};
            for (const Glow& glow : GLOWS)
                if (glow.kind == s.kind) made->box = {glow.size, glow.size};
            Prop* p = g._put_on_road(std::move(made), n % 2, -300.0 + (n * 397) % 2100);
            p->position.x += (n % 3 - 1) * 20;
            for (const Glow& glow : GLOWS)
                if (glow.kind == s.kind) p->breathe(glow.colour, 90);
        }
}

constexpr int WARM_FRAMES = 30;

double process_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void busy_frames(benchmark::State& state, eng::App& app, zelmor::Game& g, double settle_ms = 0) {
    fill_the_road(g);
    // The road stays this busy for the whole measurement: the props are put back where they were
    // laid before every frame, or they would drive off screen and leave an empty road to measure.
    std::unordered_map<uint64_t, eng::Vec2> laid;
    for (const auto& p : g.props)
        if (p) laid[p.id()] = p->position;
    int frame = 0;
    double ms = 0;
    std::vector<double> frame_ms;
    int riding = 0;
    auto busy_step = [&] {
        // A busy ride, not the game-over card: the rider passes through what it meets.
        g.run().contact.invulnerable = 60;
        for (auto& p : g.props)
            if (auto it = laid.find(p.id()); p && it != laid.end()) p->position = it->second;
        if (frame % 8 == 0) g.effects().burst({g.lane_x(frame % 2), 900.0 + frame % 5 * 100}, zelmor::Palette::SODIUM);
        if (frame % 90 == 0) g.effects().explosion({540, 600});
    };
    // Untimed frames first: a new window's first frames upload every picture the road shows (and a
    // second app in one process remakes the pixels the first one's window took), which the game
    // does once behind its cover, not in a busy run.
    for (int i = 0; i < WARM_FRAMES; ++i, ++frame) {
        busy_step();
        app.step_frame(1.0 / 60);
    }
    const double cpu0 = process_cpu_ms();
    for (auto _ : state) {
        busy_step();
        auto t0 = std::chrono::steady_clock::now();
        app.step_frame(1.0 / 60);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ms += took;
        riding += g.state == zelmor::Game::State::PLAYING;
        frame_ms.push_back(took);
        ++frame;
    }
    // Every thread's CPU, the driver's rasterisers included: steadier than the wall clock on a
    // machine doing other work, and what a software driver costs in all.
    state.counters["process_cpu_ms"] = (process_cpu_ms() - cpu0) / std::max<size_t>(1, frame_ms.size());
    // The automatic scale's first seconds are its search: the figures are of the frames after it.
    size_t settled = 0;
    for (double run = 0; settled < frame_ms.size() / 2 && run < settle_ms; ++settled) run += frame_ms[settled];
    frame_ms.erase(frame_ms.begin(), frame_ms.begin() + std::ptrdiff_t(settled));
    state.counters["p50_ms"] = eng::FrameStats::quantile(frame_ms, 0.5);
    state.counters["p99_ms"] = eng::FrameStats::quantile(frame_ms, 0.99);
    state.counters["scale"] = app.render_scale();
    const auto& st = app.renderer().stats();
    state.counters["overdraw"] = st.overdraw();
    state.counters["batches"] = double(st.batches);
    state.counters["items"] = double(st.items);
    state.counters["riding"] = double(riding) / std::max(1, frame - WARM_FRAMES);
    state.counters["budget_share"] = ms / std::max(1, frame - WARM_FRAMES) / BUDGET_MS;
    state.SetLabel(app.renderer().name());
}

// Argument 1: filled shapes antialiased (the game), 0: hard-edged, for the fringes' cost.
void BM_BusyFrameSoftware1080x1920(benchmark::State& state) {
    eng::Canvas::set_fill_antialiasing(state.range(0) != 0);
    auto app = make_app(eng::App::Display::OFFSCREEN, false);
    auto* g = start(*app);
    busy_frames(state, *app, *g);
    state.counters["triangles"] = double(app->renderer().stats().triangles);
    eng::Canvas::set_fill_antialiasing(true);
}
BENCHMARK(BM_BusyFrameSoftware1080x1920)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

bool have_display() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

void BM_BusyFrameWindow(benchmark::State& state) {
    if (!have_display()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    eng::Canvas::set_fill_antialiasing(state.range(1) != 0);
    auto app = make_app(eng::App::Display::AUTO, true, state.range(0) / 100.0);
    if (!app->error().empty()) {
        state.SkipWithError(app->error().c_str());
        return;
    }
    auto* g = start(*app);
    busy_frames(state, *app, *g);
    eng::Canvas::set_fill_antialiasing(true);
}
// The world at a fixed render scale (the first argument, in hundredths), with the fills' smooth
// edges (the second argument 1) or without them (0).
BENCHMARK(BM_BusyFrameWindow)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->Args({100, 1})
    ->Args({75, 1})
    ->Args({50, 1})
    ->Args({100, 0});

// The game choosing the scale from its own frame times, as in a window without --render-scale:
// where it settles within 40 s or so, and the frames' median and p99 after its first 10 s (its
// way down from full resolution to the coarsest scale takes nine). One run of a fixed number of
// frames: a minimum time would play the whole search again for each trial count.
void BM_BusyFrameWindowAutoScale(benchmark::State& state) {
    if (!have_display()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    auto app = make_app(eng::App::Display::AUTO, true);
    if (!app->error().empty()) {
        state.SkipWithError(app->error().c_str());
        return;
    }
    auto* g = start(*app);
    busy_frames(state, *app, *g, 10000);
}
BENCHMARK(BM_BusyFrameWindowAutoScale)->Unit(benchmark::kMillisecond)->Iterations(2400);

// The four road pictures baked at start-up, from the first request to the last read-back.
void BM_PrebakeRoads(benchmark::State& state) {
    auto app = make_app(eng::App::Display::OFFSCREEN, false);
    auto* g = start(*app);
    int frames = 0;
    for (auto _ : state) {
        g->_road_cache.clear();
        g->_setts_textures.clear();
        bool done = false;
        frames = 0;
        g->_prebake_roads([&done] { done = true; });
        while (!done && frames < 100) {
            app->step_frame(1.0 / 60);
            ++frames;
        }
    }
    state.counters["frames"] = frames;
    state.counters["textures"] = double(g->_road_cache.size());
}
BENCHMARK(BM_PrebakeRoads)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same four bakes alone (record, draw off screen, read back), without a game drawn around them.
void BM_BakeFourRoadTilesAlone(benchmark::State& state) {
    auto r = eng::make_offscreen_renderer({1080, 1920});
    int frames = 0;
    for (auto _ : state) {
        eng::SceneTree tree;
        auto* root = tree.set_root(std::make_unique<eng::Node>());
        std::vector<eng::SubViewport*> targets;
        for (int lanes : {2, 3})
            for (bool cobbles : {false, true}) {
                auto* vp = root->make_child<eng::SubViewport>(900, 2520);
                auto* tile = vp->make_child<zelmor::RoadTile>();
                tile->configure(900, 2520, lanes);
                tile->set_cobbles(cobbles);
                tile->position = {450, 1260};
                targets.push_back(vp);
            }
        frames = 0;
        auto done = [&] {
            for (auto* vp : targets)
                if (!vp->has_capture()) return false;
            return true;
        };
        while (!done() && frames < 20) {
            tree.step(1.0 / 60);
            r->render(tree, {0, 0, 0, 1});
            ++frames;
        }
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BakeFourRoadTilesAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// The road as the game draws it: two baked 900 x 2520 pictures, the seam mid-view.
void BM_TwoRoadTiles(benchmark::State& state) {
    eng::SceneTree tree;
    auto r = eng::make_offscreen_renderer({1080, 1920});
    auto* root = tree.set_root(std::make_unique<eng::Node>());
    auto tex = eng::Texture::from_image(eng::Image(900, 2520, zelmor::Palette::ASPHALT));
    for (int i = 0; i < 2; ++i) {
        auto* tile = root->make_child<eng::Sprite>();
        tile->set_texture(tex);
        tile->position = {540, 960 + 1260 - i * 2520.0};
    }
    tree.step(1.0 / 60);
    for (auto _ : state) r->render(tree, {0.05, 0.04, 0.09, 1});
    state.counters["overdraw"] = r->stats().overdraw();
}
BENCHMARK(BM_TwoRoadTiles)->Unit(benchmark::kMillisecond);

// Recording one cobbled road tile (about 1 100 stones with their highlights) into its list.
void BM_RecordCobbledTile(benchmark::State& state) {
    zelmor::RoadTile tile;
    tile.configure(900, 2520, 3);
    tile.set_cobbles(true);
    size_t verts = 0;
    for (auto _ : state) {
        tile.queue_redraw();
        verts = tile.draw_list().vertices.size();
    }
    state.counters["vertices"] = double(verts);
}
BENCHMARK(BM_RecordCobbledTile)->Unit(benchmark::kMillisecond);

// 120 glows of radius 150 over a dark view, stamped as squares or as octagons round their disc.
class Stamps : public eng::CanvasItem {
public:
    explicit Stamps(bool polygon) : polygon_(polygon) {}
    void draw(eng::Canvas& c) override {
        auto tex = zelmor::DrawUtils::glow_texture(zelmor::Palette::SODIUM.with_alpha(0.8));
        for (int i = 0; i < 120; ++i) {
            eng::Vec2 at{90.0 + (i * 137) % 900, 100.0 + (i * 211) % 1700};
            if (!polygon_) {
                c.draw_texture_rect(tex, {at - eng::Vec2{150, 150}, {300, 300}});
                continue;
            }
            std::vector<eng::Vec2> pts, uvs;
            const double k = 1 / std::cos(eng::PI / 8);
            for (int j = 0; j < 8; ++j) {
                eng::Vec2 d = eng::Vec2::from_angle(eng::PI / 8 + eng::TAU * j / 8) * k;
                d = {std::clamp(d.x, -1.0, 1.0), std::clamp(d.y, -1.0, 1.0)};
                pts.push_back(at + d * 150);
                uvs.push_back(eng::Vec2{0.5, 0.5} + d * 0.5);
            }
            c.draw_polygon(pts, {1, 1, 1, 1}, tex, uvs);
        }
    }

private:
    bool polygon_;
};

void glow_stamps(benchmark::State& state, bool polygon) {
    eng::SceneTree tree;
    auto r = eng::make_offscreen_renderer({1080, 1920});
    auto* root = tree.set_root(std::make_unique<eng::Node>());
    root->make_child<Stamps>(polygon);
    tree.step(1.0 / 60);
    for (auto _ : state) r->render(tree, {0.05, 0.04, 0.09, 1});
    state.counters["overdraw"] = r->stats().overdraw();
}
void BM_GlowStampsAsSquares(benchmark::State& state) { glow_stamps(state, false); }
void BM_GlowStampsAsPolygons(benchmark::State& state) { glow_stamps(state, true); }
BENCHMARK(BM_GlowStampsAsSquares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlowStampsAsPolygons)->Unit(benchmark::kMillisecond);

// The headlight's summed light stamped additively as the triangle that holds it or as its square.
class BeamStamp : public eng::CanvasItem {
public:
    explicit BeamStamp(bool triangle) : triangle_(triangle) { blend = eng::BlendMode::ADD; }
    void draw(eng::Canvas& c) override {
        auto tex = zelmor::Beam::light_texture(540);
        const double s = 540, L = zelmor::Beam::LENGTH;
        if (triangle_) c.draw_polygon({{0, 0}, {-s, -L}, {s, -L}}, {1, 1, 1, 1}, tex, {{0.5, 1}, {0, 0}, {1, 0}});
        else c.draw_texture_rect(tex, {-s, -L, 2 * s, L});
    }

private:
    bool triangle_;
};

void beam_stamp(benchmark::State& state, bool triangle) {
    eng::SceneTree tree;
    auto r = eng::make_offscreen_renderer({1080, 1920});
    auto* root = tree.set_root(std::make_unique<eng::Node>());
    auto* b = root->make_child<BeamStamp>(triangle);
    b->position = {765, 1466};
    b->modulate.a = 0.85;
    tree.step(1.0 / 60);
    for (auto _ : state) r->render(tree, {0.05, 0.04, 0.09, 1});
    state.counters["overdraw"] = r->stats().overdraw();
}
void BM_BeamAsTriangle(benchmark::State& state) { beam_stamp(state, true); }
void BM_BeamAsSquare(benchmark::State& state) { beam_stamp(state, false); }
BENCHMARK(BM_BeamAsTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeamAsSquare)->Unit(benchmark::kMillisecond);

// The game's own beam: its picture stamped in bands round the triangle that holds the light.
void BM_BeamAsBands(benchmark::State& state) {
    eng::SceneTree tree;
    auto r = eng::make_offscreen_renderer({1080, 1920});
    auto* root = tree.set_root(std::make_unique<eng::Node>());
    zelmor::Beam::light_texture(540);
    root->make_child<zelmor::Beam>()->position = {765, 1466};
    tree.step(1.0 / 60);
    for (auto _ : state) r->render(tree, {0.05, 0.04, 0.09, 1});
    state.counters["overdraw"] = r->stats().overdraw();
}
BENCHMARK(BM_BeamAsBands)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
