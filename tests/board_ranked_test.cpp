// Ranked runs against the real board and the real game: a run the game played on its ticket's seed
// is ranked with the score its replay arrives at; a forged score, an edited run, another seed, a
// used ticket, developer switches, slow motion and damage are refused and change nothing; a
// verifier that crashes or hangs costs its own submission only; a full queue says 503.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <thread>

#include "engine/packed_bytes.hpp"
#include "engine/replay.hpp"
#include "game/board/leaderboard.hpp"
#include "game/game.hpp"
#include "support/game_harness.hpp"
#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using nlohmann::json;
using zelmor::testing::GameHarness;
using State = zelmor::Game::State;
using Clock = std::chrono::steady_clock;

const std::string BOARD = ZELMOR_BOARD_BIN;
const std::string GAME = std::string(ZELMOR_BUILD_DIR) + "/zelmor";

// Under the sanitizers the verifier reserves far more address space than it uses.
#if defined(__SANITIZE_ADDRESS__)
const std::vector<std::string> MEMORY = {"--verifier-memory", "0"};
#else
const std::vector<std::string> MEMORY = {};
#endif

struct Reply {
    int status = 0;
    json body;
    std::string retry_after;
};

class Board {
public:
    Board(const test::TempDir& dir, const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--port", "0", "--rate-limit", "0"};
        if (std::find(extra.begin(), extra.end(), "--store") == extra.end())
            args.insert(args.end(), {"--db", dir.file(name + ".sqlite")});
        args.insert(args.end(), MEMORY.begin(), MEMORY.end());
        args.insert(args.end(), extra.begin(), extra.end());
        log_ = dir.file(name + ".log");
        process_ = std::make_unique<test::BoardProcess>(BOARD, args, log_);
    }
    int port() const { return process_->port(); }
    pid_t pid() const { return process_->process().pid(); }
    std::string log() const { return test::read_file(log_); }
    Reply post(const std::string& path, const json& body) {
        httplib::Client c("127.0.0.1", port());
        c.set_read_timeout(60, 0);
        auto r = c.Post(path, body.dump(), "application/json");
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = json::parse(r->body, nullptr, false);
        out.retry_after = r->get_header_value("Retry-After");
        return out;
    }
    std::string claim(const std::string& name) {
        return post("/name", {{"name", name}, {"game", "zelmor"}}).body.value("secret", "");
    }
    json ticket(const std::string& name, const std::string& secret) {
        return post("/run", {{"game", "zelmor"}, {"name", name}, {"secret", secret}}).body;
    }
    json top() {
        httplib::Client c("127.0.0.1", port());
        auto r = c.Get("/top?game=zelmor&limit=10");
        return r ? json::parse(r->body, nullptr, false).value("top", json::array()) : json();
    }

private:
    std::string log_;
    std::unique_ptr<test::BoardProcess> process_;
};

struct PlayedRun {
    std::string bytes;
    int score = 0;
    double seconds = 0;
};

// A short real run played by the game on `seed`, recorded alone: the hand taps once (a wheelie)
// and leaves the rest to the traffic, which soon ends it.
PlayedRun play(const test::TempDir& dir, uint64_t seed, const std::string& name) {
    const std::string data = dir.file(name);
    ::mkdir(data.c_str(), 0700);
    test::write_file(data + "/zelmor.cfg", "[progress]\nintroSeen=true\nguideSeen=true\n");
    const std::string path = data + "/run.zrp";
    PlayedRun run;
    {
        GameHarness h({.seed = 3, .user_data = data, .intro = true});
        h.finish_startup();
        for (int i = 0; i < 600 && h->state != State::MENU; ++i) h.step();
        h->play_next_run_on(seed, path);
        h.tap({540, 1200});
        int frames = 0;
        while (h->state != State::OVER && frames < 60 * 120) {
            if (frames == 40) h.tap({540, 1200});
            h.step();
            ++frames;
        }
        run.score = h->current_score();
        run.seconds = frames / 60.0;
    }
    run.bytes = test::read_file(path);
    return run;
}

