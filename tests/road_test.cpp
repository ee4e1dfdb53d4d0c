// The road: its baked pictures and their markings, which of them are kept ready for the route ahead,
// the seam between two tiles, the tiles' wrap and the textures they take, the repaint ahead of a
// lane change and the cobbles under the rider.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "game/art/baker.hpp"
#include "game/art/rider.hpp"
#include "game/art/road.hpp"
#include "support/game_harness.hpp"

using namespace zelmor;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;

namespace {

double lum(const eng::Image& img, int x, int y) {
    eng::Color c = img.get_pixel(x, y);
    return (c.r + c.g + c.b) / 3;
}

// The rows where bright runs start down one column (brighter than `threshold`).
std::vector<int> run_starts(const eng::Image& img, int x, double threshold) {
    std::vector<int> starts;
    bool was = lum(img, x, img.height() - 1) > threshold;
    for (int y = 0; y < img.height(); ++y) {
        bool is = lum(img, x, y) > threshold;
        if (is && !was) starts.push_back(y);
        was = is;
    }
    return starts;
}

// The pattern runs on across the seam when the gap from the last run to the next tile's first one
// equals the gap between runs within the tile.
void expect_seamless(const std::vector<int>& starts, int height, double step, const char* what) {
    ASSERT_GE(starts.size(), 2u) << what;
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], step, 1.5) << what;
    EXPECT_NEAR(height - starts.back() + starts.front(), step, 1.5) << what << " across the seam";
}

const Route::Leg& leg_named(const std::string& road) {
    for (const auto& leg : Route::legs())
        if (leg.road == road) return leg;
    return Route::legs().front();
}

// Holds the road pictures the route asks for on and around `road`, and runs the frames their bakes
// take.
void ready_roads_around(GameHarness& h, const std::string& road) {
    h->_keep_roads_ready(leg_named(road));
    for (int i = 0; i < 2000 && h->_baking_ahead; ++i) h.step();
}

