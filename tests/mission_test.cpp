// Per-leg missions: the table by leg index, the counting rules, payment and the leg's end.
#include <gtest/gtest.h>

#include "game/ride/mission_run.hpp"
#include "support/scratch_files.hpp"

using zelmor::MissionRun;
using zelmor::Progress;
using Kind = Progress::Mission::Kind;

namespace {

// A fresh temporary directory and a fresh run for each test. The tests pass distances in by hand,
// so no ride has to be simulated.
class Missions : public ::testing::Test {
protected:
    // Must stay above progress: members are built in declaration order, and the initialiser of
    // progress calls dir.path().
    test::TempDir dir;
    Progress progress{dir.path()};
    MissionRun run;

    // Reports the pick-ups one by one with an update after each and adds up what was paid, so a
    // mission that paid twice would show in the total.
    std::int64_t take_suppli(int n) {
        std::int64_t paid = 0;
        for (int i = 0; i < n; ++i) {
            run.on_suppli();
            paid += run.update(0.0, progress);
        }
        return paid;
    }
};

} // namespace

TEST(MissionTable, ForLegGivesTheSameMissionEveryTime) {
    struct Row {
        Kind kind;
        std::int64_t amount, reward;
        const char* label;
    };
    const Row C5{Kind::COLLECT, 5, 200, "PRENDI 5 SUPPLÌ"}, C8{Kind::COLLECT, 8, 320, "PRENDI 8 SUPPLÌ"},
        C7{Kind::COLLECT, 7, 280, "PRENDI 7 SUPPLÌ"}, C6{Kind::COLLECT, 6, 240, "PRENDI 6 SUPPLÌ"},
        G5{Kind::GRAZE, 5, 300, "SFIORA 5 MACCHINE"}, K{Kind::CLEAN, 300, 300, "300 M SENZA BOTTE"};
    // The kind follows leg % 3: collect, graze, clean. The amount to collect goes round 5, 8, 7, 6
    // by leg / 3, so leg 18 gives 18 / 3 = 6, 6 % 4 = 2, hence 7. A collection pays 40 a piece: 7
    // gives 280.
    const std::vector<Row> table = {C5, G5, K, C8, G5, K, C7, G5, K, C6, G5, K, C5, G5, K, C8, G5, K, C7};
    // Stops here on a wrong length, since the loop below indexes the table up to 18.
    ASSERT_EQ(table.size(), 19u);
    for (int leg = 0; leg < 19; ++leg) {
        const auto m = Progress::Mission::for_leg(leg);
        EXPECT_EQ(m.kind, table[leg].kind) << leg;
        EXPECT_EQ(m.amount, table[leg].amount) << leg;
        EXPECT_EQ(m.reward(), table[leg].reward) << leg;
        EXPECT_EQ(m.label(), table[leg].label) << leg;
    }
    EXPECT_EQ(Progress::Mission::done_notice(200), "FATTO! +200");
}

TEST_F(Missions, TheFifthSuppliOnLegZeroPaysOnce) {
    run.reset();
    run.start(0, 0.0, true);
    EXPECT_EQ(take_suppli(4), 0);
    EXPECT_EQ(run.hud_line(0.0), "PRENDI 5 SUPPLÌ · 4/5");
    EXPECT_EQ(take_suppli(1), 200);
    EXPECT_TRUE(run.mission_done);
    EXPECT_EQ(progress.quarters_cleared, 1) << "raised at once, in memory";
    EXPECT_EQ(take_suppli(3), 0) << "further SUPPLÌ on the leg pay nothing more";
    EXPECT_EQ(progress.quarters_cleared, 1);
    EXPECT_EQ(run.hud_line(0.0), "PRENDI 5 SUPPLÌ · FATTO!");
}

TEST_F(Missions, LeavingTheLegDropsAnUnfinishedMission) {
    run.reset();
    // Leg 3 asks for 8, so seven pick-ups leave it one short.
    run.start(3, 100.0, true);
    EXPECT_EQ(take_suppli(7), 0);
    EXPECT_EQ(run.mission_count, 7);
    // Starting a leg replaces the mission and zeroes the count. Four near misses of the five then
    // leave this one unpaid too.
    run.start(4, 900.0, true);
    EXPECT_EQ(run.mission->kind, Kind::GRAZE);
    EXPECT_EQ(run.mission_count, 0) << "the count does not carry over";
    EXPECT_FALSE(run.mission_done);
    for (int i = 0; i < 4; ++i) run.on_near_miss();
    EXPECT_EQ(run.update(950.0, progress), 0);
    EXPECT_EQ(progress.quarters_cleared, 0);
}

TEST_F(Missions, CountingFollowsTheMissionKind) {
    run.start(1, 0.0, true); // GRAZE 5
    // Nine is well past the target of five, so a wrong count could not go unnoticed.
    for (int i = 0; i < 9; ++i) run.on_suppli();
    EXPECT_EQ(run.mission_count, 0) << "SUPPLÌ do not count for a graze";
    // Every near miss the run counts, on a vehicle or on any other obstacle, is one more.
    for (int i = 0; i < 4; ++i) run.on_near_miss();
    EXPECT_EQ(run.update(10.0, progress), 0);
    EXPECT_EQ(run.hud_line(10.0), "SFIORA 5 MACCHINE · 4/5");
    run.on_near_miss();
    EXPECT_EQ(run.update(10.0, progress), 300);

    run.start(0, 0.0, true); // COLLECT 5
    for (int i = 0; i < 9; ++i) run.on_near_miss();
    EXPECT_EQ(run.mission_count, 0) << "near misses do not count for a collection";
}

TEST_F(Missions, ACleanLegPaysAfterThreeHundredMetresFromItsStart) {
    // 17 % 3 = 2, a clean leg. It starts at 11000 m, so it is due at 11300 m; measured from the
    // start of the run it would pay at once.
    run.start(17, 11000.0, true); // the first leg met again after the far end
    EXPECT_EQ(run.mission->kind, Kind::CLEAN);
    // A tenth of a metre short pays nothing, while exactly 300 m is enough.
    EXPECT_EQ(run.update(11299.9, progress), 0);
    EXPECT_EQ(run.hud_line(11120.4), "300 M SENZA BOTTE · 120/300");
    EXPECT_EQ(run.update(11300.0, progress), 300);
    EXPECT_EQ(run.update(11400.0, progress), 0);
    EXPECT_EQ(progress.quarters_cleared, 1);
}

TEST_F(Missions, NothingRunsOutsidePlay) {
    run.reset();
    EXPECT_FALSE(run.mission);
    // With no mission set, mission_done reads true, so the flag alone does not tell that one was
    // completed.
    EXPECT_TRUE(run.mission_done);
    EXPECT_EQ(run.hud_line(0.0), "");
    run.start(0, 0.0, false); // a leg applied on the menu
    EXPECT_FALSE(run.mission);
    run.on_suppli();
    EXPECT_EQ(run.update(5000.0, progress), 0);

    // Leg 2 is a clean leg: had reset() left it running, the update at 400 m would pay its 300.
    run.start(2, 0.0, true);
    run.reset(); // the next run starts from nothing
    EXPECT_FALSE(run.mission);
    EXPECT_TRUE(run.mission_done);
    EXPECT_EQ(run.update(400.0, progress), 0);
}