// The run with its start or records changed, written again whole.
std::string rewritten(const std::string& bytes, const test::TempDir& dir,
                      const std::function<void(eng::ReplayStart&)>& start,
                      const std::function<void(eng::ReplayReader::Record&)>& record = {}) {
    eng::ReplayReader in;
    EXPECT_TRUE(in.load_bytes(bytes)) << in.error();
    eng::ReplayStart s = in.start();
    if (start) start(s);
    const std::string to = dir.file("rewritten.zrp");
    eng::ReplayWriter out;
    EXPECT_TRUE(out.open(to));
    out.start(s);
    eng::ReplayReader::Record r;
    while (in.next(r)) {
        if (record) record(r);
        switch (r.kind) {
        case eng::ReplayReader::Record::Kind::FRAMES:
            for (uint64_t i = 0; i < r.count; ++i) out.frame(r.delta, false);
            break;
        case eng::ReplayReader::Record::Kind::INPUT: out.input(r.event); break;
        case eng::ReplayReader::Record::Kind::FOCUS: out.focus(r.focused); break;
        case eng::ReplayReader::Record::Kind::REPLY: out.reply(r.request, r.reply); break;
        case eng::ReplayReader::Record::Kind::FACT: out.copy_fact(r.fact, r.ask, r.answer); break;
        case eng::ReplayReader::Record::Kind::CHECK: out.check(r.hash); break;
        case eng::ReplayReader::Record::Kind::END: out.finish(r.hash); break;
        }
    }
    return test::read_file(to);
}

json score_body(const std::string& name, const std::string& secret, int64_t score, const std::string& ticket,
                const std::string& recording) {
    json b = {{"game", "zelmor"}, {"name", name}, {"secret", secret}, {"score", score}};
    if (!ticket.empty()) b["ticket"] = ticket;
    if (!recording.empty()) b["recording"] = eng::pack_bytes(recording);
    return b;
}

void wait_until(Clock::time_point t) { std::this_thread::sleep_until(t); }

// A player's game on `board` (the film and the guide seen), its client on the public board.
struct Player {
    std::string data;
    GameHarness h;
    zelmor::Leaderboard& client;
    Player(const test::TempDir& dir, Board& board, uint64_t seed)
        : data(prepared(dir)), h({.seed = seed, .user_data = data, .intro = true}), client(*h->board) {
        const std::string url = "http://127.0.0.1:" + std::to_string(board.port());
        setenv("ZELMOR_BOARD_URL", url.c_str(), 1);
        h.finish_startup();
        client.game_key = zelmor::Leaderboard::GAME;
        client.hosts = {url, ""};
    }
    ~Player() { unsetenv("ZELMOR_BOARD_URL"); }
    // Steps frames as a player's game runs them, in about real time, until `done` or `frames`.
    bool step_until(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) {
            h.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

private:
    static std::string prepared(const test::TempDir& dir) {
        const std::string data = dir.file("player");
        ::mkdir(data.c_str(), 0700);
        test::write_file(data + "/zelmor.cfg", "[progress]\nintroSeen=true\nguideSeen=true\n");
        return data;
    }
};

} // namespace