std::vector<std::string> cached(GameHarness& h) {
    std::vector<std::string> keys = h->_road_cache.names();
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

TEST(RoadPictures, BakedWithTheirMarkingsAndASeamlessSeam) {
    GameHarness h(HarnessOptions{.draw = true});
    h.finish_startup();
    h->run().waves.pending_lanes = 3;
    ready_roads_around(h, "VIALE KANT"); // two lanes, then three
    const eng::TextureRef three_lanes = h->_road_cache.get("3-0");
    ready_roads_around(h, "PIAZZA SEMPIONE"); // the cobbles of two lanes, then of three
    EXPECT_EQ(cached(h), (std::vector<std::string>{"2-0", "2-1", "3-0", "3-1"})) << "the three lanes held here";
    EXPECT_EQ(h->_setts_textures,
              (std::set<const eng::Texture*>{h->_road_cache.get("2-1").get(), h->_road_cache.get("3-1").get()}));

    const eng::Image& two = h->_road_cache.get("2-0")->image();
    const eng::Image& three = three_lanes->image();
    ASSERT_EQ(two.width(), 900);
    ASSERT_EQ(two.height(), 2520);
    const double dash = RoadTile::fitted(2520, 330);
    EXPECT_DOUBLE_EQ(dash, 315);
    // Lane dashes down the middle of two lanes, at the thirds of three, never elsewhere.
    expect_seamless(run_starts(two, 450, 0.4), 2520, dash, "2-lane dashes");
    expect_seamless(run_starts(three, 300, 0.4), 2520, dash, "3-lane dashes");
    expect_seamless(run_starts(three, 600, 0.4), 2520, dash, "3-lane dashes");
    EXPECT_TRUE(run_starts(three, 450, 0.4).empty());
    EXPECT_GT(lum(two, 450, 75), 0.45);
    EXPECT_LT(lum(two, 450, 230), 0.2);
    // Kerbs: the kerb colour, the pale edge line on the road side of each, and the black joints
    // across them every 148 px, continuing across the seam.
    for (int x : {10, 889}) EXPECT_NEAR(two.get_pixel(x, 40).r, 0.20, 0.02) << x;
    for (int x : {30, 869}) EXPECT_GT(lum(two, x, 40), 0.3) << x;
    std::vector<int> joints;
    for (int y = 0; y < 2520; ++y)
        if (two.get_pixel(10, y).r < 0.16 && (joints.empty() || y > joints.back() + 2)) joints.push_back(y);
    expect_seamless(joints, 2520, RoadTile::fitted(2520, 150), "kerb joints");
    // Cat's eyes: amber on the edge lines from 60 px down, every 315 px.
    for (int x : {30, 869}) {
        eng::Color line = two.get_pixel(x, 40);
        std::vector<int> eyes;
        for (int y = 0; y < 2520; ++y) {
            eng::Color c = two.get_pixel(x, y);
            if (c.r - c.b > line.r - line.b + 0.15 && (eyes.empty() || y > eyes.back() + 10)) eyes.push_back(y);
        }
        ASSERT_FALSE(eyes.empty());
        EXPECT_NEAR(eyes.front(), 60, 1.5);
        expect_seamless(eyes, 2520, RoadTile::fitted(2520, 300), "cat's eyes");
    }
    // The setts are laid from the top on a 46 px grid that is not fitted to the tile.
    EXPECT_NE(std::fmod(2520.0, 46.0), 0.0);
}

TEST(RoadPictures, TheRouteAheadIsBakedAndWhatItLeftBehindIsLetGo) {
    GameHarness h;
    h.finish_startup();
    EXPECT_EQ(cached(h), (std::vector<std::string>{"2-0"})) << "the first leg's road, for the menu and every run";
    ready_roads_around(h, "VIA NOMENTANA");
    EXPECT_EQ(cached(h), (std::vector<std::string>{"2-0", "2-1"}));
    // On the ring road no cobbles are near: they go, but not the one a tile still shows.
    h->road_tiles[0]->set_texture(h->_road_cache.get("2-1"));
    ready_roads_around(h, "LO STRADONE");
    EXPECT_EQ(cached(h), (std::vector<std::string>{"2-0", "2-1", "3-0"}));
    EXPECT_EQ(h->_setts_textures, (std::set<const eng::Texture*>{h->_road_cache.get("2-1").get()}));
    h->road_tiles[0]->set_texture(nullptr);
    h->geometry().lane_count = 3;
    ready_roads_around(h, "LO STRADONE");
    EXPECT_EQ(cached(h), (std::vector<std::string>{"2-0", "3-0"})) << "the one a tile still shows";
    for (auto* t : h->road_tiles) t->set_texture(nullptr);
    h->_pending_road_tex = {};
    ready_roads_around(h, "LO STRADONE");
    EXPECT_EQ(cached(h), (std::vector<std::string>{"3-0"})) << "and not the first leg's, made again at a run's end";
}

TEST(RoadPictures, HeldAreTheRoadsTheRouteCanAskForNextInItsDirection) {
    // On entering a leg the road is asked for with the lanes of the moment, and again at its lane
    // change; the rider's road is held and the one asked for next. Legs by their place on the route.
    const std::vector<Route::Leg>& legs = Route::legs();
    const double back = Route::LEG_LENGTH + 100; // on the way back
    struct Case {
        int leg, lanes, pending;
        double distance;
        std::vector<std::string> held;
    } cases[] = {
        {5, 2, 0, 0, {"2-0", "2-1"}}, // before the square: its road on entering
        {6, 2, 3, 0, {"2-1", "3-1"}}, // on the square, its change to come
        {6, 3, 0, 0, {"3-0", "3-1"}}, // its change done: the next leg's, on entering it
        {6, 3, 0, back, {"3-0", "3-1"}}, {7, 3, 2, 0, {"2-0", "3-0"}},    // past the square, its change to come
        {7, 2, 0, 0, {"2-0"}},           {7, 2, 0, back, {"2-0", "2-1"}}, // the square next, on the way back
        {4, 2, 3, 0, {"2-0", "3-0"}},    {int(legs.size()) - 1, 3, 0, 0, {"3-0"}}, // where the rider turns round
        {0, 2, 0, back, {"2-0"}},
    };
    GameHarness h;
    h.finish_startup();
    // Only what the route holds: no tile shows a road.
    for (auto* t : h->road_tiles) t->set_texture(nullptr);
    h->_pending_road_tex = {};
    for (const Case& c : cases) {
        h->geometry().lane_count = c.lanes;
        h->run().waves.pending_lanes = c.pending;
        h->distance = c.distance;
        h->_keep_roads_ready(legs[size_t(c.leg)]);
        for (int i = 0; i < 2000 && h->_baking_ahead; ++i) h.step();
        EXPECT_EQ(cached(h), c.held) << legs[size_t(c.leg)].road << " with " << c.lanes << " lanes, at " << c.distance;
    }
}

TEST(RoadPictures, ARoadAskedForWhileItIsBakingIsShownOnceThatBakeEnds) {
    GameHarness h;
    h.start_run();
    h.step(6);
    h->run().waves.pending_lanes = 3;
    h->_keep_roads_ready(leg_named("VIALE KANT")); // its three lanes come next: baked ahead
    for (int i = 0; i < 400 && !h->_roads_baking.count("3-0"); ++i) h.step();
    ASSERT_TRUE(h->_roads_baking.count("3-0"));
    for (auto* t : h->road_tiles) t->position.y = -5000; // off screen: they take a new picture at once
    h->_apply_lanes(3, false);                           // asks for it before it is done
    auto road_bakes = [&h] {
        int n = 0;
        for (size_t i = 0; i < h->child_count(); ++i)
            if (auto* vp = dynamic_cast<eng::SubViewport*>(h->child(i)); vp && vp->width == 900) ++n;
        return n;
    };
    EXPECT_EQ(road_bakes(), 1) << "the one bake under way, not a second";
    for (int i = 0; i < 100 && h->_baking; ++i) h.step();
    const eng::TextureRef three = h->_road_cache.get("3-0");
    ASSERT_TRUE(three);
    EXPECT_EQ(h->_pending_road_tex, three);
    for (auto* t : h->road_tiles) EXPECT_EQ(t->texture(), three);
}

TEST(RoadPictures, TheRoadsAheadWaitForTheRoadLeftBehindToGoAWhile) {
    // A tile on screen keeps the road before a lane change until it wraps: the next bake waits
    // for it, and not for ever.
    for (bool wraps : {true, false}) {
        GameHarness h;
        h.start_run();
        h.step(6);
        const eng::TextureRef behind = eng::Texture::from_image(eng::Image(4, 4, {0, 0, 0, 1}));
        h->run().waves.pending_lanes = 3;
        h->_keep_roads_ready(leg_named("VIALE KANT")); // its three lanes come next: baked ahead
        int started = -1;
        for (int frame = 0; frame < 600 && started < 0; ++frame) {
            if (!wraps || frame < 100) h->road_tiles[0]->set_texture(behind); // still on screen
            else if (frame == 100) h->road_tiles[0]->set_texture(h->_pending_road_tex);
            h.step();
            if (h->_roads_baking.count("3-0") || h->_road_cache.contains("3-0")) started = frame;
        }
        if (wraps) EXPECT_TRUE(started > 100 && started < 160) << "soon after the tile wrapped, at " << started;
        else EXPECT_TRUE(started > 240 && started < 300) << "after the longest wait, at " << started;
    }
}

namespace {

// How many blocks of `block` x `block` pixels of `b` differ from those of `a` (of `scale` times the
// side, summed to the same area) by more than `tolerance` per pixel in some channel. The tile's own
// top and bottom edges aside.
int blocks_differing(const eng::Image& a, const eng::Image& b, int block, int scale, int tolerance) {
    int differ = 0;
    const int n = block * block;
    for (int by = block; by + 2 * block <= b.height(); by += block)
        for (int bx = 0; bx + block <= b.width(); bx += block)
            for (int k = 0; k < 4; ++k) {
                int sum_a = 0, sum_b = 0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        sum_b += b.data()[(size_t(y) * b.width() + x) * 4 + k];
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                sum_a += a.data()[(size_t(y * scale + dy) * a.width() + x * scale + dx) * 4 + k];
                    }
                if (std::abs(sum_a - sum_b * scale * scale) > n * scale * scale * tolerance) ++differ;
            }
    return differ;
}

eng::Task bake_cobbles(Game* game, double detail, bool in_bands, std::shared_ptr<eng::TextureRef> out) {
    auto tile = [](double top, double bottom) {
        auto t = std::make_unique<RoadTile>();
        t->configure(900, 2520, 3);
        t->set_cobbles(true);
        t->draw_only_rows(top, bottom);
        return std::unique_ptr<eng::CanvasItem>(std::move(t));
    };
    if (in_bands) *out = co_await Baker::bake_in_bands(game->app(), game, tile, 900, 2520, {450, 1260}, 128, 0, detail);
    else *out = co_await Baker::bake(game->app(), game, tile(-1e300, 1e300), 900, 2520, {450, 1260}, detail);
}

} // namespace

