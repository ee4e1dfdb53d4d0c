// Ranked runs: a run played on the board's seed and recorded alone plays back in a fresh game
// (`zelmor --verify`) to the same score, whichever runs came before it; a recording that a real
// run cannot make is refused, a damaged one says so.
#include <functional>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/replay.hpp"
#include "game/app_info.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"
#include "support/game_harness.hpp"
#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

using namespace zelmor;
using zelmor::testing::GameHarness;
using State = Game::State;

namespace {

struct Verdict {
    int code = -1;
    std::string said;
};

// `zelmor --verify path`, in this process.
Verdict verify(const std::string& path) {
    zelmor::testing::use_italian_texts();
    eng::Options options;
    options.verify = path;
    ::testing::internal::CaptureStdout();
    Verdict v;
    {
        eng::App app(options, zelmor::app_info());
        if (!app.error().empty()) {
            ::testing::internal::GetCapturedStdout();
            return {1, app.error()};
        }
        app.tree().set_root(std::make_unique<Game>(app));
        v.code = app.run();
    }
    v.said = ::testing::internal::GetCapturedStdout();
    return v;
}

struct Played {
    int score = 0;
    double distance = 0;
    int frames = 0;
    int lanes = 0; // at the end
};

// The player's hand: it looks at the road as the autopilot does and swipes and taps (every event
// goes into the recording), and now and then it slips, so that sooner or later the rider goes down.
// With `turning_detail`, the pictures' detail changes every few seconds, as a window's does when
// its render scale goes to its lowest and back.
void ride_until_over(GameHarness& h, Played& out, bool careless = false, bool turning_detail = false) {
    for (int f = 0; f < 60 * 600 && h->state != State::OVER; ++f) {
        if (turning_detail && f % 150 == 75) h.app().renderer().set_low_detail(f % 300 == 75);
        if (!careless && f % 6 == 0 && f % 7200 < 6000) {
            const Game::Threat own = h->_pilot_threat(h->lane);
            if (own.jump && own.gap < 460) h.tap({540, 1200});
            else if (own.gap < 460) {
                const int left = h->lane > 0 ? h->lane - 1 : h->lane;
                const int right = h->lane + 1 < h->geometry().lane_count ? h->lane + 1 : h->lane;
                const int to = h->_pilot_threat(left).gap >= h->_pilot_threat(right).gap ? left : right;
                if (to != h->lane) h.swipe({540, 1200}, {to < h->lane ? 260.0 : 820.0, 1210});
            }
        }
        h.step();
        ++out.frames;
    }
    out.score = h->current_score();
    out.lanes = h->geometry().lane_count;
    out.distance = h->distance;
}

// A settings file where the film has been seen: the harness then needs no switch to skip it.
std::string seen_everything() { return "[zelmor]\nbest=0\n\n[progress]\nintroSeen=true\nguideSeen=true\n"; }

// To the menu, with no switch at all (a ranked run is played with none).
void to_menu(GameHarness& h) {
    h.finish_startup();
    for (int i = 0; i < 600 && h->state != State::MENU; ++i) {
        if (i % 30 == 0) h.key(eng::Key::ENTER);
        h.step();
    }
    ASSERT_EQ(h->state, State::MENU);
}

// A copy of a recording with its start or records changed on the way.
void rewrite(const std::string& from, const std::string& to, const std::function<void(eng::ReplayStart&)>& start,
             const std::function<bool(eng::ReplayReader::Record&, int index)>& record = {}) {
    eng::ReplayReader in;
    ASSERT_TRUE(in.load(from)) << in.error();
    eng::ReplayStart s = in.start();
    if (start) start(s);
    eng::ReplayWriter out;
    ASSERT_TRUE(out.open(to));
    out.start(s);
    eng::ReplayReader::Record r;
    int index = 0;
    while (in.next(r)) {
        if (record && !record(r, index++)) continue;
        switch (r.kind) {
        case eng::ReplayReader::Record::Kind::FRAMES:
            for (uint64_t i = 0; i < r.count; ++i) out.frame(r.delta, false);
            break;
        case eng::ReplayReader::Record::Kind::INPUT: out.input(r.event); break;
        case eng::ReplayReader::Record::Kind::FOCUS: out.focus(r.focused); break;
        case eng::ReplayReader::Record::Kind::REPLY: out.reply(r.request, r.reply); break;
        case eng::ReplayReader::Record::Kind::FACT: out.copy_fact(r.fact, r.ask, r.answer); break;
        case eng::ReplayReader::Record::Kind::CHECK: out.check(r.hash); break;
        case eng::ReplayReader::Record::Kind::END: out.finish(r.hash); return;
        }
    }
}

class RankedRuns : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.file("run.zrp");