TEST(RankedBoard, ARealRunIsRankedWithItsReplayedScoreAndEveryForgeryIsRefused) {
    test::TempDir dir;
    Board board(dir, "board", {"--verifier", GAME});
    ASSERT_GT(board.port(), 0) << board.log();
    const std::string secret = board.claim("ACE");
    ASSERT_FALSE(secret.empty());
    // One ticket a case, all taken now, so that one wait covers every run's game time.
    const auto issued = Clock::now();
    std::vector<json> tickets;
    for (int i = 0; i < 7; ++i) tickets.push_back(board.ticket("ACE", secret));
    for (const json& t : tickets) ASSERT_TRUE(t.contains("ticket") && t.contains("seed")) << t.dump();
    auto seed = [&](int i) { return tickets[i]["seed"].get<uint64_t>(); };
    auto id = [&](int i) { return tickets[i]["ticket"].get<std::string>(); };
    std::vector<PlayedRun> runs;
    for (int i = 0; i < 6; ++i) runs.push_back(play(dir, seed(i), "run" + std::to_string(i)));
    ASSERT_GT(runs[0].score, 0);
    double longest = 0;
    for (const PlayedRun& r : runs) longest = std::max(longest, r.seconds);
    wait_until(issued + std::chrono::milliseconds(int(longest * 1000) + 300));

    // The run as the game played it.
    Reply ok = board.post("/score?limit=5", score_body("ACE", secret, runs[0].score, id(0), runs[0].bytes));
    ASSERT_EQ(ok.status, 200);
    ASSERT_TRUE(ok.body.value("ok", false)) << ok.body.dump() << board.log();
    EXPECT_EQ(ok.body["rank"], 1);
    EXPECT_EQ(ok.body["best"], runs[0].score);

    struct Case {
        const char* what;
        json body;
        const char* says;
    };
    auto damaged = [](std::string bytes) {
        bytes[bytes.size() / 2] ^= 0x20;
        return bytes;
    };
    const Case cases[] = {
        {"a forged score with no run", score_body("ACE", secret, 1'000'000'000'000, "", ""), "comes with its run"},
        {"the score edited", score_body("ACE", secret, runs[1].score + 1000, id(1), runs[1].bytes),
         "the replay scores"},
        {"the inputs edited",
         score_body("ACE", secret, runs[2].score, id(2),
                    rewritten(runs[2].bytes, dir, {},
                              [](eng::ReplayReader::Record& r) {
                                  // The tap's release moved: a swipe to the next lane.
                                  if (r.kind == eng::ReplayReader::Record::Kind::INPUT &&
                                      r.event.type == eng::InputEvent::Type::RELEASE)
                                      r.event.position.x += 300;
                              })),
         "the replay refused it"},
        {"another seed", score_body("ACE", secret, runs[3].score, id(4), runs[3].bytes), "another seed"},
        {"a used ticket", score_body("ACE", secret, runs[0].score, id(0), runs[0].bytes), "was used"},
        {"developer switches",
         score_body("ACE", secret, runs[5].score, id(5),
                    rewritten(runs[5].bytes, dir, [](eng::ReplayStart& s) { s.game_args = {"auto"}; })),
         "developer switch"},
        {"a damaged recording", score_body("ACE", secret, runs[3].score, id(3), damaged(runs[3].bytes)), "damaged"},
        {"a recording that is no packing at all",
         json{{"game", "zelmor"},
              {"name", "ACE"},
              {"secret", secret},
              {"score", 5},
              {"ticket", id(6)},
              {"recording", "%%%%"}},
         "damaged"},
    };
    for (const Case& c : cases) {
        Reply r = board.post("/score?limit=5", c.body);
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_FALSE(r.body.value("ok", false)) << c.what << ": " << r.body.dump();
        EXPECT_NE(r.body.value("refused", "").find(c.says), std::string::npos) << c.what << ": " << r.body.dump();
    }
    // Nothing of them reached the board; the operator reads each in the log.
    EXPECT_EQ(board.top(), json::array({json{{"name", "ACE"}, {"score", runs[0].score}}}));
    EXPECT_NE(board.log().find("refused a score of 1000000000000 for ACE on zelmor"), std::string::npos);

    // The test board, and testers anywhere, keep the plain protocol.
    const std::string tester = board.post("/name", {{"name", "ZELTEST"}, {"game", "zelmor-test"}}).body["secret"];
    Reply plain =
        board.post("/score", {{"game", "zelmor-test"}, {"name", "ZELTEST"}, {"secret", tester}, {"score", 4242}});
    EXPECT_TRUE(plain.body.value("ok", false)) << plain.body.dump();
}