TEST(RoadPictures, BakedInBandsTheSameAsInOnePieceAndAtLowerDetailTheSamePicture) {
    GameHarness h(HarnessOptions{.draw = true});
    h.finish_startup();
    h->run().waves.pending_lanes = 3;
    ready_roads_around(h, "PIAZZA SEMPIONE"); // the cobbled ones go a band at a time
    auto bake = [&h](double detail, bool in_bands) {
        auto tex = std::make_shared<eng::TextureRef>(); // outlives the bake, however long it takes
        h.app().tree().start(bake_cobbles(h.operator->(), detail, in_bands, tex));
        for (int i = 0; i < 100 && !*tex; ++i) h.step();
        return *tex;
    };
    const eng::TextureRef whole = bake(1, false), half = bake(0.5, false), half_bands = bake(0.5, true);
    const eng::TextureRef most = bake(0.875, false), most_bands = bake(0.875, true); // rows of fractions
    ASSERT_TRUE(whole && half && half_bands && most && most_bands);
    const eng::TextureRef game_bands = h->_road_cache.get("3-1");
    ASSERT_TRUE(game_bands);
    ASSERT_EQ(game_bands->size(), whole->size());
    for (const eng::TextureRef& t : {half, half_bands, most, most_bands})
        EXPECT_EQ(t->drawn_size(), whole->drawn_size()) << "drawn at the full size";
    EXPECT_EQ(half->size(), (eng::Vec2{450, 1260}));
    EXPECT_EQ(most_bands->size(), (eng::Vec2{788, 2205}));
    // In blocks of 4 x 4: the software rasteriser cuts a long edge crossing a target's edge a pixel
    // differently (a single edge pixel may differ; at the tile's top and bottom the one-piece
    // target cuts what the bands' margins do not), while a stone misplaced, a band shifted or a
    // seam shows across whole blocks.
    EXPECT_EQ(blocks_differing(whole->image(), game_bands->image(), 4, 1, 6), 0)
        << "every stone where it was, no seam between the bands";
    EXPECT_EQ(blocks_differing(half->image(), half_bands->image(), 4, 1, 6), 0) << "at half detail too";
    // At seven eighths the vertices are not whole halves: a band's land a float's rounding away
    // from the one piece's, and where the software rasteriser joins two triangles of a translucent
    // shape (it draws their shared edge twice) the join falls on other pixels; a few blocks along
    // markings, where a band out of place would make thousands.
    EXPECT_LT(blocks_differing(most->image(), most_bands->image(), 4, 1, 6), 100) << "and at seven eighths";
    // The same picture at half the pixels: each of its pixels about what four of the whole one
    // average to, and the markings where the whole one has them, at half the coordinates.
    EXPECT_EQ(blocks_differing(whole->image(), half->image(), 16, 2, 24), 0) << "the same stones";
    auto brightest_column = [](const eng::Image& img, int from, int to) {
        int best = from;
        double most = -1;
        for (int x = from; x < to; ++x) {
            double sum = 0;
            for (int y = 0; y < img.height(); ++y) sum += lum(img, x, y);
            if (sum > most) most = sum, best = x;
        }
        return best;
    };
    const int line_x = brightest_column(whole->image(), 270, 330); // the first lane line, at 300
    EXPECT_NEAR(brightest_column(half->image(), 135, 165), line_x / 2.0, 1.0);
    const std::vector<int> dashes = run_starts(whole->image(), line_x, 0.3);
    const std::vector<int> half_dashes = run_starts(half->image(), line_x / 2, 0.3);
    ASSERT_EQ(half_dashes.size(), dashes.size());
    for (size_t i = 0; i < dashes.size(); ++i) EXPECT_NEAR(half_dashes[i], dashes[i] / 2.0, 1.0) << "dash " << i;
}

