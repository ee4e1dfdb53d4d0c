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

int status_of(const httplib::Result& r) { return r ? r->status : 0; }

class SqliteFiles : public ::testing::Test {
protected:
    std::string db() const { return dir_.file("board.sqlite"); }
    std::string log_file() const { return dir_.file("board.log"); }

    void start() {
        stop();
        board_ = std::make_unique<test::BoardProcess>(
            BOARD, std::vector<std::string>{"--db", db(), "--port", "0", "--threads", "4", "--rate-limit", "0"},
            log_file());
        ASSERT_GT(board_->port(), 0) << test::read_file(log_file());
        http_ = std::make_unique<httplib::Client>("127.0.0.1", board_->port());
        http_->set_read_timeout(10);
    }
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
        if (status_of(r) == 200 && json::parse(r->body, nullptr, false).contains("secret")) answered_.push_back(name);
        return status_of(r);
    }
    int health() { return status_of(http_->Get("/health")); }

    // After a restart: every answered claim still holds its name.
    void expect_every_answered_claim_kept() {
        for (const auto& name : answered_) {
            auto r = http_->Post("/name", json{{"name", name}, {"game", "zelmor"}}.dump(), "application/json");
            ASSERT_EQ(status_of(r), 200);
            EXPECT_EQ(json::parse(r->body, nullptr, false), (json{{"taken", true}})) << name << " was lost";
        }
    }

    // Writes and health while the file is in trouble: refused, and said once in the log.
    void expect_refused(const std::string& why) {
        for (int i = 0; i < 5; ++i) EXPECT_EQ(claim("LATE" + std::to_string(i)), 503) << why;
        EXPECT_EQ(health(), 503) << why;
        EXPECT_EQ(health(), 503) << why;
        std::string log = test::read_file(log_file());
        EXPECT_NE(log.find(why), std::string::npos) << log;
    }

    test::TempDir dir_;
    std::unique_ptr<test::BoardProcess> board_;
    std::unique_ptr<httplib::Client> http_;
    std::vector<std::string> answered_;
};

// A copy of the live board as a backup tool makes it: one consistent snapshot, the journal included.
void backup(const std::string& from, const std::string& to) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(from.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string sql = "VACUUM INTO '" + to + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(SqliteFiles, ABoardFileDeletedReplacedOrMadeReadOnlyStopsWritesAndLosesNoAnsweredOne) {
    struct Case {
        const char* what;
        std::function<void(const std::string&db)> spoil, mend; // mend: before the restart
        const char* logged;
        bool kept; // whether the claims answered before it are still there after the restart
    };
    const std::vector<Case> cases = {
        {"deleted", [](const std::string& db) { ::unlink(db.c_str()); }, nullptr, "was deleted", false},
        {"replaced by a backup",
         [](const std::string& db) {
             backup(db, db + ".copy");
             std::filesystem::rename(db + ".copy", db);
         },
         nullptr, "was replaced", true},
        {"made read-only", [](const std::string& db) { ::chmod(db.c_str(), 0400); },
         [](const std::string& db) { ::chmod(db.c_str(), 0600); }, "is read-only", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_.path() + "/board.sqlite");
        std::filesystem::remove(dir_.path() + "/board.sqlite-wal");
        std::filesystem::remove(dir_.path() + "/board.sqlite-shm");
        answered_.clear();
        start();
        for (int i = 0; i < 5; ++i) ASSERT_EQ(claim("EARLY" + std::to_string(i)), 200);
        ASSERT_EQ(health(), 200);
        c.spoil(db());
        expect_refused(c.logged);
        stop();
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
    for (int i = 0; i < 400 && refused == 0; ++i)
        if (claim("N" + std::to_string(1000 + i)) == 503) ++refused;
    ASSERT_EQ(refused, 1) << "the disk never filled";
    EXPECT_FALSE(answered_.empty());
    EXPECT_EQ(health(), 503);
    stop();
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
    EXPECT_EQ(status_of(http_->Get("/top?game=zelmor")), 503);
    EXPECT_TRUE(board_->process().running());
    stop();
    start();
    expect_every_answered_claim_kept();
}

} // namespace