TEST(RankedBoard, OnlyTheHolderTakesTicketsAndARunOfANameTheBoardLostCountsOnceItIsClaimedAgain) {
    test::TempDir dir;
    Board board(dir, "board", {"--verifier", GAME});
    ASSERT_GT(board.port(), 0) << board.log();
    const std::string ace = board.claim("ACE");
    const json unnamed = {{"unnamed", true}};
    EXPECT_TRUE(board.ticket("ACE", ace).contains("ticket"));
    EXPECT_EQ(board.ticket("ACE", "11111111-2222-4333-8444-555555555555"), unnamed) << "as a score with it would be";
    EXPECT_EQ(board.ticket("ACE", ""), unnamed);

    // The game keeps the name and secret it was given; a board that has lost them (a new board, an
    // operator's removal) still gives it a ticket for the run.
    const std::string kept = "0b9e1c3a-5d2f-4e6a-8b7c-9d0e1f2a3b4c";
    const auto issued = Clock::now();
    const json t = board.ticket("RIDER", kept);
    ASSERT_TRUE(t.contains("ticket")) << t.dump();
    const PlayedRun run = play(dir, t["seed"].get<uint64_t>(), "run");
    ASSERT_GT(run.score, 0);
    wait_until(issued + std::chrono::milliseconds(int(run.seconds * 1000) + 300));
    const std::string id = t["ticket"];
    // Its score finds the name unheld, before the ticket is used or a verifier spent on it.
    EXPECT_EQ(board.post("/score?limit=5", score_body("RIDER", kept, run.score, id, run.bytes)).body, unnamed);
    EXPECT_EQ(board.post("/score?limit=5", score_body("RIDER", ace, run.score, id, run.bytes)).body, unnamed);
    // It claims the name again, quietly and without the old secret, and sends the same run.
    const std::string renewed = board.claim("RIDER");
    ASSERT_FALSE(renewed.empty());
    Reply ok = board.post("/score?limit=5", score_body("RIDER", renewed, run.score, id, run.bytes));
    EXPECT_TRUE(ok.body.value("ok", false)) << ok.body.dump() << board.log();
    EXPECT_EQ(board.top(), json::array({json{{"name", "RIDER"}, {"score", run.score}}}));
}

TEST(RankedBoard, ARunPlayedInSlowMotionIsRefused) {
    test::TempDir dir;
    Board board(dir, "board", {"--verifier", GAME, "--ticket-lead", "1"});
    ASSERT_GT(board.port(), 0) << board.log();
    const std::string secret = board.claim("ACE");
    const auto issued = Clock::now();
    const json t = board.ticket("ACE", secret);
    const PlayedRun run = play(dir, t["seed"].get<uint64_t>(), "run");
    // Its game time, the lead and the clocks' slack, and more: the game's clock ran slow.
    wait_until(issued + std::chrono::milliseconds(int(run.seconds * 1000) + 4500));
    Reply r = board.post("/score", score_body("ACE", secret, run.score, t["ticket"], run.bytes));
    EXPECT_NE(r.body.value("refused", "").find("slow motion"), std::string::npos) << r.body.dump();
    EXPECT_EQ(board.top(), json::array());
}