TEST(RoadTiles, WrapAboveTheOtherTileAndTakeThePendingPicture) {
    GameHarness h;
    h.finish_startup();
    h->run().waves.pending_lanes = 3;
    ready_roads_around(h, "VIALE KANT"); // its three lanes next
    auto& tiles = h->road_tiles;
    ASSERT_EQ(tiles.size(), 2u);
    tiles[0]->position.y = 3779;
    tiles[1]->position.y = 3779 - 2520;
    h->_pending_road_tex = h->_road_cache.get("3-0");
    h->_scroll_scenery(2);
    EXPECT_DOUBLE_EQ(tiles[0]->position.y, 3781 - 5040);
    EXPECT_EQ(tiles[0]->texture(), h->_road_cache.get("3-0")) << "took the pending picture as it wrapped";
    EXPECT_NE(tiles[1]->texture(), h->_road_cache.get("3-0")) << "the tile on screen kept its own";
    EXPECT_DOUBLE_EQ(tiles[1]->position.y - tiles[0]->position.y, 2520) << "right above the other";
}

TEST(RoadTiles, ALaneChangeWaitsForItsPictureToComeAheadAndBakesNoneOfItsOwn) {
    GameHarness h;
    h.start_run();
    h.step(6);
    // A tile still shows the road left behind: the bake ahead waits for it to go.
    const eng::TextureRef behind = eng::Texture::from_image(eng::Image(4, 4, {0, 0, 0, 1}));
    h->run().waves.pending_lanes = 3;
    h->_keep_roads_ready(leg_named("VIALE KANT"));
    for (int frame = 0; frame < 120; ++frame) {
        h->_clear_props(); // a clear road: only the picture holds the change back
        h->road_tiles[0]->set_texture(behind);
        h.step();
        ASSERT_FALSE(h->_roads_baking.count("3-0")) << "no bake of the lane change's own, at frame " << frame;
    }
    EXPECT_EQ(h->geometry().lane_count, 2);
    h->road_tiles[0]->set_texture(h->_road_cache.get("2-0"));
    int frames = 0;
    for (; frames < 1500 && h->geometry().lane_count != 3; ++frames) {
        h->_clear_props();
        h.step();
    }
    EXPECT_EQ(h->geometry().lane_count, 3) << "the change once its picture came";
    EXPECT_EQ(h->_pending_road_tex, h->_road_cache.get("3-0"));

    // A change whose picture went after the bakes ahead ended (the pictures' detail changed, say)
    // is not left waiting: the picture is baked ahead again.
    h->run().waves.pending_lanes = 2;
    h->_keep_roads_ready(leg_named("VIALE KANT"));
    for (int i = 0; i < 2000 && h->_baking_ahead; ++i) h.step();
    h->_road_cache.clear();
    h->_roads_ready.clear();
    for (auto* t : h->road_tiles) t->set_texture(h->_pending_road_tex);
    ASSERT_FALSE(h->_road_cache.contains("2-0"));
    for (frames = 0; frames < 1500 && h->geometry().lane_count != 2; ++frames) {
        h->_clear_props();
        h.step();
    }
    EXPECT_EQ(h->geometry().lane_count, 2) << "the change back, its picture made again";
}

