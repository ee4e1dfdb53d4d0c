// The night around the rider: the sky, the two road tiles and eight building strips that scroll
// like treadmills, their baked pictures and caches, and the lamps, traffic lights, pines and pole
// lights placed along the kerbs.
#include <algorithm>
#include <cstdio>

#include "engine/frame_stats.hpp"
#include "engine/log.hpp"
#include "game/art/baker.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/event_art.hpp"
#include "game/art/lamp.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/art/road.hpp"
#include "game/art/tree.hpp"
#include "game/game.hpp"

namespace zelmor {

using eng::Color;
using eng::Rect2;
using eng::Vec2;

namespace {

// The sky and its sodium glow show only beside the road (the road tiles are opaque), so they are
// drawn only over the two side bands, with room for the shake: the picture is the same, for well
// under half the pixels.
class Sky : public eng::CanvasItem {
public:
    Sky(Vec2 view, double road_width, bool glow)
        : eng::CanvasItem(glow ? "sky_glow" : "sky"), view_(view), road_(road_width), glow_(glow) {}

    void draw(eng::Canvas& canvas) override {
        const double margin = 64, left = view_.x / 2 - road_ / 2, right = view_.x / 2 + road_ / 2;
        const Rect2 bands[2] = {{{-margin, -margin}, {left + 2 + margin, view_.y + 2 * margin}},
                                {{right - 2, -margin}, {view_.x + margin - right + 2, view_.y + 2 * margin}}};
        if (!glow_) {
            for (const Rect2& b : bands) canvas.draw_rect(b, Palette::SKY_TOP);
            return;
        }
        auto tex = DrawUtils::glow_texture(Palette::SODIUM.with_alpha(0.35));
        const Rect2 g{{-0.3 * view_.x, 0.35 * view_.y}, {1.6 * view_.x, 1.2 * view_.y}};
        for (const Rect2& b : bands) {
            Vec2 a{std::max(b.position.x, g.position.x), std::max(b.position.y, g.position.y)};
            Vec2 e{std::min(b.end().x, g.end().x), std::min(b.end().y, g.end().y)};
            if (e.x <= a.x || e.y <= a.y) continue;
            Vec2 to_tex{tex->width() / g.size.x, tex->height() / g.size.y};
            Rect2 src{(a - g.position) * to_tex, (e - a) * to_tex};
            canvas.draw_texture_rect(tex, {a, e - a}, {1, 1, 1, 1}, src);
        }
    }

private:
    Vec2 view_;
    double road_;
    bool glow_;
};

// A picture made at a detail below 1 (see Renderer::world_picture_detail) is another picture: "@"
// and the detail in hundred-thousandths follow its key ("2-0@88519"), fine enough that two
// details never share a key and a size of picture.
std::string detail_suffix(double detail) {
    return detail >= 1 ? "" : "@" + std::to_string(std::lround(detail * 100000));
}

std::string road_key(int lanes, bool cobbles, double detail) {
    return std::to_string(lanes) + "-" + (cobbles ? "1" : "0") + detail_suffix(detail);
}

// A stable, non-negative seed from a district's name (FNV-1a).
int area_seed(const std::string& area) {
    uint32_t h = 2166136261u;
    for (unsigned char c : area) {
        h ^= c;
        h *= 16777619u;
    }
    return int(h % 997u);
}

} // namespace

void Game::_build_scenery() {
    auto* sky = make_child<Sky>(geometry_.screen, road_width(), false);
    sky->z_index = level::SKY;
    auto* glow = make_child<Sky>(geometry_.screen, road_width(), true);
    glow->z_index = level::SKY_GLOW;

    const double th = tile_height();
    for (int i = 0; i < 2; ++i) {
        auto* tile = make_child<eng::Sprite>("road_tile");
        tile->position = {geometry_.screen.x / 2, th / 2 - i * th};
        tile->z_index = level::ROAD;
        road_tiles.push_back(tile);
    }
    const double sw = side_strip_width(), cx = geometry_.screen.x / 2, half_road = road_width() / 2;
    for (bool far : {true, false}) {
        double dx = far ? half_road + 0.35 * sw : half_road + sw / 2;
        for (int side : {-1, 1})
            for (int i = 0; i < 2; ++i) {
                auto* strip = make_child<eng::Sprite>(far ? "strip_far" : "strip_near");
                strip->position = {cx + side * dx, th / 2 - i * th};
                strip->z_index = far ? level::FAR_STRIPS : level::NEAR_STRIPS;
                if (side < 0) strip->set_flip_h(true); // its road side faces the road
                strips.push_back({strip, far ? 0.35 : 0.62, far});
            }
    }
}

eng::Co<eng::TextureRef> Game::_road_texture(int lanes, bool cobbles, bool ahead) {
    const double detail = _picture_detail();
    const std::string key = road_key(lanes, cobbles, detail);
    // One bake per picture: a second asker waits for the first one's.
    if (_roads_baking.count(key)) co_await app_.tree().until([this, &key] { return !_roads_baking.count(key); });
    if (eng::TextureRef cached = _road_cache.get(key)) co_return cached;
    _roads_baking.insert(key);
    // In bands: a road tile is 9 MB, and the renderer keeps a target of each size it has drawn
    // into for the rest of the run. Ahead of need, a band every third of a second; a cobbled band
    // costs about four tarmac ones for the same rows (its stones), so it is a quarter the height
    // and comes four times as often.
    // After a run's end, its successor's road comes at the cobbles' pace: within the card's delay.
    const int band_rows = cobbles ? 128 : 512, frames_apart = ahead ? (cobbles || _roads_soon ? 5 : 20) : 0;
    const std::function<std::unique_ptr<eng::CanvasItem>(double, double)> drawer =
        [this, lanes, cobbles](double top, double bottom) {
            auto tile = std::make_unique<RoadTile>();
            tile->configure(road_width(), tile_height(), lanes);
            tile->set_cobbles(cobbles);
            tile->draw_only_rows(top, bottom);
            return std::unique_ptr<eng::CanvasItem>(std::move(tile));
        };
    const int w = int(road_width()), h = int(tile_height());
    eng::TextureRef tex =
        co_await Baker::bake_in_bands(app_, this, drawer, w, h, {w / 2.0, h / 2.0}, band_rows, frames_apart, detail);
    _roads_baking.erase(key);
    if (!_road_cache.on_evict)
        _road_cache.on_evict = [this](const std::string&, const eng::TextureRef& gone) {
            _setts_textures.erase(gone.get());
        };
    _road_cache.put(key, tex);
    if (cobbles) _setts_textures.insert(tex.get());
    if (_road_wanted(lanes, cobbles)) _roads_ready.push_back(tex);
    co_return tex;
}

void Game::_prebake_roads(std::function<void()> done) {
    // The first leg's road, which the menu and every run start on; the others follow the route.
    // The cover stays up for as many frames as when all four were baked here: a seed's run
    // depends on the frame the menu opens on.
    constexpr int COVER_FRAMES = 9;
    struct Job {
        static eng::Task run(Game* game, std::function<void()> finished) {
            eng::SceneTree& tree = game->app_.tree();
            const uint64_t began = tree.frame();
            const Route::Leg& first = Route::legs()[0];
            co_await game->_road_texture(first.lanes, first.cobbled());
            if (const int left = COVER_FRAMES - int(tree.frame() - began); left > 0) co_await tree.frames(left);
            finished();
        }
    };
    app_.tree().start(Job::run(this, std::move(done)));
}

void Game::_keep_roads_ready(const Route::Leg& leg) {
    // The road is asked for on entering a leg (with the lanes of the moment: the last leg's, when
    // its lane change has not come yet) and on each lane change. Held are the rider's road and the
    // one asked for next, in the direction of travel: this leg's lane change, else the next leg
    // with these lanes. The one after that is baked once the road before goes, so that no more
    // than two are held (three pictures are 20 MB); a lane change whose picture is still to come
    // waits for it (see _repaint_offscreen_tile). The first leg's road for the next run is made
    // when the run ends, within the card's delay.
    const std::vector<Route::Leg>& legs = Route::legs();
    const int at = int(&leg - legs.data()), ahead = Route::position_at(distance).returning ? -1 : 1;
    // At either end of the route the rider turns round.
    const Route::Leg& next = legs[size_t(at + ahead >= 0 && at + ahead < int(legs.size()) ? at + ahead : at - ahead)];
    std::vector<std::pair<int, bool>> wanted;
    auto want = [&wanted](int lanes, const Route::Leg& on) {
        if (std::find(wanted.begin(), wanted.end(), std::pair{lanes, on.cobbled()}) == wanted.end())
            wanted.push_back({lanes, on.cobbled()});
    };
    want(geometry_.lane_count, leg);
    if (const int change = waves.pending_lanes ? waves.pending_lanes : leg.lanes; change != geometry_.lane_count)
        want(change, leg);
    else want(geometry_.lane_count, next);
    _roads_wanted = wanted;
    _roads_ready.clear();
    bool missing = false;
    const double detail = _picture_detail();
    for (const auto& [l, cobbles] : wanted) {
        if (eng::TextureRef tex = _road_cache.get(road_key(l, cobbles, detail))) _roads_ready.push_back(std::move(tex));
        else missing = true;
    }
    _road_cache.trim();
    if (missing && !_baking_ahead) app_.tree().start(_bake_roads_ahead());
}

void Game::_ready_first_road() {
    const Route::Leg& first = Route::legs()[0];
    _roads_wanted = {{first.lanes, first.cobbled()}};
    _roads_ready.clear();
    if (eng::TextureRef tex = _road_cache.get(road_key(first.lanes, first.cobbled(), _picture_detail()))) {
        _roads_ready.push_back(std::move(tex));
        return;
    }
    _roads_soon = true;
    if (!_baking_ahead) app_.tree().start(_bake_roads_ahead());
}

bool Game::_showing_a_road_left_behind() const {
    for (const eng::Sprite* tile : road_tiles)
        if (tile->texture() &&
            std::find(_roads_ready.begin(), _roads_ready.end(), tile->texture()) == _roads_ready.end())
            return true;
    return false;
}

bool Game::_road_wanted(int lanes, bool cobbles) const {
    return std::find(_roads_wanted.begin(), _roads_wanted.end(), std::pair{lanes, cobbles}) != _roads_wanted.end();
}

bool Game::_first_road_ready() const {
    const Route::Leg& first = Route::legs()[0];
    return app_.recorded_fact(FIRST_ROAD_FACT,
                              _road_cache.contains(road_key(first.lanes, first.cobbled(), _picture_detail())));
}

eng::Task Game::_bake_roads_ahead() {
    // One picture at a time, a moment apart, so that a new leg's strips, baked on entering it, and
    // each road bake fall in frames of their own.
    constexpr int FRAMES_APART = 20;
    // A road a tile still shows that the route no longer wants goes first: the tile takes the
    // new one as it wraps, within a couple of seconds, so that the road left behind and the roads
    // ahead are not held side by side. Not after a run's end, whose successor's road is wanted
    // within the card's delay, and never for longer than this.
    constexpr int LONGEST_WAIT = 240;
    _baking_ahead = true;
    for (;;) {
        co_await app_.tree().frames(_roads_soon ? FRAMES_APART / 4 : FRAMES_APART);
        for (int waited = 0; !_roads_soon && waited < LONGEST_WAIT && _showing_a_road_left_behind();
             waited += FRAMES_APART)
            co_await app_.tree().frames(FRAMES_APART);
        const std::pair<int, bool>* next = nullptr;
        const double detail = _picture_detail();
        for (const auto& variant : _roads_wanted) {
            const std::string key = road_key(variant.first, variant.second, detail);
            if (!_road_cache.contains(key) && !_roads_baking.count(key)) {
                next = &variant;
                break;
            }
        }
        if (!next) break;
        // What a tile showed until it wrapped goes before the next picture comes, its pages handed
        // back at once rather than at the next second's trim.
        if (_road_cache.trim() > 0) eng::return_free_memory();
        co_await _road_texture(next->first, next->second, true);
    }
    _baking_ahead = false;
}

void Game::_rebake_road(const Route::Leg& leg) {
    _keep_roads_ready(leg);
    // A lane change's repaint asks for this leg's paving even when its rebake is dropped.
    _road_leg = &leg;
    if (_baking) return; // dropped, not queued: the next leg or lane change catches up
    app_.tree().start(_rebake(&leg));
}

eng::Task Game::_rebake(const Route::Leg* leg) {
    _baking = true;
    _pending_road_tex = co_await _road_texture(geometry_.lane_count, leg->cobbled());
    for (eng::Sprite* tile : road_tiles) {
        double half = tile->texture() ? tile->texture()->drawn_size().y / 2 : tile_height() / 2;
        bool off_screen = tile->position.y - half > geometry_.screen.y || tile->position.y + half < 0;
        if (!tile->texture() || off_screen) tile->set_texture(_pending_road_tex);
    }
    const double sw = side_strip_width(), th = tile_height();
    const int seed = area_seed(leg->area);
    for (bool far : {true, false}) {
        const double detail = _picture_detail();
        char name[96];
        std::snprintf(name, sizeof name, "%s-%s-%d", leg->skyline.c_str(), leg->facade.to_hex().c_str(), far ? 1 : 0);
        const std::string key = name + detail_suffix(detail);
        eng::TextureRef tex;
        if (eng::TextureRef cached = _strip_cache.get(key)) {
            tex = cached;
        } else {
            auto strip = std::make_unique<BuildingStrip>();
            strip->configure(sw, th, far, seed);
            strip->restyle(leg->skyline, leg->facade, leg->haze, seed);
            tex = co_await Baker::bake(app_, this, std::move(strip), int(sw), int(th), {int(sw) / 2.0, int(th) / 2.0},
                                       detail);
            // As many strips as at full detail: the pairs on screen and next, and some.
            _strip_cache.set_budget(size_t(double(STRIP_CACHE_BYTES) * detail * detail));
            _strip_cache.put(key, tex);
        }
        for (StripNode& s : strips)
            if (s.far == far) s.node->set_texture(tex);
    }
    _baking = false;
}

void Game::_show_pending_road() {
    if (!_pending_road_tex) return;
    for (eng::Sprite* tile : road_tiles) tile->set_texture(_pending_road_tex);
}

eng::CanvasItem* Game::_repaint_offscreen_tile(int count) {
    if (!_road_leg) return nullptr;
    const std::string key = road_key(count, _road_leg->cobbled(), _picture_detail());
    eng::TextureRef cached = _road_cache.get(key);
    if (!app_.recorded_fact(LANE_ROAD_FACT, cached != nullptr)) {
        // The route's next road is on its way (see _keep_roads_ready), or, gone since (made at
        // another detail, say), goes on its way now: the caller asks again.
        if (_road_wanted(count, _road_leg->cobbled())) {
            if (!_baking_ahead) app_.tree().start(_bake_roads_ahead());
            return nullptr;
        }
        // Never otherwise; should it happen, bake now and let the caller ask again.
        struct Job {
            static eng::Task run(Game* game, int lanes, bool cobbles) { co_await game->_road_texture(lanes, cobbles); }
        };
        app_.tree().start(Job::run(this, count, _road_leg->cobbled()));
        return nullptr;
    }
    const double limit = (rider ? rider->position.y : player_y()) - 200, half = tile_height() / 2;
    eng::Sprite* best = nullptr;
    for (eng::Sprite* tile : road_tiles)
        if (tile->position.y + half <= limit && (!best || tile->position.y < best->position.y)) best = tile;
    if (!best) return nullptr;
    // A replay's picture may be late where the recorded one was there: the lane changes on time,
    // over the road the tile shows.
    if (cached) {
        best->set_texture(cached);
        _pending_road_tex = cached;
    }
    return best;
}

bool Game::_riding_on_setts() {
    const double y = rider ? rider->position.y : player_y(), half = tile_height() / 2;
    bool on = false;
    for (eng::Sprite* tile : road_tiles) {
        if (!tile->texture()) continue;
        if (y < tile->position.y - half || y > tile->position.y + half) continue;
        on = _setts_textures.count(tile->texture().get()) > 0;
        break;
    }
    // Which picture a tile shows is the bakes' business.
    return app_.recorded_fact(SETTS_FACT, on);
}

void Game::_scroll_scenery(double travelled) {
    const double th = tile_height();
    for (eng::Sprite* tile : road_tiles) {
        tile->position.y += travelled;
        if (tile->position.y > 1.5 * th) {
            tile->position.y -= 2 * th;
            if (_pending_road_tex && tile->texture() != _pending_road_tex) tile->set_texture(_pending_road_tex);
        }
    }
    for (StripNode& s : strips) {
        s.node->position.y += travelled * s.factor;
        if (s.node->position.y > 1.5 * th) s.node->position.y -= 2 * th;
    }
}

void Game::_place_lamp(double y) {
    if (!decor) return;
    int side = random().randf() < 0.5 ? -1 : 1;
    auto* lamp = decor->make_child<Lamp>(side);
    lamp->position = {geometry_.screen.x / 2 + side * (road_width() / 2 + 60), y};
    lamp->z_index = level::LAMPS;
}

void Game::_place_traffic_light(double y) {
    if (!decor) return;
    int side = random().randf() < 0.5 ? -1 : 1;
    auto* light = decor->make_child<EventArt>(EventArt::Mode::TRAFFIC_LIGHT);
    light->position = {geometry_.screen.x / 2 + side * (road_width() / 2 + 90), y};
    light->scale = {side < 0 ? -2.2 : 2.2, 2.2};
    light->z_index = level::LAMPS;
}

void Game::_place_side_decoration(double y) {
    if (!decor) return;
    const Route::Leg* leg = Route::position_at(distance).leg;
    int side = random().randf() < 0.5 ? -1 : 1;
    bool pine = random().randf() < (leg ? leg->pines : 0.5);
    auto* tree = decor->make_child<Tree>(pine, side);
    tree->position = {geometry_.screen.x / 2 + side * (road_width() / 2 + 150), y};
    tree->z_index = level::SIDE_DECORATIONS;
}

} // namespace zelmor
