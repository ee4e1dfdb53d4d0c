// Hit effects through the real game: how many pieces each effect makes, where they go, and that
// they leave when their animation ends.
#include <gtest/gtest.h>

#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/ride/prop.hpp"
#include "game/screens/effects.hpp"
#include "support/game_harness.hpp"

using namespace zelmor;
using zelmor::testing::GameHarness;

namespace {
using zelmor::testing::named_children;
} // namespace

TEST(Effects, ABurstIsFourteenAdditiveSparksThatFlyOutAndGo) {
    GameHarness h;
    h.start_run();
    // The distances below are measured from the burst's fixed point, so the ride stands still
    // while the sparks fly.
    h->speed = 0;
    h->effects().burst({500, 800}, Palette::SODIUM);
    auto sparks = named_children(h->effects().layer, "spark");
    ASSERT_EQ(sparks.size(), 14u);
    for (auto* s : sparks) {
        EXPECT_EQ(s->blend, eng::BlendMode::ADD);
        EXPECT_EQ(s->z_index, 34);
    }
    h.step(20);
    // Looked up afresh, because a spark freed during the steps would leave a dangling pointer in
    // the earlier list.
    for (auto* s : named_children(h->effects().layer, "spark")) {
        double d = (s->position - eng::Vec2{500, 800}).length();
        EXPECT_GT(d, 20);
        EXPECT_LT(d, 290 + 1);
    }
    // Now 32 steps after the burst, 20 and then 12.
    h.step(12);
    EXPECT_TRUE(named_children(h->effects().layer, "spark").empty()) << "gone after 0.45 s";
}

TEST(Effects, AnExplosionIsTwoBurstsDebrisSmokeFireballAndFlash) {
    GameHarness h;
    h.start_run();
    // Zeroed so that the 46 read at the end comes from this explosion alone; no step runs in
    // between that could change it.
    h->_shake = 0;
    h->effects().explosion({540, 700});
    EXPECT_EQ(named_children(h->effects().layer, "spark").size(), 28u);
    auto debris = named_children(h->effects().layer, "debris");
    ASSERT_EQ(debris.size(), 12u);
    // Light pieces are told from dark by a red channel above 0.5: 4 of the 12, leaving 8 dark. The
    // cast is unchecked, so debris must stay a ColorRect.
    int light = 0;
    for (auto* d : debris) light += static_cast<eng::ColorRect*>(d)->color().r > 0.5;
    EXPECT_EQ(light, 4);
    EXPECT_EQ(named_children(h->effects().layer, "smoke").size(), 7u);
    EXPECT_EQ(named_children(h->effects().layer, "glow").size(), 2u) << "a fireball and a core flash";
    EXPECT_DOUBLE_EQ(h->_shake, 46);
}

TEST(Effects, AnOilSplashThrowsNineDropsToEachSideAndTwoSmearsUnderTheProps) {
    GameHarness h;
    h.start_run();
    h->speed = 0;
    h->effects().oil_splash({540, 900});
    ASSERT_EQ(named_children(h->effects().layer, "oil_drop").size(), 18u);
    auto smears = named_children(h->effects().layer, "oil_smear");
    ASSERT_EQ(smears.size(), 2u);
    EXPECT_EQ(smears[0]->z_index, 4);
    h.step(9); // the fast outward throw is over
    int left = 0, right = 0;
    // Sides are judged from the splash's own x of 540; a drop exactly there would count as right.
    for (auto* d : named_children(h->effects().layer, "oil_drop")) (d->position.x < 540 ? left : right)++;
    EXPECT_EQ(left, 9);
    EXPECT_EQ(right, 9);
    h.step(40);
    EXPECT_TRUE(named_children(h->effects().layer, "oil_drop").empty());
    EXPECT_TRUE(named_children(h->effects().layer, "oil_smear").empty());
}