TEST(RoadTiles, ANewRunShowsTheFirstLegsRoadOnBothTiles) {
    // Also after a run that ended on the square, which lets the first leg's road go: it is made
    // again within the card's delay, and a tap before that starts the run once it is.
    for (bool tap_early : {false, true}) {
        GameHarness h;
        h.start_run();
        // As on the square: no tile shows the first leg's road (nor waits the bakes for it to go).
        h->_pending_road_tex = {};
        for (auto* t : h->road_tiles) t->set_texture(nullptr);
        ready_roads_around(h, "PIAZZA SEMPIONE");
        h->_pending_road_tex = h->_road_cache.get("3-1");
        for (auto* t : h->road_tiles) t->set_texture(h->_pending_road_tex);
        h->_road_cache.trim();
        ASSERT_FALSE(h->_road_cache.contains("2-0"));
        h->_game_over();
        int frames = 0;
        if (tap_early) {
            h->_reset_run();
            EXPECT_EQ(h->state, Game::State::OVER) << "the tap waits for the road";
            for (; frames < 200 && h->state == Game::State::OVER; ++frames) h.step();
        } else {
            for (; frames < 200 && !h->_first_road_ready(); ++frames) h.step();
            h->_reset_run();
        }
        EXPECT_LE(frames, int(Game::RESTART_DELAY * 60)) << (tap_early ? "tapped early" : "tapped late");
        ASSERT_EQ(h->state, Game::State::PLAYING);
        for (auto* t : h->road_tiles) EXPECT_EQ(t->texture(), h->_road_cache.get("2-0"));
    }
}

