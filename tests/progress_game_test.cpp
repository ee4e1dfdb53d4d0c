// The game's use of the progress store through the real frame loop: start-up reads the file,
// missions pay into the run's score, and the game over writes the run.
#include <gtest/gtest.h>

#include "engine/config_file.hpp"
#include "engine/label.hpp"
#include "game/board/leaderboard.hpp"
#include "support/game_harness.hpp"
#include "support/scratch_files.hpp"

using zelmor::Game;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;

TEST(GameProgress, StartUpTakesTheBestAndThePotholeFlagFromTheFile) {
    test::TempDir dir;
    test::write_file(dir.file("zelmor.cfg"), "[zelmor]\nbest=777\n\n[progress]\npotholeTaught=true\n");
    HarnessOptions options;
    // Points the game at the directory that holds the planted file; it has to be set before the
    // harness is constructed.
    options.user_data = dir.path();
    GameHarness h(options);
    h.finish_startup();
    EXPECT_EQ(h->best_score, 777);
    EXPECT_TRUE(h->pothole_taught);
}

TEST(GameProgress, ASettingThatDoesNotReadCostsItselfAlone) {
    test::TempDir dir;
    // Only windowHeight=abc fails to read. It sits in the last section, and the values of the two
    // sections before it must still arrive.
    test::write_file(dir.file("zelmor.cfg"), "[zelmor]\nbest=777\n\n[progress]\npotholeTaught=true\n"
                                             "playerTestName=\"ZELDA\"\nplayerTestSecret=\"s\"\n\n"
                                             "[preferences]\nwindowHeight=abc\n");
    GameHarness h({.user_data = dir.path()});
    h.finish_startup();
    EXPECT_EQ(h->best_score, 777);
    EXPECT_TRUE(h->pothole_taught);
    // The name comes from playerTestName, so the board in this build uses the "Test" keys and not
    // playerName.
    EXPECT_EQ(h->board->player_name, "ZELDA");
}

TEST(GameProgress, AMissionPaysIntoTheScoreAndTheGameOverStoresTheRun) {
    GameHarness h;
    h.start_run();
    h.step();
    h->_start_mission(0); // what applying leg 0 does
    // Five SUPPLÌ complete mission 0. The 200 points and the cleared quarter are checked after the
    // next frame step.
    for (int i = 0; i < 5; ++i) h->mission_run.on_suppli();
    h.step();
    EXPECT_EQ(h->mission_score, 200);
    EXPECT_EQ(h->progress->quarters_cleared, 1);
    bool notice = false;
    for (const auto& child : h->hud_root->children())
        if (child->name == "mission_notice") notice = true;
    EXPECT_TRUE(notice);
    // Ten more frames with the mission already complete must not pay the 200 again.
    h.step(10);
    EXPECT_EQ(h->mission_score, 200) << "paid once";

    // Score and distance are taken before _game_over, to be compared with what it writes.
    const int score = h->current_score();
    const double distance = h->distance;
    h->_game_over();
    EXPECT_EQ(h->best_score, score);
    eng::ConfigFile file;
    ASSERT_EQ(file.load(h.user_data() + "/zelmor.cfg"), eng::ConfigFile::LoadResult::OK);
    EXPECT_EQ(file.get_int("zelmor", "best"), score);
    // The file holds whole metres, so the fraction is cut off here as well, not rounded.
    EXPECT_EQ(file.get_int("zelmor", "bestDistance"), static_cast<std::int64_t>(distance));
    EXPECT_EQ(file.get_int("zelmor", "quarters"), 1);
    EXPECT_EQ(test::permissions(h.user_data() + "/zelmor.cfg"), 0600);

    h.step(60); // the notice fades out and goes
    for (const auto& child : h->hud_root->children()) EXPECT_NE(child->name, "mission_notice");
}

TEST(GameProgress, NoMissionOutsideARun) {
    GameHarness h;
    h.finish_startup();
    // Start-up is finished but start_run was not called, so the request must leave mission_run
    // without a mission.
    h->_start_mission(1);
    EXPECT_FALSE(h->mission_run.mission);
}