    // A first run on the clock's seed, then a ranked one on `seed` after it.
    Played record_second_run(uint64_t seed, const std::string& to, bool turning_detail = false) {
        test::write_file(dir.file("zelmor.cfg"), seen_everything());
        GameHarness h({.seed = 99, .user_data = dir.path(), .intro = true});
        to_menu(h);
        h.tap({540, 1200});
        Played first;
        ride_until_over(h, first, true);
        EXPECT_EQ(h->state, State::OVER);
        // The card takes a tap after 0.8 s of game time (slowed down when the pothole prompt was up).
        for (int i = 0; i < 600 && h->elapsed <= Game::RESTART_DELAY; ++i) h.step();
        h->play_next_run_on(seed, to);
        h.tap({540, 1200});
        Played second;
        if (h->state == State::OVER) {
            // The card's restart waits for the first road's picture: the run starts with a frame.
            h.step();
            second.frames = 1;
        }
        EXPECT_EQ(h->state, State::PLAYING);
        ride_until_over(h, second, false, turning_detail);
        EXPECT_EQ(h->state, State::OVER);
        EXPECT_FALSE(h->ranked_run_recording()) << "the recording ends with the run";
        return second;
    }
};

} // namespace

TEST_F(RankedRuns, ARunAfterAnotherPlaysBackInAFreshGameToTheSameScore) {
    // On this seed the run goes past the first change of the lane count, whose road tile must
    // come down the road at the same moment in both games.
    const Played played = record_second_run(4243, path);
    ASSERT_EQ(played.lanes, 3);
    const Verdict v = verify(path);
    EXPECT_EQ(v.code, 0) << v.said;
    EXPECT_NE(v.said.find("verified score=" + std::to_string(played.score) + " "), std::string::npos) << v.said;
    EXPECT_NE(v.said.find("frames=" + std::to_string(played.frames) + " "), std::string::npos) << v.said;
    // The seed decides the road: the same hand on another seed rides another run.
    const Played elsewhere = record_second_run(4242, dir.file("other.zrp"));
    EXPECT_NE(elsewhere.frames, played.frames);
}

TEST_F(RankedRuns, ARunWhosePicturesCameLateInItsWindowPlaysBackToo) {
    const Played played = record_second_run(4243, path, true);
    ASSERT_EQ(played.lanes, 3);
    const Verdict v = verify(path);
    EXPECT_EQ(v.code, 0) << v.said;
    EXPECT_NE(v.said.find("verified score=" + std::to_string(played.score) + " "), std::string::npos) << v.said;
}

TEST_F(RankedRuns, AFirstRunFromTheMenuPlaysBackToo) {
    test::write_file(dir.file("zelmor.cfg"), seen_everything());
    Played played;
    {
        GameHarness h({.seed = 5, .user_data = dir.path(), .intro = true});
        to_menu(h);
        h.step(45);
        h->play_next_run_on(77, path);
        h.tap({540, 1200});
        ride_until_over(h, played);
    }
    const Verdict v = verify(path);
    EXPECT_EQ(v.code, 0) << v.said;
    EXPECT_NE(v.said.find("verified score=" + std::to_string(played.score) + " "), std::string::npos) << v.said;
}

