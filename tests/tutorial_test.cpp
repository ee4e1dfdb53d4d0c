// The one-time pothole prompt: which pothole starts it, the slow motion, how it ends, and when
// the device remembers it.
#include <gtest/gtest.h>

#include "game/art/rider.hpp"
#include "game/ride/prop.hpp"
#include "game/save/progress.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Progress;
using zelmor::Prop;
using zelmor::testing::GameHarness;

namespace {

// Leaves exactly one prop on the road: a pothole `ahead` px above the rider in lane `lane`.
Prop* only_pothole(GameHarness& h, int lane, double ahead) {
    // Marks the nodes before emptying the list, because the list holds only handles: clearing it
    // alone would leave the old props standing in the world.
    for (auto& p : h->props)
        if (auto* prop = p.get()) prop->queue_free();
    h->props.clear();
    auto* prop = h->world->make_child<Prop>(Prop::Kind::POTHOLE);
    prop->lane = lane;
    prop->position = {h->lane_x(lane), h->rider->position.y - ahead};
    h->props.emplace_back(prop);
    return prop;
}

// Passes over a prompt already marked for deletion, since a marked node stays among the children
// until the frame ends.
eng::Node* prompt(Game& g) {
    for (auto& c : g.hud_root->children())
        if (c->name == "tutorial" && !c->is_queued_for_deletion()) return c.get();
    return nullptr;
}

// Opens the saved progress afresh instead of reading pothole_taught, so it shows what reached
// storage and not what the game holds in memory.
bool stored(GameHarness& h) { return Progress(h.user_data()).load_bool(Progress::POTHOLE_TAUGHT, false); }

} // namespace

TEST(PotholePrompt, TriggersOnlyForAPotholeInTheOwnLaneWithinReach) {
    struct Row {
        int lane_offset;
        double ahead;
        bool triggers;
    };
    // The reach is open at both ends: 281 and 1099 px start the prompt, 280 and 1100 do not.
    const Row rows[] = {
        {0, 1100, false}, {0, 1099, true}, {0, 600, true},  {0, 281, true},
        {0, 280, false},  {0, 100, false}, {1, 600, false}, {-1, 600, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "offset " << row.lane_offset << ", " << row.ahead << " px ahead");
        GameHarness h;
        h.start_run();
        if (row.lane_offset != 0) h->lane = row.lane_offset < 0 ? 1 : 0; // the neighbour is on the road
        only_pothole(h, h->lane + row.lane_offset, row.ahead);
        // Called without stepping a frame, so the scroll cannot shift the distance off the edge
        // being tested.
        h->_update_tutorial();
        EXPECT_EQ(h->tutorial_target.is_valid(), row.triggers);
        EXPECT_EQ(prompt(h.game()) != nullptr, row.triggers);
        EXPECT_DOUBLE_EQ(h.app().tree().time_scale, row.triggers ? 0.32 : 1.0);
    }
}

TEST(PotholePrompt, AWheelieEndsItOnTheNextFrameAndItIsStored) {
    GameHarness h;
    h.start_run();
    only_pothole(h, h->lane, 700);
    h->_update_tutorial();
    ASSERT_TRUE(h->tutorial_target.is_valid());
    h.tap({540, 900}); // a wheelie
    ASSERT_GT(h->wheelie_timer, 0);
    h.step();
    EXPECT_FALSE(h->tutorial_target.is_valid());
    EXPECT_DOUBLE_EQ(h.app().tree().time_scale, 1.0);
    EXPECT_TRUE(h->pothole_taught);
    EXPECT_TRUE(stored(h));
    h.step(20); // the prompt fades out
    EXPECT_EQ(prompt(h.game()), nullptr);

    // Never again on this device, not even in a new launch.
    only_pothole(h, h->lane, 700);
    h->_update_tutorial();
    EXPECT_FALSE(h->tutorial_target.is_valid());
    // A second harness over the same user data stands for a new launch; the flag can reach it only
    // through storage.
    GameHarness next({.user_data = h.user_data()});
    next.finish_startup();
    EXPECT_TRUE(next->pothole_taught);
}

TEST(PotholePrompt, APotholeThatGoesByOrIsRemovedEndsItAsTaught) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "gone by");
        GameHarness h;
        h.start_run();
        Prop* hole = only_pothole(h, h->lane, 700);
        h->_update_tutorial();
        ASSERT_TRUE(h->tutorial_target.is_valid());
        if (removed) {
            hole->queue_free(); // as a shield absorbing it would
        } else {
            // 99 px below the rider is still inside the 100 px allowance, so this update must
            // leave the prompt running; 101 px then ends it.
            hole->position.y = h->rider->position.y + 99;
            h->_update_tutorial();
            EXPECT_TRUE(h->tutorial_target.is_valid()) << "not yet 100 px below";
            hole->position.y = h->rider->position.y + 101;
        }
        h->_update_tutorial();
        EXPECT_FALSE(h->tutorial_target.is_valid());
        EXPECT_TRUE(stored(h));
    }
}

// The end of a run neither lifts the slow motion nor counts as a lesson. Starting the next run
// resets the time scale, the prompt and the target without storing anything.
TEST(PotholePrompt, ARunEndingDuringItStaysSlowUntilTheNextRun) {
    GameHarness h;
    h.start_run();
    only_pothole(h, h->lane, 700);
    h->_update_tutorial();
    ASSERT_TRUE(h->tutorial_target.is_valid());
    h->_game_over();
    h.step(30);
    EXPECT_EQ(h->state, Game::State::OVER);
    EXPECT_DOUBLE_EQ(h.app().tree().time_scale, 0.32);
    EXPECT_NE(prompt(h.game()), nullptr) << "the prompt shows on the game-over card";
    EXPECT_FALSE(h->pothole_taught);
    // This also removes the old target, which an update during a run would take as taught, as in
    // the removed case above. No frame is stepped before _start_run, so that cannot happen here.
    // At 3000 the new pothole lies below the rider and cannot start another prompt.
    only_pothole(h, h->lane, 700)->position.y = 3000; // off the road, whoever clears the props
    h->_start_run();
    h.step();
    EXPECT_DOUBLE_EQ(h.app().tree().time_scale, 1.0);
    EXPECT_EQ(prompt(h.game()), nullptr);
    EXPECT_FALSE(h->tutorial_target.is_valid());
    EXPECT_FALSE(stored(h)) << "so the lesson can come again";
}