TEST(RankedBoard, AVerifierThatCrashesOrHangsCostsItsOwnRunAndAFullQueueSays503) {
    test::TempDir dir;
    // A stand-in for the game: it crashes on its first run, hangs on its second, and is the game
    // from then on.
    const std::string count = dir.file("count"), stand_in = dir.file("stand-in");
    test::write_file(stand_in, "#!/bin/sh\nn=$(/bin/cat " + count + " 2>/dev/null || echo 0)\necho $((n + 1)) > " +
                                   count + "\ncase $n in\n0) kill -SEGV $$ ;;\n1) exec /bin/sleep 600 ;;\n*) exec " +
                                   GAME + " \"$@\" ;;\nesac\n");
    ::chmod(stand_in.c_str(), 0700);
    Board board(dir, "board",
                {"--verifier", stand_in, "--verifier-timeout", "3", "--verifiers", "1", "--verify-queue", "1"});
    ASSERT_GT(board.port(), 0) << board.log();
    const std::string secret = board.claim("ACE");
    const auto issued = Clock::now();
    std::vector<json> tickets;
    for (int i = 0; i < 4; ++i) tickets.push_back(board.ticket("ACE", secret));
    std::vector<PlayedRun> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(play(dir, tickets[i]["seed"].get<uint64_t>(), "run" + std::to_string(i)));
    double longest = 0;
    for (const PlayedRun& r : runs) longest = std::max(longest, r.seconds);
    wait_until(issued + std::chrono::milliseconds(int(longest * 1000) + 300));
    auto submit = [&](int i) {
        return board.post("/score", score_body("ACE", secret, runs[i].score, tickets[i]["ticket"], runs[i].bytes));
    };
    Reply crashed = submit(0);
    EXPECT_NE(crashed.body.value("refused", "").find("could not be replayed"), std::string::npos)
        << crashed.body.dump();
    // The hanging one holds the only verifier; one more may wait; the next is turned away at once.
    Reply hung, queued;
    std::thread first([&] { hung = submit(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::thread second([&] { queued = submit(2); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Reply busy = submit(3);
    EXPECT_EQ(busy.status, 503) << busy.body.dump();
    EXPECT_EQ(busy.retry_after, "5");
    first.join();
    second.join();
    EXPECT_NE(hung.body.value("refused", "").find("could not be replayed"), std::string::npos) << hung.body.dump();
    EXPECT_NE(board.log().find("the verifier took longer than 3 s"), std::string::npos) << board.log();
    EXPECT_NE(board.log().find("killed by signal 11"), std::string::npos) << board.log();
    // The one that waited behind them is the game's again, and ranked.
    EXPECT_TRUE(queued.body.value("ok", false)) << queued.body.dump() << board.log();
    // The turned-away run kept its ticket: sent again, it counts.
    Reply again = submit(3);
    EXPECT_TRUE(again.body.value("ok", false)) << again.body.dump();
}

// Runs being replayed hold no HTTP worker: with the board's one worker, every verifier busy and a
// run waiting for its turn, a read of the board is still answered, and the runs are answered after
// (a stop meanwhile waits for them).
TEST(RankedBoard, RunsBeingReplayedLeaveTheWorkersToOtherClients) {
    test::TempDir dir;
    // A stand-in for the game that starts only once the test lets it.
    const std::string release = dir.file("release"), started = dir.file("started"), stand_in = dir.file("stand-in");
    test::write_file(stand_in, "#!/bin/sh\necho >> " + started + "\nwhile [ ! -e " + release +
                                   " ]; do /bin/sleep 0.05; done\nexec " + GAME + " \"$@\"\n");
    ::chmod(stand_in.c_str(), 0700);
    Board board(dir, "board", {"--verifier", stand_in, "--verifiers", "1", "--verify-queue", "1", "--threads", "1"});
    ASSERT_GT(board.port(), 0) << board.log();
    const std::string secret = board.claim("ACE");
    const auto issued = Clock::now();
    std::vector<json> tickets;
    std::vector<PlayedRun> runs;
    for (int i = 0; i < 2; ++i) tickets.push_back(board.ticket("ACE", secret));
    for (int i = 0; i < 2; ++i)
        runs.push_back(play(dir, tickets[i]["seed"].get<uint64_t>(), "run" + std::to_string(i)));
    wait_until(issued + std::chrono::milliseconds(int(std::max(runs[0].seconds, runs[1].seconds) * 1000) + 300));
    std::atomic<int> answered{0};
    std::vector<Reply> replies(2);
    std::vector<std::thread> submits;
    for (int i = 0; i < 2; ++i)
        submits.emplace_back([&, i] {
            replies[i] =
                board.post("/score", score_body("ACE", secret, runs[i].score, tickets[i]["ticket"], runs[i].bytes));
            ++answered;
        });
    // One run is in the verifier, the other waits for it.
    for (int i = 0; i < 400 && test::read_file(started).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(test::read_file(started).empty()) << board.log();
    const json top = board.top();
    EXPECT_TRUE(top.is_array()) << "a read answered while the runs wait: " << top.dump();
    EXPECT_EQ(answered, 0);
    // A stop now still answers both once they have been replayed.
    ::kill(board.pid(), SIGTERM);
    for (int i = 0; i < 400 && board.log().find("SIGTERM") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    test::write_file(release, "");
    for (auto& t : submits) t.join();
    for (const Reply& r : replies) EXPECT_TRUE(r.body.value("ok", false)) << r.body.dump() << board.log();
}

// The game as a player has it on the public board: a ticket is there before the run, the run is
// played on its seed in real time, and at game over its score goes with the recording and comes
// back ranked; a run that got no ticket is not ranked, and a refusal changes nothing on screen.
TEST(RankedBoard, TheGameAsksItsTicketAheadAndItsRunIsRankedWithItsReplayedScore) {
    test::TempDir dir;
    Board board(dir, "board", {"--verifier", GAME});
    ASSERT_GT(board.port(), 0) << board.log();
    Player player(dir, board, 11);
    GameHarness& h = player.h;
    zelmor::Leaderboard& client = player.client;
    ASSERT_TRUE(player.step_until([&] { return !client._busy && h->state == State::MENU; }));
    client.claim("RIDER");
    ASSERT_TRUE(player.step_until([&] { return !client._busy; }));
    ASSERT_TRUE(client.has_name());
    ASSERT_TRUE(player.step_until([&] { return client.ticket_fresh(); })) << "a ticket before the run";
    const uint64_t seed = client.ticket->seed;
    int rank = 0;
    client.score_result.connect([&](int r, const std::vector<zelmor::BoardRow>&) { rank = r; });
    h.tap({540, 1200});
    ASSERT_EQ(h->state, State::PLAYING);
    EXPECT_FALSE(client.ticket) << "the run took it";
    EXPECT_TRUE(h->ranked_run_recording());
    // In real time, as a player rides: the board holds the run to the clock.
    const auto began = Clock::now();
    for (int f = 0; f < 60 * 120 && h->state != State::OVER; ++f) {
        if (f == 40) h.tap({540, 1200});
        h.step();
        std::this_thread::sleep_until(began + std::chrono::microseconds(int64_t(f + 1) * 1000000 / 60));
    }
    ASSERT_EQ(h->state, State::OVER);
    const int score = h->current_score();
    ASSERT_GT(score, 0);
    ASSERT_TRUE(player.step_until([&] { return rank > 0; }, 1200)) << client.last_refusal << board.log();
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(board.top(), json::array({json{{"name", "RIDER"}, {"score", score}}}));
    eng::ReplayReader recorded;
    ASSERT_TRUE(recorded.load(player.data + "/ranked-run.zrp"));
    EXPECT_EQ(recorded.start().seed, seed);
    // The next run's ticket comes while the card is up; without it a run is not ranked.
    ASSERT_TRUE(player.step_until([&] { return client.ticket_fresh(); }));
    client.ticket.reset();
    h->_ticket_asked_at = client.now(); // and no new one asked for in the next seconds
    ASSERT_TRUE(player.step_until([&] { return h->elapsed > zelmor::Game::RESTART_DELAY; }));
    h.tap({540, 1200});
    h.step();
    EXPECT_EQ(h->state, State::PLAYING);
    EXPECT_FALSE(h->ranked_run_recording()) << "no ticket, no ranked run";
}

// A name that is someone else's now gets no ticket: the game is told once, as after a score, and
// asks no more tickets for it.
TEST(RankedBoard, TheGameIsToldOnceThatItsNameIsSomeoneElsesAndAsksNoMoreTicketsForIt) {
    test::TempDir dir;
    Board board(dir, "board", {"--verifier", GAME});
    ASSERT_GT(board.port(), 0) << board.log();
    ASSERT_FALSE(board.claim("RIDER").empty());
    Player player(dir, board, 13);
    zelmor::Leaderboard& client = player.client;
    ASSERT_TRUE(player.step_until([&] { return !client._busy && player.h->state == State::MENU; }));
    client.player_name = "RIDER";
    client.secret = "0b9e1c3a-5d2f-4e6a-8b7c-9d0e1f2a3b4c";
    std::vector<std::string> told;
    client.name_result.connect([&](bool ok, const std::string& why) {
        if (!ok) told.push_back(why);
    });
    ASSERT_TRUE(player.step_until([&] { return !told.empty(); }));
    // Long enough for the game to have asked again, every 5 s between runs.
    player.step_until([] { return false; }, 60 * 12);
    EXPECT_EQ(told, std::vector<std::string>{"IL NOME NON È PIÙ TUO, SCEGLINE UN ALTRO"});
    EXPECT_FALSE(client.ticket);
    EXPECT_EQ(client.player_name, "RIDER") << "name and secret are kept, as after a score";
    EXPECT_EQ(client.secret, "0b9e1c3a-5d2f-4e6a-8b7c-9d0e1f2a3b4c");
}

// A private board that trusts scores answers the ticket's request with "unranked": the game then
// sends its scores plain, as to the test board, rather than holding them back for want of a ticket.
TEST(RankedBoard, OnABoardThatTrustsScoresTheGamesScoreGoesPlain) {
    test::TempDir dir;
    Board board(dir, "board", {"--trust-scores"});
    ASSERT_GT(board.port(), 0) << board.log();
    Player player(dir, board, 12);
    GameHarness& h = player.h;
    zelmor::Leaderboard& client = player.client;
    client.claim("TRUSTED");
    ASSERT_TRUE(player.step_until([&] { return !client._busy && client.has_name(); }));
    ASSERT_TRUE(player.step_until([&] { return client.server_unranked; })) << "the board said it ranks no runs";
    EXPECT_FALSE(client.ranks_runs());
    int rank = 0;
    client.score_result.connect([&](int r, const std::vector<zelmor::BoardRow>&) { rank = r; });
    h.start_run();
    for (int f = 0; f < 60 * 120 && h->state != State::OVER; ++f) h.step();
    ASSERT_EQ(h->state, State::OVER);
    const int score = h->current_score();
    ASSERT_GT(score, 0);
    ASSERT_TRUE(player.step_until([&] { return rank > 0; }, 1200)) << board.log();
    EXPECT_EQ(board.top(), json::array({json{{"name", "TRUSTED"}, {"score", score}}}));
}

// The operator's probe: a short real run through the game's own client, ranked by a board that
// replays runs; a board that trusts scores gives no ticket, and the probe says so.
TEST(RankedBoard, VerifycheckPassesAgainstARankingBoardAndSaysWhyNotElsewhere) {
    test::TempDir dir;
    const std::string probe = std::string(ZELMOR_BUILD_DIR) + "/verifycheck";
    auto check = [&](Board& board, std::string& line) {
        test::ChildProcess child({probe, "http://127.0.0.1:" + std::to_string(board.port())}, dir.file("probe.err"),
                                 {"SDL_AUDIODRIVER=dummy"});
        line = child.read_line(std::chrono::seconds(150));
        return child.wait(std::chrono::seconds(60));
    };
    Board ranking(dir, "ranking", {"--verifier", GAME});
    ASSERT_GT(ranking.port(), 0) << ranking.log();
    std::string line;
    EXPECT_EQ(check(ranking, line), 0) << test::read_file(dir.file("probe.err"));
    EXPECT_EQ(line.rfind("verified rank=1 score=", 0), 0u) << line << ranking.log();
    Board trusting(dir, "trusting", {"--trust-scores"});
    EXPECT_EQ(check(trusting, line), 1);
    EXPECT_EQ(line.rfind("not verified: the board gave no ticket", 0), 0u) << line;
}

// Scale past one machine: three boards and three verifier workers on one Redis. A worker killed
// in the middle of a run's replay loses nothing (another takes the run up), no run counts twice,
// a ticket is used once whichever board it is brought to, and a name has one holder.
TEST(RankedBoard, ThreeBoardsAndThreeWorkersOnOneRedisLoseNothingWhenAWorkerDies) {
    if (test::find_program("redis-server").empty()) GTEST_SKIP() << "redis-server is not installed";
    test::TempDir dir;
    test::RedisProcess redis(dir.path());
    std::vector<std::unique_ptr<Board>> boards;
    for (int i = 0; i < 3; ++i) {
        boards.push_back(std::make_unique<Board>(dir, "board" + std::to_string(i),
                                                 std::vector<std::string>{"--store", redis.url()}));
        ASSERT_GT(boards.back()->port(), 0) << boards.back()->log();
    }
    // The first worker's verifier says it has a run, then hangs until its worker is killed.
    const std::string mark = dir.file("taken"), hanging = dir.file("hanging");
    test::write_file(hanging, "#!/bin/sh\n/bin/touch " + mark + "\nexec /bin/sleep 120\n");
    ::chmod(hanging.c_str(), 0700);
    auto worker = [&](const std::string& verifier, const std::string& name) {
        std::vector<std::string> argv = {BOARD,    "--verify-worker", "--store", redis.url(),          "--verifier",
                                         verifier, "--verifiers",     "1",       "--verifier-timeout", "3"};
        argv.insert(argv.end(), MEMORY.begin(), MEMORY.end());
        auto w = std::make_unique<test::ChildProcess>(argv, dir.file(name + ".log"));
        EXPECT_EQ(w->read_line().rfind("verifying runs from", 0), 0u) << test::read_file(dir.file(name + ".log"));
        return w;
    };
    const std::vector<std::string> names = {"ACE", "BOB", "CAT"};
    std::vector<std::string> secrets;
    for (int i = 0; i < 3; ++i) secrets.push_back(boards[size_t(i)]->claim(names[size_t(i)]));
    EXPECT_EQ(boards[1]->post("/name", {{"name", "ACE"}, {"game", "zelmor"}}).body, json({{"taken", true}}))
        << "one holder, whichever board is asked";
    const auto issued = Clock::now();
    std::vector<json> tickets;
    for (int i = 0; i < 3; ++i) tickets.push_back(boards[size_t(i)]->ticket(names[size_t(i)], secrets[size_t(i)]));
    std::vector<PlayedRun> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(play(dir, tickets[size_t(i)]["seed"].get<uint64_t>(), "run" + std::to_string(i)));
    double longest = 0;
    for (const PlayedRun& r : runs) longest = std::max(longest, r.seconds);
    wait_until(issued + std::chrono::milliseconds(int(longest * 1000) + 300));
    auto submit = [&](int board, int i) {
        return boards[size_t(board)]->post("/score?limit=5",
                                           score_body(names[size_t(i)], secrets[size_t(i)], runs[size_t(i)].score,
                                                      tickets[size_t(i)]["ticket"], runs[size_t(i)].bytes));
    };
    // The first run goes to a worker that dies with it.
    std::unique_ptr<test::ChildProcess> doomed = worker(hanging, "doomed");
    Reply first;
    std::thread sending([&] { first = submit(0, 0); });
    for (int i = 0; i < 600 && !std::filesystem::exists(mark); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the first worker took the run";
    EXPECT_EQ(doomed->stop(SIGKILL), 128 + SIGKILL);
    std::vector<std::unique_ptr<test::ChildProcess>> workers;
    workers.push_back(worker(GAME, "second"));
    workers.push_back(worker(GAME, "third"));
    Reply second = submit(1, 1), third = submit(2, 2);
    sending.join();
    for (const Reply* r : {&first, &second, &third}) EXPECT_TRUE(r->body.value("ok", false)) << r->body.dump();
    // The second run's ticket, brought to another board, is used.
    Reply again = submit(2, 1);
    EXPECT_NE(again.body.value("refused", "").find("was used"), std::string::npos) << again.body.dump();
    // Each run once, on every board alike (equal scores rank by who reached them first).
    std::set<std::pair<std::string, int>> expected;
    for (int i = 0; i < 3; ++i) expected.emplace(names[size_t(i)], runs[size_t(i)].score);
    for (auto& b : boards) {
        std::set<std::pair<std::string, int>> listed;
        const json top = b->top();
        for (const json& row : top) listed.emplace(row.value("name", ""), row.value("score", 0));
        EXPECT_EQ(top.size(), 3u) << top.dump();
        EXPECT_EQ(listed, expected) << top.dump();
    }
}
