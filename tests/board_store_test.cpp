// The board's stores when what lies under them goes wrong: the SQLite file deleted, replaced or made
// read-only under a running server, a full disk, a cut shared-memory index. Every write answered
// must be found after a restart, every other one refused with 503, and /health must say so.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using nlohmann::json;

const std::string BOARD = ZELMOR_BOARD_BIN;

// An empty Result, as after a refused connection or a timeout, becomes 0. No HTTP status is 0, so
// a check against 200 or 503 fails with a plain number instead of reading through a null response.
int status_of(const httplib::Result& r) { return r ? r->status : 0; }

// Runs one board at a time on a scratch folder. The database and log paths stay the same across
// stop() and start(), and so does `answered_`, which is how a test compares what was promised
// before a restart with what is there after it.
class SqliteFiles : public ::testing::Test {
protected:
    std::string db() const { return dir_.file("board.sqlite"); }
    std::string log_file() const { return dir_.file("board.log"); }

    // Doubles as the restart, since it stops any board still running before it launches the next
    // on the same database. Port 0 lets the system pick a free port, which is read back from the
    // process, so a client can only be made once the port is known.
    void start() {
        stop();
        board_ =
            std::make_unique<test::BoardProcess>(BOARD,
                                                 std::vector<std::string>{"--db", db(), "--port", "0", "--threads", "4",
                                                                          "--rate-limit", "0", "--trust-scores"},
                                                 log_file());
        ASSERT_GT(board_->port(), 0) << test::read_file(log_file());
        http_ = std::make_unique<httplib::Client>("127.0.0.1", board_->port());
        http_->set_read_timeout(10);
    }
    // Can be called with nothing running: start() calls it first and TearDown() last, when a test
    // may already have stopped the board itself. A board that is still up must end with status 0
    // on SIGTERM, and that holds in the tests that spoil its files too.
    void stop() {
        http_.reset();
        if (board_ && board_->process().running()) {
            EXPECT_EQ(board_->process().stop(SIGTERM), 0) << "it ends cleanly:\n" << test::read_file(log_file());
        }
        board_.reset();
    }
    void TearDown() override { stop(); }

    // A claim of a fresh name: its status, and the name kept in `answered` when it was answered.
    int claim(const std::string& name) {
        auto r = http_->Post("/name", json{{"name", name}, {"game", "zelmor"}}.dump(), "application/json");
        // A 200 alone does not mean the name was granted, because a name already held is also
        // answered with 200 and `taken`. Only a reply with a secret counts as a promise to check
        // later. Parsing with exceptions off turns a malformed body into a value that contains
        // nothing.
        if (status_of(r) == 200 && json::parse(r->body, nullptr, false).contains("secret")) answered_.push_back(name);
        return status_of(r);
    }
    int health() { return status_of(http_->Get("/health")); }

    // After a restart: every answered claim still holds its name.
    void expect_every_answered_claim_kept() {
        // Claiming the name again is the probe. A name that survived gives exactly `{"taken":
        // true}`; a lost one would be granted afresh, with a secret in the reply, and the
        // comparison fails.
        for (const auto& name : answered_) {
            auto r = http_->Post("/name", json{{"name", name}, {"game", "zelmor"}}.dump(), "application/json");
            ASSERT_EQ(status_of(r), 200);
            EXPECT_EQ(json::parse(r->body, nullptr, false), (json{{"taken", true}})) << name << " was lost";
        }
    }

