// Replays: a recorded run plays back headless to the same state, frame by frame; a state that
// parts from the recording, a damaged file and a foreign one each say so. Recordings come from
// strangers: hostile files are refused unplayed, and a replay talks to no server.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>

#include "engine/app.hpp"
#include "engine/replay.hpp"
#include "game/app_info.hpp"
#include "game/board/leaderboard.hpp"
#include "game/board/name_entry.hpp"
#include "game/game.hpp"
#include "game/save/settings_file.hpp"
#include "support/board_server.hpp"
#include "support/game_harness.hpp"
#include "support/scratch_files.hpp"

using namespace zelmor;
using zelmor::testing::BoardServer;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;
using State = Game::State;

namespace {

// Plays `path` back headless as `zelmor --headless --replay path` does; `tamper` may change the
// game before the first frame. With `background_writes` the settings are written on their thread,
// as the game has them. Returns the exit status and what the replay printed.
struct ReplayAsked {
    bool accept_cut_short = false;
    bool background_writes = false;
};
std::pair<int, std::string> replay(const std::string& path, const std::function<void(Game&)>& tamper = {},
                                   ReplayAsked asked = {}) {
    zelmor::testing::use_italian_texts();
    eng::Options options;
    options.headless = true;
    options.replay = path;
    options.accept_cut_short = asked.accept_cut_short;
    ::testing::internal::CaptureStderr();
    int code = -1;
    {
        std::optional<BackgroundSettingsWrites> writes;
        if (asked.background_writes) writes.emplace();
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
    // Where replays make their scratch directories, to see that none is left.
    std::string scratch = dir.file("tmp");
    std::string old_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";

    void SetUp() override {
        std::filesystem::create_directory(scratch);
        setenv("TMPDIR", scratch.c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", old_tmpdir.c_str(), 1);
    }
    std::vector<std::string> scratch_left() const {
        std::vector<std::string> left = test::list_dir(scratch);
        std::erase_if(left, [](const std::string& name) { return !name.starts_with("zelmor-replay-"); });
        return left;
    }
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

// A window makes its pictures at its own detail, which follows the render scale, and each takes
// frames to make: the run went on where they were there (the restart that waited for its first
// road, the lane change that waited for its road, the cobbles under the rider). Recorded with
// the detail changing behind each game-over card and in the ride, the run replays headless, at
// full detail, to the same state.
TEST_F(Replays, ARunWhosePicturesCameLateReplaysWhereTheyAreThereAtOnce) {
    int waits = 0, restarts = 0;
    {
        GameHarness h({.switches = {"auto"}, .seed = 7, .record = path});
        bool low = false, turned = false;
        State last = State::MENU;
        for (int frame = 0; frame < 4800; ++frame) {
            // Just before the restart, once the first road is there at the old detail.
            const bool before_restart = h->state == State::OVER && h->elapsed > 1.0 && !turned;
            turned = h->state == State::OVER && (turned || before_restart);
            const bool in_ride = h->state == State::PLAYING && frame % 400 == 200;
            if (before_restart || in_ride) h.app().renderer().set_low_detail(low = !low);
            last = h->state;
            h.step();
            if (h->_restart_asked && last == State::OVER && h->state == State::OVER) ++waits;
            if (last == State::OVER && h->state == State::PLAYING) ++restarts;
        }
    }
    ASSERT_GT(restarts, 1);
    ASSERT_GT(waits, 0); // the first road was not there at a restart
    const auto [code, said] = replay(path);
    EXPECT_EQ(code, 0) << said;
    EXPECT_NE(said.find("4800 frames, the same state as the recording to the end"), std::string::npos) << said;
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
        {newer, "it is in replay format 9, and this game reads formats 1 to 3"},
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
    // A run killed while recording leaves whole blocks and a partial one: those play, it says
    // where the recording stops, and it does not agree unless asked to take that as agreeing.
    test::write_file(other, good.substr(0, good.size() - 7));
    const auto [code, said] = replay(other);
    EXPECT_EQ(code, 4) << said;
    EXPECT_NE(said.find("without its end (the recorded game was cut short)"), std::string::npos) << said;
    EXPECT_EQ(replay(other, {}, {.accept_cut_short = true}).first, 0);
    EXPECT_TRUE(scratch_left().empty());
}

TEST_F(Replays, OneBitFlippedInABlockSizeNeverAgrees) {
    record();
    const std::string good = test::read_file(path);
    // The start block's size field is at byte 10; the first records block follows it.
    const size_t second = 10 + 8 + (uint8_t(good[10]) | uint8_t(good[11]) << 8 | uint8_t(good[12]) << 16);
    const std::string other = dir.file("flipped.zrp");
    for (const size_t at : {size_t{10}, second})
        for (int bit = 0; bit < 32; ++bit) {
            std::string flipped = good;
            flipped[at + size_t(bit / 8)] ^= char(1 << (bit % 8));
            test::write_file(other, flipped);
            const auto [code, said] = replay(other);
            EXPECT_NE(code, 0) << "bit " << bit << " of the size at byte " << at << ": " << said;
        }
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

namespace {

// A recording put together by hand, with honest checksums around whatever it holds.
struct Forged {
    static void u32(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    }
    static void varint(std::string& out, uint64_t v) {
        for (; v >= 0x80; v >>= 7) out += char((v & 0x7F) | 0x80);
        out += char(v);
    }
    static void signed_varint(std::string& out, int64_t v) { varint(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    static void text(std::string& out, const std::string& s) {
        varint(out, s.size());
        out += s;
    }
    static uint32_t crc32(const std::string& data) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : data) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    }
    // A start of the given fixed step, switches and files.
    static std::string start(uint64_t fps = 60, uint64_t args = 0, const std::vector<std::string>& files = {}) {
        std::string s(8, '\0'); // the seed
        varint(s, fps);
        s += '\0';
        text(s, "test");
        varint(s, args);
        for (uint64_t i = 0; i < args; ++i) text(s, "");
        varint(s, files.size());
        for (const std::string& name : files) {
            text(s, name);
            text(s, "[zelmor]\n");
        }
        return s;
    }
    static std::string end(uint64_t frames) {
        std::string s(1, char(6));
        varint(s, frames);
        return s + std::string(8, '\0');
    }

    std::string bytes;
    explicit Forged(std::string start_block, int format = 2) : bytes("ZMREPLAY") {
        bytes += char(format);
        bytes += '\0';
        block(start_block);
    }
    Forged& block(const std::string& payload) {
        u32(bytes, uint32_t(payload.size()));
        bytes += payload;
        u32(bytes, crc32(payload));
        return *this;
    }
};

std::string frame(int64_t change) {
    std::string s(1, char(1));
    Forged::signed_varint(s, change);
    return s;
}
std::string repeat(uint64_t count) {
    std::string s(1, char(2));
    Forged::varint(s, count);
    return s;
}
std::string input_at(int64_t dx, int64_t dy) {
    std::string s = {char(3), char(0), char(0)};
    Forged::signed_varint(s, dx);
    Forged::signed_varint(s, dy);
    return s + std::string(3, '\0'); // button, key, character
}
std::string reply(long status) {
    std::string s(1, char(7));
    Forged::varint(s, 1);
    s += char(3);
    Forged::signed_varint(s, status);
    Forged::text(s, "{}");
    Forged::text(s, "");
    return s;
}

std::string fact(uint64_t which, uint64_t ask, uint64_t answer) {
    std::string s = {char(8), char(which)};
    Forged::varint(s, ask);
    return s + char(answer);
}

} // namespace

// Each of these once played: for hours, into gigabytes, through signed overflow, or writing
// thousands of files. Each is now refused before a frame runs, saying why.
TEST_F(Replays, HostileRecordingsAreRefusedUnplayed) {
    struct Row {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const int64_t big = INT64_MAX / 2;
    std::vector<std::string> many_files;
    for (int i = 0; i < 2000; ++i) many_files.push_back("f" + std::to_string(i));
    const Row rows[] = {
        {"a frame of 10^12 us", Forged(Forged::start(0)).block(frame(1'000'000'000'000) + Forged::end(1)).bytes,
         "a record does not read"},
        {"a frame longer than live play gives", Forged(Forged::start(0)).block(frame(100'001) + Forged::end(1)).bytes,
         "a record does not read"},
        {"frame times that add up past any bound",
         Forged(Forged::start(0)).block(frame(big) + frame(big) + frame(big) + Forged::end(3)).bytes,
         "a record does not read"},
        {"2^62 frames", Forged(Forged::start()).block(repeat(uint64_t(1) << 62) + Forged::end(0)).bytes,
         "a record does not read"},
        {"ten million frames of no time", Forged(Forged::start(0)).block(repeat(10'000'000) + Forged::end(0)).bytes,
         "a record does not read"},
        {"positions that overflow",
         Forged(Forged::start())
             .block(input_at(big, big) + input_at(big, big) + input_at(big, big) + Forged::end(0))
             .bytes,
         "a record does not read"},
        {"a status no server sends", Forged(Forged::start()).block(reply(70000) + Forged::end(0)).bytes,
         "a record does not read"},
        {"a reply in a format without replies", Forged(Forged::start(), 1).block(reply(200) + Forged::end(0)).bytes,
         "a record does not read"},
        {"a fact in a format without facts", Forged(Forged::start(), 2).block(fact(0, 0, 0) + Forged::end(0)).bytes,
         "a record does not read"},
        {"a fact no game asks", Forged(Forged::start(), 3).block(fact(eng::MAX_FACTS, 0, 0) + Forged::end(0)).bytes,
         "a record does not read"},
        {"an ask past any frame's",
         Forged(Forged::start(), 3).block(fact(0, eng::MAX_FACT_ASKS, 0) + Forged::end(0)).bytes,
         "a record does not read"},
        {"an answer neither yes nor no", Forged(Forged::start(), 3).block(fact(0, 0, 2) + Forged::end(0)).bytes,
         "a record does not read"},
        {"more changed answers than a frame holds",
         Forged(Forged::start(), 3)
             .block([] {
                 std::string s;
                 for (unsigned i = 0; i <= eng::MAX_FACT_CHANGES; ++i) s += fact(0, i, i % 2);
                 return s + repeat(1) + Forged::end(1);
             }())
             .bytes,
         "a record does not read"},
        {"a million switches", Forged(Forged::start(60, 1'000'000)).bytes, "its start does not read"},
        {"thousands of settings files", Forged(Forged::start(60, 0, many_files)).bytes, "its start does not read"},
        {"the same file twice", Forged(Forged::start(60, 0, {"zelmor.cfg", "zelmor.cfg"})).bytes,
         "its start does not read"},
        {"a step that wraps to 60 fps", Forged(Forged::start((uint64_t(1) << 32) + 60)).bytes,
         "its start does not read"},
    };
    for (const Row& r : rows) {
        const std::string file = dir.file("forged.zrp");
        test::write_file(file, r.bytes);
        eng::ReplayReader reader;
        EXPECT_FALSE(reader.load(file)) << r.what;
        EXPECT_NE(reader.error().find(r.says), std::string::npos) << r.what << ": " << reader.error();
    }
    // A settings file's name is a plain name: nothing that leaves the scratch directory or means
    // something else on another system.
    for (const std::string& name :
         std::vector<std::string>{"../zelmor.cfg", "a/b", ".", "..", ".hidden", std::string("a\0b", 3), "c:x", ""}) {
        const std::string file = dir.file("forged.zrp");
        test::write_file(file, Forged(Forged::start(60, 0, {name})).block(Forged::end(0)).bytes);
        eng::ReplayReader reader;
        EXPECT_FALSE(reader.load(file)) << name;
        EXPECT_NE(reader.error().find("a settings file has no usable name"), std::string::npos) << reader.error();
    }
    // The well-formed forgery reads: the table's refusals are the bounds, not the forging.
    test::write_file(dir.file("forged.zrp"), Forged(Forged::start(0, 2, {"zelmor.cfg"}), 3)
                                                 .block(frame(16'667) + repeat(58) + input_at(8640, 15360) +
                                                        reply(200) + fact(1, 3, 0) + repeat(1) + Forged::end(60))
                                                 .bytes);
    eng::ReplayReader reader;
    EXPECT_TRUE(reader.load(dir.file("forged.zrp"))) << reader.error();
    EXPECT_TRUE(reader.complete());
    // Through the game, a hostile file leaves nothing behind.
    test::write_file(dir.file("forged.zrp"), Forged(Forged::start(60, 0, many_files)).block(Forged::end(0)).bytes);
    const auto [code, said] = replay(dir.file("forged.zrp"));
    EXPECT_EQ(code, 1) << said;
    EXPECT_TRUE(scratch_left().empty());
}

TEST_F(Replays, FilesThatAreNoRecordingSayWhatTheyAre) {
    eng::ReplayReader reader;
    EXPECT_FALSE(reader.load(dir.path()));
    EXPECT_NE(reader.error().find("it is a directory, not a recording"), std::string::npos) << reader.error();
    // Larger than any recording: refused unread (the file is sparse: it takes no disk).
    const std::string huge = dir.file("huge.zrp");
    test::write_file(huge, "ZMREPLAY");
    ASSERT_EQ(::truncate(huge.c_str(), off_t(eng::ReplayReader::MAX_FILE_BYTES) + 1), 0);
    EXPECT_FALSE(reader.load(huge));
    EXPECT_NE(reader.error().find("larger than any recording"), std::string::npos) << reader.error();
}

// What the writer puts down, the reader gives back: frame times at and off the fixed step, and the
// board's replies.
TEST_F(Replays, TheWriterAndTheReaderAgreeOnEveryRecord) {
    {
        eng::ReplayWriter writer;
        ASSERT_TRUE(writer.open(path));
        writer.start({.seed = 3, .fixed_fps = 60});
        for (double delta : {1.0 / 60, 1.0 / 60, 0.05, 0.05, 1.0 / 60}) writer.frame(delta, delta != 0.05);
        writer.reply(1, {.started = true, .transferred = true, .status = 200, .body = "{\"ok\":1}"});
        writer.reply(2, {.started = true, .error = "Timeout was reached"});
        writer.frame(1.0 / 60, true);
        writer.finish(99);
    }
    eng::ReplayReader reader;
    ASSERT_TRUE(reader.load(path)) << reader.error();
    std::vector<double> deltas;
    std::vector<eng::HttpReply> replies;
    eng::ReplayReader::Record r;
    while (reader.next(r)) {
        if (r.kind == eng::ReplayReader::Record::Kind::FRAMES) deltas.insert(deltas.end(), r.count, r.delta);
        if (r.kind == eng::ReplayReader::Record::Kind::REPLY) {
            EXPECT_EQ(r.request, replies.size() + 1);
            replies.push_back(r.reply);
        }
    }
    EXPECT_EQ(deltas, (std::vector<double>{1.0 / 60, 1.0 / 60, 0.05, 0.05, 1.0 / 60, 1.0 / 60}));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0].ok());
    EXPECT_EQ(replies[0].body, "{\"ok\":1}");
    EXPECT_FALSE(replies[1].transferred);
    EXPECT_EQ(replies[1].error, "Timeout was reached");
}

// The game's asks of the platform, frame by frame, get in a replay the answers the platform gave
// the recorded run, though only the changed ones are kept (ahead of their frame, which may be one
// of many at the same time): at and off the fixed step.
TEST_F(Replays, TheRecordedFactsAnswerAsThePlatformDid) {
    using Asks = std::vector<std::pair<unsigned, bool>>; // a frame's asks in order: the fact, its answer
    const std::vector<Asks> frames = {
        {{0, true}},  {{0, false}, {1, false}, {0, false}},
        {},           {{0, false}, {0, true}, {0, false}},
        {{1, true}},  {{2, false}},
        {},           {{2, false}, {2, true}, {1, true}},
        {{0, false}}, {{0, true}},
    };
    for (const int fps : {0, 60}) {
        {
            eng::ReplayWriter writer;
            ASSERT_TRUE(writer.open(path));
            writer.start({.seed = 3, .fixed_fps = fps});
            for (size_t i = 0; i < frames.size(); ++i) {
                writer.frame(1.0 / 60, fps > 0);
                for (const auto& [which, answer] : frames[i]) writer.fact(which, answer);
                if (i == 4) writer.check(1);
            }
            writer.finish(2);
        }
        eng::ReplayReader reader;
        ASSERT_TRUE(reader.load(path)) << reader.error();
        eng::RecordedFacts facts;
        std::vector<Asks> replayed;
        eng::ReplayReader::Record r;
        while (reader.next(r)) {
            if (r.kind == eng::ReplayReader::Record::Kind::FACT) facts.put(r);
            if (r.kind != eng::ReplayReader::Record::Kind::FRAMES) continue;
            for (uint64_t i = 0; i < r.count && replayed.size() < frames.size(); ++i) {
                Asks asked;
                for (const auto& ask : frames[replayed.size()]) asked.push_back({ask.first, facts.answer(ask.first)});
                replayed.push_back(asked);
                facts.end_frame();
            }
        }
        EXPECT_EQ(replayed, frames) << "at " << fps << " fps";
    }
}

namespace {

// Raises `signal` in the given frame of the run, as a kill from outside would.
class RaiseAt : public eng::Node {
public:
    RaiseAt(int frame, int signal) : eng::Node("raise"), frame_(frame), signal_(signal) {}
    void process(double) override {
        if (++seen_ == frame_) std::raise(signal_);
    }

private:
    int frame_, signal_, seen_ = 0;
};

} // namespace

// SIGTERM and SIGINT stop a headless run as closing its window does: a recording gets its end,
// a replay says where it stopped (and does not agree) and leaves no scratch directory.
TEST_F(Replays, SignalsStopHeadlessRunsCleanly) {
    for (const int signal : {SIGTERM, SIGINT}) {
        {
            eng::Options options;
            options.headless = true;
            options.fixed_fps = 60;
            options.seed = 5;
            options.record = path;
            options.user_data = dir.file("data");
            eng::App app(options, zelmor::app_info());
            ASSERT_TRUE(app.error().empty()) << app.error();
            Game* game = app.tree().set_root(std::make_unique<Game>(app));
            game->make_child<RaiseAt>(200, signal);
            EXPECT_EQ(app.run(), 0);
            EXPECT_EQ(app.frames(), 200u);
        }
        eng::ReplayReader reader;
        ASSERT_TRUE(reader.load(path)) << reader.error();
        EXPECT_TRUE(reader.complete());
        const auto [code, said] = replay(path, [signal](Game& game) { game.make_child<RaiseAt>(100, signal); });
        EXPECT_EQ(code, 128 + signal) << said;
        EXPECT_NE(said.find("stopped at frame 100 by signal"), std::string::npos) << said;
        EXPECT_TRUE(scratch_left().empty());
    }
    // Outside run() the signals are as they were.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A run that claims a name on the board and submits its score replays to the end with the
// server gone: the replay sends nothing, and gets the board's replies from the recording, in the
// frames the run got them. The secret the board gave is in no recording.
TEST_F(Replays, ARunThatUsedTheBoardReplaysWithoutIt) {
    std::string secret;
    {
        BoardServer server;
        if (!server.running()) GTEST_SKIP() << server.error();
        setenv("ZELMOR_BOARD_URL", server.url().c_str(), 1);
        GameHarness h({.seed = 7, .record = path});
        auto step_until = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 3000 && !done(); ++i) {
                h.step();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return done();
        };
        h.finish_startup();
        ASSERT_TRUE(step_until([&] { return !h->board->_busy; }));
        h.tap({540, 0.685 * 1920}); // the menu's name line opens the entry
        h.step();
        ASSERT_TRUE(h->_name_entry_open());
        auto key = [&](const std::string& text) {
            for (const NameEntry::Key& k : h->name_entry->keys())
                if (k.text == text) return k.rect.position + k.rect.size * 0.5;
            ADD_FAILURE() << "no key " << text;
            return eng::Vec2{};
        };
        for (const char* c : {"Z", "E", "L", "D", "A", NameEntry::OK}) {
            h.tap(key(c));
            h.step();
        }
        ASSERT_TRUE(step_until([&] { return !h->_name_entry_open(); }));
        ASSERT_TRUE(h->board->has_name());
        secret = h->board->secret;
        h.tap({540, 960}); // a run, to its game over and its submit
        ASSERT_TRUE(step_until([&] { return h->board->last_rank > 0; }));
        h.step(120);
        unsetenv("ZELMOR_BOARD_URL");
    }
    const std::string bytes = test::read_file(path);
    EXPECT_EQ(bytes.find(secret), std::string::npos) << "a recording is made to be shared";
    std::string name, kept_secret;
    const auto [code, said] =
        replay(path,
               [&](Game& game) {
                   game.board->score_result.connect([&](int, const std::vector<Leaderboard::Row>&) {
                       name = game.board->player_name;
                       kept_secret = game.board->secret;
                   });
               },
               {.background_writes = true});
    EXPECT_EQ(code, 0) << said;
    EXPECT_NE(said.find("the same state as the recording to the end"), std::string::npos) << said;
    EXPECT_EQ(said.find("could not be written"), std::string::npos) << "the scratch directory outlives the writes";
    EXPECT_EQ(name, "ZELDA") << "the submit's reply came back as the run had it";
    EXPECT_NE(kept_secret, secret);
    EXPECT_TRUE(scratch_left().empty());
}