TEST(RoadTiles, TheCardMakesTheFirstLegsRoadBesideNoPictureButTheOneItShows) {
    // A run ends on the square, the tiles showing its three cobbled lanes, and the two-lane
    // cobbles the last picture used: neither wanted nor shown any more, it goes before the first
    // leg's road is made, not after (a window would hold three roads at once).
    GameHarness h;
    h.start_run();
    h->_pending_road_tex = {};
    for (auto* t : h->road_tiles) t->set_texture(nullptr);
    ready_roads_around(h, "PIAZZA SEMPIONE");
    h->_pending_road_tex = h->_road_cache.get("3-1");
    for (auto* t : h->road_tiles) t->set_texture(h->_pending_road_tex);
    ASSERT_TRUE(h->_road_cache.get("2-1"));
    h->_road_cache.trim();
    ASSERT_FALSE(h->_road_cache.contains("2-0"));
    h->_game_over();
    for (int i = 0; i < 200 && h->_roads_baking.empty(); ++i) h.step();
    ASSERT_FALSE(h->_roads_baking.empty()) << "the first leg's road on its way";
    EXPECT_EQ(cached(h), (std::vector<std::string>{"3-1"}));
}

TEST(RoadTiles, RepaintChoosesTheHighestTileWellAheadOfTheRider) {
    GameHarness h;
    h.start_run();
    h->run().waves.pending_lanes = 3;
    ready_roads_around(h, "VIALE KANT"); // its three lanes next
    auto& tiles = h->road_tiles;
    // Qualifies only while its bottom is at least 200 px above the rider: centre <= 76.
    tiles[0]->position.y = 77 + 2520;
    tiles[1]->position.y = 77;
    EXPECT_EQ(h->_repaint_offscreen_tile(3), nullptr);
    tiles[0]->position.y = 76 + 2520;
    tiles[1]->position.y = 76;
    eng::CanvasItem* tile = h->_repaint_offscreen_tile(3);
    EXPECT_EQ(tile, tiles[1]);
    EXPECT_EQ(tiles[1]->texture(), h->_road_cache.get("3-0"));
    EXPECT_EQ(tiles[0]->texture(), h->_road_cache.get("2-0")) << "the tile under the rider is left alone";
    EXPECT_EQ(h->_pending_road_tex, h->_road_cache.get("3-0"));
}

TEST(RoadTiles, CobblesRumbleOnlyOnceTheCobbledTileReachesTheRider) {
    GameHarness h;
    h.start_run();
    h.step(6); // the run's own rebake of its first leg's roadside ends (a bake takes frames)
    ready_roads_around(h, "VIA NOMENTANA");
    EXPECT_FALSE(h->_riding_on_setts());
    // Both tiles visible: the leg's cobbles wait for the next wrap.
    h->road_tiles[0]->position.y = 1400;
    h->road_tiles[1]->position.y = 1400 - 2520;
    h->_rebake_road(leg_named("PIAZZA SEMPIONE"));
    EXPECT_EQ(h->_pending_road_tex, h->_road_cache.get("2-1")) << "the lane count is still 2";
    EXPECT_FALSE(h->_riding_on_setts());
    double scrolled = 0;
    while (!h->_riding_on_setts() && scrolled < 6000) {
        h->_scroll_scenery(20);
        scrolled += 20;
    }
    EXPECT_TRUE(h->_riding_on_setts());
    // Both tiles were on screen and kept tarmac: the lower one (centre 1400) must wrap, after
    // 2380 px, and come back down to the rider at 1536, another 1536 px.
    EXPECT_NEAR(scrolled, 2380 + 1536, 20);
    for (auto* t : h->road_tiles) t->set_texture(nullptr);
    EXPECT_FALSE(h->_riding_on_setts()) << "no tile with a picture: no cobbles";
}
