// Replays: a recorded run plays back headless to the same state, frame by frame; a state that
// parts from the recording, a damaged file and a foreign one each say so.
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "game/app_info.hpp"
#include "game/game.hpp"
#include "support/game_harness.hpp"
#include "support/scratch_files.hpp"

using namespace zelmor;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;
using State = Game::State;

namespace {

// Plays `path` back headless as `zelmor --headless --replay path` does; `tamper` may change the
// game before the first frame. Returns the exit status and what the replay printed.
std::pair<int, std::string> replay(const std::string& path, const std::function<void(Game&)>& tamper = {}) {
    zelmor::testing::use_italian_texts();
    eng::Options options;
    options.headless = true;
    options.replay = path;
    ::testing::internal::CaptureStderr();
    int code = -1;
    {
        eng::App app(options, zelmor::app_info());
        if (!app.error().empty()) {
            ::testing::internal::GetCapturedStderr();
            return {1, app.error()};
        }
        Game* game = app.tree().set_root(std::make_unique<Game>(app));
        if (tamper) tamper(*game);
        code = app.run();
    }
    return {code, ::testing::internal::GetCapturedStderr()};
}

class Replays : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.file("run.zrp");
    int lane_changes = 0, wheelies = 0, crashes = 0;

    // An autopilot run with a crash and the restart after it; the player's own swipes and taps on
    // top, so input events are in the recording too.
    void record() {
        GameHarness h({.switches = {"auto"}, .seed = 7, .record = path});
        int lane = -1;
        bool in_wheelie = false;
        State last = State::MENU;
        for (int frame = 0; frame < 1500; ++frame) {
            if (frame % 240 == 100) h.swipe({540, 1200}, {frame % 480 == 100 ? 800.0 : 280.0, 1200});
            if (frame % 300 == 150) h.tap({540, 1000});
            h.step();
            if (h->state == State::PLAYING && lane >= 0 && h->lane != lane) ++lane_changes;
            lane = h->lane;
            if (h->wheelie_timer > 0 && !in_wheelie) ++wheelies;
            in_wheelie = h->wheelie_timer > 0;
            if (h->state == State::OVER && last != State::OVER) ++crashes;
            last = h->state;
        }
    }
};

} // namespace

TEST_F(Replays, AnAutopilotRunWithLaneChangesWheeliesAndACrashPlaysBackToTheSameState) {
    record();
    ASSERT_GT(lane_changes, 2);
    ASSERT_GT(wheelies, 0);
    ASSERT_GT(crashes, 0);
    const auto [code, said] = replay(path);
    EXPECT_EQ(code, 0) << said;
    EXPECT_NE(said.find("1500 frames, the same state as the recording to the end"), std::string::npos) << said;
}

TEST_F(Replays, AStateThatPartsIsFoundWithinASecondAndExitsThree) {
    record();
    // One draw of the gameplay generator that the recorded run did not make: the first check, a
    // second in, must see it.
    const auto [code, said] = replay(path, [](Game& game) { game.random().randf(); });
    EXPECT_EQ(code, 3);
    EXPECT_NE(said.find("the runs part at frame 60 "), std::string::npos) << said;
}

TEST_F(Replays, DamagedForeignAndCutShortFilesSaySo) {
    record();
    const std::string good = test::read_file(path);
    ASSERT_GT(good.size(), 200u);
    const std::string other = dir.file("other.zrp");
    struct Row {
        std::string bytes;
        const char* says;
    };
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    std::string newer = good;
    newer[8] = 9;
    const Row rows[] = {
        {flipped, "it is damaged: the block at byte "},
        {"[zelmor]\nbest=3\n", "it is not a replay of this game"},
        {newer, "it is in replay format 9, and this game reads format 1"},
        {good.substr(0, 12), "it is damaged: it stops before the end of its start"},
        {"", "it is not a replay of this game"},
    };
    for (const Row& r : rows) {
        test::write_file(other, r.bytes);
        const auto [code, said] = replay(other);
        EXPECT_EQ(code, 1) << r.says;
        EXPECT_NE(said.find(r.says), std::string::npos) << said;
        EXPECT_NE(said.find(other), std::string::npos) << "the message names the file: " << said;
    }
    // A run killed while recording leaves whole blocks and a partial one: those play, and it says
    // where the recording stops.
    test::write_file(other, good.substr(0, good.size() - 7));
    const auto [code, said] = replay(other);
    EXPECT_EQ(code, 0) << said;
    EXPECT_NE(said.find("without its end (the recorded game was cut short)"), std::string::npos) << said;
}

TEST_F(Replays, StartFromTheRecordedSettingsWithoutTheLeaderboardSecret) {
    test::TempDir player;
    test::write_file(player.file("zelmor.cfg"),
                     "[zelmor]\nbest=1234\n\n[progress]\nplayerName=\"ZELMOR\"\nplayerSecret=\"s3cr3t\"\n");
    {
        GameHarness h({.switches = {"auto"}, .seed = 7, .user_data = player.path(), .record = path});
        h.step(200);
    }
    const std::string bytes = test::read_file(path);
    EXPECT_EQ(bytes.find("s3cr3t"), std::string::npos) << "a recording is made to be shared";
    EXPECT_NE(bytes.find("best=1234"), std::string::npos);
    std::int64_t best = 0;
    std::string name;
    const auto [code, said] = replay(path, [&](Game& game) {
        best = game.progress->best;
        name = game.progress->load_text(Progress::name_key(""));
    });
    EXPECT_EQ(code, 0) << said;
    EXPECT_EQ(best, 1234);
    EXPECT_EQ(name, "ZELMOR");
    EXPECT_NE(test::read_file(player.file("zelmor.cfg")).find("s3cr3t"), std::string::npos)
        << "the player's own file keeps it";
}