TEST(Effects, APopTakesThePickupOffTheRoadWithABurst) {
    GameHarness h;
    h.start_run();
    // With the road emptied, props.empty() below speaks only of the pickup added here.
    h->_clear_props(); // the run's opening SUPPLÌ
    auto* p = h->world->make_child<Prop>(Prop::Kind::SUPPLI);
    p->lane = h->lane;
    p->box = {200, 200};
    // The pickup shares the rider's lane and position, so the direct collision check meets it
    // without a step moving anything first.
    p->position = {h->lane_x(h->lane), h->player_y()};
    // The world owns the node, while props holds a plain pointer to it; the test needs both
    // entries to see the pickup leave the list and be queued for deletion.
    h->props.push_back(p);
    h->_check_collisions(); // collected: popped
    EXPECT_TRUE(h->props.empty());
    // Deletion is only queued and no step has run since, so p can still be read.
    EXPECT_TRUE(p->is_queued_for_deletion());
    EXPECT_EQ(named_children(h->effects().layer, "spark").size(), 14u);
}

TEST(Effects, ABackfireFlaresAnOrangeFlameUnlessTheNitroBurns) {
    GameHarness h;
    h.start_run();
    // The flag is false here, as no boost is running just after the start, so the orange flame is
    // chosen.
    h->effects().backfire(h->rider, h->run().power.boost_timer > 0);
    auto flames = named_children(h->rider, "backfire");
    ASSERT_EQ(flames.size(), 1u);
    EXPECT_EQ(flames[0]->z_index, -3);
    EXPECT_DOUBLE_EQ(flames[0]->position.x, 46);
    h.step(12);
    EXPECT_TRUE(named_children(h->rider, "backfire").empty()) << "gone within 0.15 s";

    // With the nitro on, the blue flame is punched instead and a blue burst shows behind.
    auto* nitro = h->rider->make_child<eng::CanvasItem>("nitro");
    // The height starts at 0.86, so a reading above 1.0 three steps after the backfire shows that
    // it grew.
    nitro->scale = {0.72, 0.86};
    h->run().power.boost_timer = 2;
    // queue_free only marks the sparks and the step after it removes them, so the 14 counted below
    // all come from the second backfire.
    for (auto* s : named_children(h->effects().layer, "spark")) s->queue_free();
    h.step();
    h->effects().backfire(h->rider, h->run().power.boost_timer > 0);
    EXPECT_TRUE(named_children(h->rider, "backfire").empty());
    auto sparks = named_children(h->effects().layer, "spark");
    ASSERT_EQ(sparks.size(), 14u);
    EXPECT_EQ(static_cast<eng::ColorRect*>(sparks[0])->color(), (eng::Color{0.35, 0.65, 1.0, 1}));
    h.step(3);
    EXPECT_GT(nitro->scale.y, 1.0) << "swollen by the punch";
}

// The effects on a layer of the test's own, silent, with the shakes they ask for recorded: an
// explosion shakes hard, a backfire lightly, and the backfire's flame sits on the rider given.
TEST(Effects, OnTheirOwnTheyShakeThroughTheCallbackTheyAreGiven) {
    GameHarness h;
    h.finish_startup();
    // Declared before fx, whose callback refers to it, so it outlives fx.
    std::vector<double> shakes;
    auto* layer = h->make_child<eng::CanvasItem>("test_layer");
    Effects fx(h.app().random(), h->texts(), h->geometry(), [&shakes](double s) { shakes.push_back(s); });
    // The layer is set after construction and before the first effect, since the pieces are added
    // under it.
    fx.layer = layer;
    fx.explosion({540, 700});
    EXPECT_EQ(named_children(layer, "debris").size(), 12u);
    auto* rider = layer->make_child<eng::CanvasItem>("rider");
    fx.backfire(rider, false);
    EXPECT_EQ(named_children(rider, "backfire").size(), 1u);
    // Comparing the whole list checks the order and that each effect asked for one shake: 46 from
    // the explosion, then 9 from the backfire.
    EXPECT_EQ(shakes, (std::vector<double>{46, 9}));
    // The layer goes with its pieces still on it, and the step carries out the deletion while fx
    // and shakes still exist.
    layer->queue_free();
    h.step();
}