TEST_F(RankedRuns, WhatNoRealRunMakesIsRefusedAndDamageIsSaid) {
    record_second_run(4242, path);
    const std::string bad = dir.file("bad.zrp");
    int first_input = -1;
    {
        eng::ReplayReader in;
        ASSERT_TRUE(in.load(path));
        eng::ReplayReader::Record r;
        for (int i = 0; in.next(r); ++i)
            if (r.kind == eng::ReplayReader::Record::Kind::INPUT) {
                first_input = i;
                break;
            }
    }
    ASSERT_GE(first_input, 0);
    struct Row {
        const char* what;
        std::function<void(eng::ReplayStart&)> start;
        std::function<bool(eng::ReplayReader::Record&, int)> record;
        const char* says;
        int code = 3; // refused; 1: the file is damaged
    };
    const Row rows[] = {
        {"another seed", [](eng::ReplayStart& s) { s.seed += 1; }, {}, "refused: the run parts from its recording"},
        {"an input moved",
         {},
         [&](eng::ReplayReader::Record& r, int i) {
             if (i == first_input) r.event.position.x = 1080 - r.event.position.x;
             return true;
         },
         "refused: the run parts from its recording"},
        {"the autopilot", [](eng::ReplayStart& s) { s.game_args = {"auto"}; }, {}, "developer switch 'auto'"},
        {"an event switch",
         [](eng::ReplayStart& s) {
             s.game_args = {"realboard", "rain"};
         },
         {},
         "switch 'rain'"},
        {"another version", [](eng::ReplayStart& s) { s.version = "0.0.1"; }, {}, "recorded by version 0.0.1"},
        {"frames too short",
         {},
         [](eng::ReplayReader::Record& r, int) {
             r.delta = 1.0 / 400;
             return true;
         },
         "which no real run has"},
        {"frames too long",
         {},
         [](eng::ReplayReader::Record& r, int) {
             r.delta = 0.25;
             return true;
         },
         "it is damaged",
         1},
        {"its end cut off",
         {},
         [](eng::ReplayReader::Record& r, int) { return r.kind != eng::ReplayReader::Record::Kind::END; },
         "stops before the run's end"},
    };
    for (const Row& row : rows) {
        rewrite(path, bad, row.start, row.record);
        const Verdict v = verify(bad);
        EXPECT_EQ(v.code, row.code) << row.what << ": " << v.said;
        EXPECT_NE(v.said.find(row.says), std::string::npos) << row.what << ": " << v.said;
    }
    // A damaged file is not refused but said to be damaged: a bit of its seed, past the magic, the
    // format and its start's size (a bit of a block's size may read as a file cut short instead).
    std::string bytes = test::read_file(path);
    bytes[8 + 2 + 4] ^= 0x40;
    test::write_file(bad, bytes);
    const Verdict damaged = verify(bad);
    EXPECT_EQ(damaged.code, 1) << damaged.said;
    EXPECT_NE(damaged.said.find("it is damaged"), std::string::npos) << damaged.said;
}

TEST_F(RankedRuns, TheProgramSaysItsVerdictOnOneLineWithItsExitStatus) {
    const Played played = record_second_run(4242, path);
    const std::string program = std::string(ZELMOR_BUILD_DIR) + "/zelmor";
    auto run = [&](const std::string& file, std::string& line) {
        test::ChildProcess child({program, "--verify", file}, dir.file("verify.err"), {"SDL_AUDIODRIVER=dummy"});
        line = child.read_line();
        const std::string more = child.read_line(std::chrono::milliseconds(2000));
        EXPECT_EQ(more, "") << "one line only";
        return child.wait();
    };
    std::string line;
    EXPECT_EQ(run(path, line), 0);
    EXPECT_EQ(line.rfind("verified score=" + std::to_string(played.score) + " ", 0), 0u) << line;
    const std::string bad = dir.file("bad.zrp");
    rewrite(path, bad, [](eng::ReplayStart& s) { s.game_args = {"auto"}; });
    EXPECT_EQ(run(bad, line), 3);
    EXPECT_EQ(line.rfind("refused: ", 0), 0u) << line;
    test::write_file(bad, "ZMREPLAY");
    EXPECT_EQ(run(bad, line), 1);
    EXPECT_EQ(line, "damaged: it is not a replay of this game");
}