    // Writes and health while the file is in trouble: refused, and said once in the log.
    void expect_refused(const std::string& why) {
        // The LATE names never overlap the EARLY ones claimed before the trouble, so a 503 here is
        // about the store and not about a name already held.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(claim("LATE" + std::to_string(i)), 503) << why;
        EXPECT_EQ(health(), 503) << why;
        // Asked a second time because the trouble must last: reporting it once may not clear it.
        EXPECT_EQ(health(), 503) << why;
        // The log is read while the board still runs, so the reason must already have been written
        // out by the time the refusals arrive.
        std::string log = test::read_file(log_file());
        EXPECT_NE(log.find(why), std::string::npos) << log;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the process
    // and the client that use it.
    test::TempDir dir_;
    std::unique_ptr<test::BoardProcess> board_;
    std::unique_ptr<httplib::Client> http_;
    // Neither start() nor stop() touches this list. A test that begins again with an empty
    // database has to clear it.
    std::vector<std::string> answered_;
};

// A copy of the live board as a backup tool makes it: one consistent snapshot, the journal included.
void backup(const std::string& from, const std::string& to) {
    // A read-only connection is enough, since VACUUM INTO leaves its source alone and writes only
    // the new file. That target must not already hold data, or SQLite refuses the statement.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string sql = "VACUUM INTO '" + to + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(SqliteFiles, ABoardFileDeletedReplacedOrMadeReadOnlyStopsWritesAndLosesNoAnsweredOne) {
    struct Case {
        const char* what;
        // `spoil` acts on the file while the server has it open. `mend` may be null, which gives
        // an empty std::function that the loop tests before calling.
        std::function<void(const std::string&db)> spoil, mend; // mend: before the restart
        const char* logged;
        bool kept; // whether the claims answered before it are still there after the restart
    };
    // None of the three would stop a process that already holds the file open. Unlinking or
    // renaming over it leaves the old descriptor pointing at a file with no name, and chmod does
    // not touch open descriptors. Writes could go on succeeding and vanish at the restart, so the
    // board has to notice the change itself.
    const std::vector<Case> cases = {
        {"deleted", [](const std::string& db) { ::unlink(db.c_str()); }, nullptr, "was deleted", false},
        {"replaced by a backup",
         [](const std::string& db) {
             // The copy is made beside the original so that the rename stays within one file
             // system and swaps the file in a single step. It already holds the EARLY claims,
             // which is why this case expects them kept.
             backup(db, db + ".copy");
             std::filesystem::rename(db + ".copy", db);
         },
         nullptr, "was replaced", true},
        {"made read-only", [](const std::string& db) { ::chmod(db.c_str(), 0400); },
         [](const std::string& db) { ::chmod(db.c_str(), 0600); }, "is read-only", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the database goes together with its -wal and -shm
        // companions; a leftover journal belongs to the previous case's data. Removing a file that
        // is not there is no error.
        std::filesystem::remove_all(dir_.path() + "/board.sqlite");
        std::filesystem::remove(dir_.path() + "/board.sqlite-wal");
        std::filesystem::remove(dir_.path() + "/board.sqlite-shm");
        // Each case claims the same EARLY names on an empty database, so promises from the case
        // before no longer count.
        answered_.clear();
        start();
        for (int i = 0; i < 5; ++i) ASSERT_EQ(claim("EARLY" + std::to_string(i)), 200);
        ASSERT_EQ(health(), 200);
        c.spoil(db());
        expect_refused(c.logged);
        stop();
        // The mend comes after the stop, so the refusals were all given with the file still
        // spoiled, and before the start, which needs a file it can write.
        if (c.mend) c.mend(db());
        start();
        EXPECT_EQ(health(), 200);
        if (c.kept) {
            expect_every_answered_claim_kept();
        } else {
            EXPECT_EQ(claim("EARLY0"), 200) << "a deleted board starts again empty";
        }
    }
}

TEST_F(SqliteFiles, AFullDiskIsA503AndUnhealthyAndLosesNoAnsweredWrite) {
    {
        // The server inherits the limit: its files cannot grow past it, as on a full disk.
        test::FileSizeLimit full(256 * 1024);
        start();
    }
    int refused = 0;
    // Stops at the first refusal, so `refused` ends as 0 or 1. Names run from N1000 to N1399, all
    // of one length, and 400 claims are the bound within which 256 KiB must run out.
    for (int i = 0; i < 400 && refused == 0; ++i)
        if (claim("N" + std::to_string(1000 + i)) == 503) ++refused;
    ASSERT_EQ(refused, 1) << "the disk never filled";
    // Without at least one answered claim the final check would loop over an empty list and prove
    // nothing.
    EXPECT_FALSE(answered_.empty());
    EXPECT_EQ(health(), 503);
    stop();
    // This start is outside the limit's block, so the new process has room again, as when space
    // has been freed on the disk.
    start();
    EXPECT_EQ(health(), 200);
    expect_every_answered_claim_kept();
}

TEST_F(SqliteFiles, AnIndexFileCutShortIsA503NotACrash) {
    start();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(claim("EARLY" + std::to_string(i)), 200);
    // SQLite maps this file: a touch past a new end would be SIGBUS.
    ASSERT_EQ(::truncate((db() + "-shm").c_str(), 0), 0);
    expect_refused("was cut short");
    // Reads must be refused as well as writes, because a query also goes through the mapped index.
    EXPECT_EQ(status_of(http_->Get("/top?game=zelmor")), 503);
    EXPECT_TRUE(board_->process().running());
    stop();
    start();
    // The claims live in the database and its write-ahead log. The -shm file is only an index over
    // that log, which SQLite can rebuild, so cutting it may cost no data.
    expect_every_answered_claim_kept();
}

// Runs zelmor-board to its end: its exit status and what it wrote on standard error.
std::pair<int, std::string> run_to_end(const std::vector<std::string>& args, const std::string& err_file,
                                       const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{BOARD};
    argv.insert(argv.end(), args.begin(), args.end());
    // Callers reuse one file name for several runs; the old text has to go so that what is
    // returned comes from this run alone.
    std::filesystem::remove(err_file);
    test::ChildProcess p(argv, err_file, env);
    // Lines are taken until one comes back empty, with up to ten seconds for each, and only then
    // is the exit status awaited.
    while (!p.read_line(std::chrono::seconds(10)).empty()) {}
    int status = p.wait(std::chrono::seconds(10));
    return {status, test::read_file(err_file)};
}

class RedisWithPasswords : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here and the test body is not run, so `redis_` may stay null. In the
    // ACL rule `on` enables the user, `>` adds a password, and the last three grant all keys,
    // channels and commands.
    void SetUp() override {
        if (test::find_program("redis-server").empty()) GTEST_SKIP() << "redis-server is not installed";
        // The default user's password, and an ACL user of its own with another.
        redis_ = std::make_unique<test::RedisProcess>(
            dir_.path(), std::vector<std::string>{"--requirepass", PASSWORD, "--user", "alice", "on", ">" + ALICE, "~*",
                                                  "&*", "+@all"});
    }
    std::string at() const { return "127.0.0.1:" + std::to_string(redis_->port()); }

    // The default password holds an at sign, a slash and a colon, each of which also separates
    // parts of a URL. That makes the raw and the percent-encoded forms different tests of the
    // parser.
    static inline const std::string PASSWORD = "p@ss/w:rd", ALICE = "al1ce-Secret";
    test::TempDir dir_;
    std::unique_ptr<test::RedisProcess> redis_;
};

TEST_F(RedisWithPasswords, TheServerLogsInWithAPasswordFromTheUrlAFileOrTheEnvironment) {
    // The trailing newline is what an editor leaves; the login works only if it is not taken as
    // part of the password.
    test::write_file(dir_.file("alice.password"), ALICE + "\n");
    struct Case {
        std::vector<std::string> args, env;
    };
    // In the raw form the host starts after the last at sign, not the first. The second case
    // spells the same password with %40, %2F and %3A. The last takes the user from the URL and the
    // password from the file.
    const std::vector<Case> cases = {
        {{"--store", "redis://:" + PASSWORD + "@" + at()}, {}},
        {{"--store", "redis://:p%40ss%2Fw%3Ard@" + at() + "/0"}, {}},
        {{"--store", "redis://alice:" + ALICE + "@" + at()}, {}},
        {{"--store", "redis://" + at()}, {"ZELMOR_REDIS_PASSWORD=" + PASSWORD}},
        {{"--store", "redis://alice@" + at(), "--redis-password-file", dir_.file("alice.password")}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto args = c.args;
        args.insert(args.end(), {"--port", "0", "--rate-limit", "0", "--trust-scores"});
        std::string log = dir_.file("board-" + std::to_string(n) + ".log");
        test::BoardProcess board(BOARD, args, log, c.env);
        ASSERT_GT(board.port(), 0) << test::read_file(log);
        httplib::Client http("127.0.0.1", board.port());
        // The increment happens here, after the log name used the old value. The third case writes
        // board-2.log, claims PLAYER2 and leaves n at 3.
        std::string name = "PLAYER" + std::to_string(n++);
        auto claimed = http.Post("/name", json{{"name", name}, {"game", "zelmor"}}.dump(), "application/json");
        ASSERT_EQ(status_of(claimed), 200);
        std::string secret = json::parse(claimed->body).value("secret", "");
        auto scored = http.Post("/score?limit=5",
                                json{{"game", "zelmor"}, {"name", name}, {"secret", secret}, {"score", 100}}.dump(),
                                "application/json");
        ASSERT_EQ(status_of(scored), 200);
        // All cases share one Redis and score 100, so earlier players stay ahead on the tie and
        // the rank equals the number of cases so far: the third expects 3.
        EXPECT_EQ(json::parse(scored->body).value("rank", 0), n);
        EXPECT_EQ(status_of(http.Get("/health")), 200);
        EXPECT_EQ(board.process().stop(SIGTERM), 0);
        std::string said = test::read_file(log);
        EXPECT_EQ(said.find(PASSWORD), std::string::npos) << said;
        EXPECT_EQ(said.find(ALICE), std::string::npos) << said;
    }
}

TEST_F(RedisWithPasswords, AMissingOrWrongPasswordIsOneLineThatShowsNoPassword) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Status 1 goes with a store that refuses the login or a password file that cannot be read,
    // status 2 with a command line that is wrong in itself. The malformed port must be quoted back
    // with the password masked.
    const std::vector<Case> cases = {
        {{"--store", "redis://" + at()}, 1, "NOAUTH"},
        {{"--store", "redis://:wrong-Guess@" + at()}, 1, "WRONGPASS"},
        {{"--store", "redis://alice:" + PASSWORD + "@" + at()}, 1, "WRONGPASS"},
        {{"--store", "redis://alice@" + at(), "--redis-password-file", dir_.file("missing")}, 1, "missing"},
        {{"--store", "rediss://:" + PASSWORD + "@" + at()}, 2, "TLS"},
        {{"--store", "redis://:" + PASSWORD + "@127.0.0.1:port"}, 2, "redis://:***@127.0.0.1:port"},
        {{"--store", "redis://:" + PASSWORD + "@" + at(), "--redis-password-file", dir_.file("x")}, 2, "one way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto args = c.args;
        args.insert(args.end(), {"--port", "0"});
        auto [status, err] = run_to_end(args, dir_.file("stderr"));
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(err.starts_with("zelmor-board: ")) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // All three are looked for in each case, whichever was used, and a wrong guess counts as a
        // secret too.
        for (const auto& secret : {PASSWORD, ALICE, std::string("wrong-Guess")})
            EXPECT_EQ(err.find(secret), std::string::npos) << err;
    }
}

TEST(RedisDown, TheLogSaysSoOnceASecondWithACount) {
    if (test::find_program("redis-server").empty()) GTEST_SKIP() << "redis-server is not installed";
    test::TempDir dir;
    test::RedisProcess redis(dir.path());
    std::string log = dir.file("board.log");
    test::BoardProcess board(BOARD, {"--store", redis.url(), "--port", "0", "--rate-limit", "0", "--trust-scores"},
                             log);
    ASSERT_GT(board.port(), 0);
    // Redis goes down only after the board has reported its port, so this is a store lost in
    // service and not a failed start.
    redis.kill_hard();
    httplib::Client http("127.0.0.1", board.port());
    // Requests for a little over two seconds, as fast as they go.
    auto began = std::chrono::steady_clock::now();
    int asked = 0, refused = 0;
    double took = 0;
    // The time is taken after each request, so the loop ends with the first one that finishes past
    // 2.2 seconds. Even turns ask for /health and odd ones for /top, and both must give 503.
    for (; took < 2.2; took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count())
        refused += status_of(http.Get(asked++ % 2 ? "/top?game=zelmor" : "/health")) == 503;
    EXPECT_EQ(refused, asked);
    EXPECT_EQ(board.process().stop(SIGTERM), 0);
    std::string said = test::read_file(log);
    int lines = 0;
    for (size_t at = 0; (at = said.find("zelmor-board: store: ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_GE(lines, 1);
    // The bound follows the time really spent: 2.2 seconds give int(2.2) + 2 = 4 lines at most,
    // however many hundred requests failed.
    EXPECT_LE(lines, int(took) + 2) << said;
    EXPECT_NE(said.find("more failures since the last line"), std::string::npos) << said;
}

} // namespace
