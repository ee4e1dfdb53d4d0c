// SQLite storage of the board: one row per holder, and an index that walks a board in ranking order,
// so the top rows are a short index scan and a rank is a count over the rows ahead.
#include "sqlite_store.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "access_log.hpp"

namespace board {

namespace {

// Version 1. `reached` orders equal best runs: it is taken from a counter whenever a best is set.
constexpr const char* SCHEMA = R"(
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    game TEXT NOT NULL,
    name TEXT NOT NULL,
    secret_hash BLOB NOT NULL,
    tester INTEGER NOT NULL,
    best INTEGER,
    reached INTEGER,
    UNIQUE (game, name),
    UNIQUE (game, secret_hash)
);
CREATE INDEX players_ranking ON players (game, tester, best DESC, reached) WHERE best IS NOT NULL;
CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO counters VALUES ('reached', 0);
PRAGMA user_version = 1;
)";
constexpr int SCHEMA_VERSION = 1;

enum Sql {
    BEGIN_WRITE,
    BEGIN_READ,
    COMMIT,
    ROLLBACK,
    FIND_BY_NAME,
    FIND_BY_SECRET,
    BEST_OF_PLAYER,
    INSERT_PLAYER,
    RENAME_PLAYER,
    SET_BEST,
    NEXT_REACHED,
    COUNT_AHEAD,
    TOP_ROWS,
    PROBE_WRITE,
    DELETE_PLAYER,
    SQL_COUNT
};

const char* const SQL[SQL_COUNT] = {
    "BEGIN IMMEDIATE",
    "BEGIN",
    "COMMIT",
    "ROLLBACK",
    "SELECT id, secret_hash, best, reached FROM players WHERE game = ?1 AND name = ?2",
    "SELECT id FROM players WHERE game = ?1 AND secret_hash = ?2",
    "SELECT best, reached FROM players WHERE id = ?1 AND best IS NOT NULL",
    "INSERT INTO players (game, name, secret_hash, tester) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE players SET name = ?1, tester = ?2 WHERE id = ?3",
    "UPDATE players SET best = ?1, reached = ?2 WHERE id = ?3",
    "UPDATE counters SET value = value + 1 WHERE name = 'reached' RETURNING value",
    "SELECT count(*) FROM players WHERE game = ?1 AND tester = 0 AND best IS NOT NULL"
    " AND (best > ?2 OR (best = ?2 AND reached < ?3))",
    "SELECT name, best FROM players WHERE game = ?1 AND tester = 0 AND best IS NOT NULL"
    " ORDER BY best DESC, reached LIMIT ?2",
    "INSERT INTO counters VALUES ('health', 1) ON CONFLICT (name) DO UPDATE SET value = value + 1",
    "DELETE FROM players WHERE game = ?1 AND name = ?2 RETURNING tester, best",
};

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError("sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

} // namespace

struct SqliteStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt[SQL_COUNT] = {};

    ~Connection() {
        for (auto* s : stmt) sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

namespace {

using Connection = SqliteStore::Connection;

// One use of a prepared statement: parameters bound in order, reset when it goes out of scope.
class Query {
public:
    Query(Connection& c, Sql sql) : db_(c.db), s_(c.stmt[sql]) {}
    ~Query() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // The texts and blobs bound must outlive the query (they are not copied).
    Query& text(std::string_view v) {
        return _check(sqlite3_bind_text(s_, ++n_, v.data(), int(v.size()), SQLITE_STATIC));
    }
    Query& blob(const SecretHash& h) {
        return _check(sqlite3_bind_blob(s_, ++n_, h.data(), int(h.size()), SQLITE_STATIC));
    }
    Query& integer(int64_t v) { return _check(sqlite3_bind_int64(s_, ++n_, v)); }

    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, sqlite3_sql(s_) ? sqlite3_sql(s_) : "step");
    }
    int64_t integer_at(int col) const { return sqlite3_column_int64(s_, col); }
    bool null_at(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    std::string text_at(int col) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(s_, col))) : std::string();
    }
    SecretHash hash_at(int col) const {
        SecretHash h{};
        if (sqlite3_column_bytes(s_, col) == int(h.size()))
            std::memcpy(h.data(), sqlite3_column_blob(s_, col), h.size());
        return h;
    }

private:
    Query& _check(int rc) {
        if (rc != SQLITE_OK) fail(db_, "bind");
        return *this;
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
    int n_ = 0;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    Transaction(Connection& c, Sql begin) : c_(c) { Query(c_, begin).step(); }
    ~Transaction() {
        if (!done_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        Query(c_, COMMIT).step();
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

std::unique_ptr<Connection> open_connection(const std::string& path, bool writer) {
    auto c = std::make_unique<Connection>();
    int rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) fail(c->db, path);
    sqlite3_extended_result_codes(c->db, 1);
    // Other processes on the same file (a second server, a backup) hold locks only briefly.
    sqlite3_busy_timeout(c->db, 5000);
    if (writer) {
        sqlite3_stmt* s = nullptr;
        std::string mode;
        if (sqlite3_prepare_v2(c->db, "PRAGMA journal_mode = WAL", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        if (mode != "wal") fail(c->db, path + " cannot be put in WAL mode");
        // Every commit reaches the disk before the request is answered.
        exec(c->db, "PRAGMA synchronous = FULL");
        // The statements are prepared after the schema exists, so this transaction is run by hand.
        exec(c->db, "BEGIN IMMEDIATE");
        try {
            int version = -1;
            if (sqlite3_prepare_v2(c->db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                version = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
            if (version < 0) fail(c->db, path);
            if (version > SCHEMA_VERSION)
                throw StoreError(path + " was written by a newer zelmor-board (schema " + std::to_string(version) +
                                 ")");
            if (version == 0) exec(c->db, SCHEMA);
            exec(c->db, "COMMIT");
        } catch (...) {
            sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } else {
        exec(c->db, "PRAGMA query_only = 1");
    }
    for (int i = 0; i < SQL_COUNT; ++i)
        if (sqlite3_prepare_v3(c->db, SQL[i], -1, SQLITE_PREPARE_PERSISTENT, &c->stmt[i], nullptr) != SQLITE_OK)
            fail(c->db, SQL[i]);
    return c;
}

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t FAILURE_COUNTS_MS = 10'000;

bool same_file(const struct stat& st, dev_t dev, ino_t ino) { return st.st_dev == dev && st.st_ino == ino; }

int64_t rank_of(Connection& c, std::string_view game, int64_t best, int64_t reached) {
    Query q(c, COUNT_AHEAD);
    q.text(game).integer(best).integer(reached);
    q.step();
    return q.integer_at(0) + 1;
}

std::vector<Row> top_rows(Connection& c, std::string_view game, int limit) {
    std::vector<Row> rows;
    Query q(c, TOP_ROWS);
    q.text(game).integer(limit);
    while (q.step()) rows.push_back({q.text_at(0), q.integer_at(1)});
    return rows;
}

} // namespace

SqliteStore::SqliteStore(const std::string& path, int readers)
    : path_(path), readers_([path] { return open_connection(path, false); }, size_t(std::max(readers, 1))) {
    if (!sqlite3_threadsafe()) throw StoreError("sqlite: this SQLite library is built without threads");
    // The file is created owner-only: it holds who holds which name.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw StoreError(path + ": " + std::strerror(errno));
    ::close(fd);
    writer_ = open_connection(path, true);
    readers_.add_idle(open_connection(path, false));
    // The journal and the index exist from the writer's first transaction, and as long as a
    // connection is open they are the same files.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) db_id_ = {st.st_dev, st.st_ino};
    if (::stat((path + "-wal").c_str(), &st) == 0) wal_id_ = {st.st_dev, st.st_ino};
    if (::stat((path + "-shm").c_str(), &st) == 0) {
        shm_id_ = {st.st_dev, st.st_ino};
        shm_size_ = st.st_size;
    }
    if (std::string why = _trouble(true); !why.empty()) throw StoreError(why);
    writer_thread_ = std::thread([this] { _writer_loop(); });
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(writes_mutex_);
        stopping_ = true;
    }
    writes_waiting_.notify_one();
    writer_thread_.join();
}

ClaimOutcome SqliteStore::claim(const NameClaim& claim) {
    ClaimOutcome outcome = ClaimOutcome::TAKEN;
    _write([&](Connection& c) {
        {
            Query held(c, FIND_BY_NAME);
            held.text(claim.game).text(claim.name);
            if (held.step()) {
                bool same = claim.presented && same_hash(held.hash_at(1), *claim.presented);
                outcome = same ? ClaimOutcome::SAME_HOLDER : ClaimOutcome::TAKEN;
                return;
            }
        }
        if (claim.presented) {
            int64_t id = 0;
            {
                // A lookup by the hash itself: what its timing could tell is part of a hash, and a
                // SHA-256 hash cannot be turned back into a secret.
                Query holder(c, FIND_BY_SECRET);
                holder.text(claim.game).blob(*claim.presented);
                if (holder.step()) id = holder.integer_at(0);
            }
            if (id) {
                Query(c, RENAME_PLAYER).text(claim.name).integer(claim.tester).integer(id).step();
                outcome = ClaimOutcome::RENAMED;
                return;
            }
        }
        Query(c, INSERT_PLAYER).text(claim.game).text(claim.name).blob(claim.fresh).integer(claim.tester).step();
        outcome = ClaimOutcome::NEW_HOLDER;
    });
    return outcome;
}

namespace {

// The player's row: whether the secret holds it, and its best so far.
struct Standing {
    bool known = false;
    int64_t id = 0, best = 0, reached = 0;
    bool has_best = false;
};

Standing standing(Connection& c, const ScoreSubmit& submit) {
    Standing st;
    Query player(c, FIND_BY_NAME);
    player.text(submit.game).text(submit.name);
    if (!player.step() || !same_hash(player.hash_at(1), submit.secret)) return st;
    st = {true, player.integer_at(0), player.integer_at(2), player.integer_at(3), !player.null_at(2)};
    return st;
}

void rank_and_rows(Connection& c, const ScoreSubmit& submit, int64_t reached, ScoreOutcome& out) {
    out.rank = rank_of(c, submit.game, out.best, reached);
    out.top = top_rows(c, submit.game, submit.limit);
}

// The best, rank and rows as one snapshot holds them. After a write the snapshot may already hold a
// higher best of the same player, written by a request that raced this one: it is the best that the
// rows show and that the rank is counted from, so the best is read again with them.
void standing_in_snapshot(Connection& c, const ScoreSubmit& submit, int64_t id, int64_t reached, ScoreOutcome& out) {
    {
        Query now(c, BEST_OF_PLAYER);
        now.integer(id);
        if (now.step()) {
            out.best = now.integer_at(0);
            reached = now.integer_at(1);
        }
    }
    rank_and_rows(c, submit, reached, out);
}

} // namespace

ScoreOutcome SqliteStore::submit(const ScoreSubmit& submit) {
    ScoreOutcome out;
    {
        // Most runs do not beat the player's best and need no write: a reader answers them from one
        // snapshot, side by side, without waiting for the writer. (A later best only raises the bar.)
        _check_files(false);
        auto reader = readers_.acquire();
        Transaction tx(*reader, BEGIN_READ);
        Standing st = standing(*reader, submit);
        if (!st.known) return out;
        if (st.has_best && submit.score <= st.best) {
            out.accepted = true;
            out.best = st.best;
            rank_and_rows(*reader, submit, st.reached, out);
            tx.commit();
            return out;
        }
    }
    int64_t id = 0, reached = 0;
    _write([&](Connection& c) {
        // Checked again: another request may have renamed the player or raised the best meanwhile.
        Standing st = standing(c, submit);
        if (!st.known) return;
        out.accepted = true;
        out.best = st.best;
        id = st.id;
        reached = st.reached;
        if (st.has_best && submit.score <= st.best) return;
        {
            Query next(c, NEXT_REACHED);
            if (!next.step()) fail(c.db, "the counter of reached scores is missing");
            reached = next.integer_at(0);
        }
        out.best = submit.score;
        Query(c, SET_BEST).integer(out.best).integer(reached).integer(st.id).step();
    });
    if (!out.accepted) return out;
    // Best, rank and rows from one snapshot, on a reader: the writer goes on with the next group.
    _check_files(false);
    auto reader = readers_.acquire();
    Transaction tx(*reader, BEGIN_READ);
    standing_in_snapshot(*reader, submit, id, reached, out);
    tx.commit();
    return out;
}

void SqliteStore::_write(std::function<void(Connection&)> run) {
    Write w{std::move(run)};
    {
        std::lock_guard lock(writes_mutex_);
        if (stopping_) throw StoreError("sqlite: the store is closing");
        writes_.push_back(&w);
    }
    writes_waiting_.notify_one();
    std::unique_lock lock(writes_mutex_);
    writes_done_.wait(lock, [&] { return w.done; });
    if (w.error) std::rethrow_exception(w.error);
}

void SqliteStore::_writer_loop() {
    std::vector<Write*> group;
    for (;;) {
        {
            std::unique_lock lock(writes_mutex_);
            writes_waiting_.wait(lock, [&] { return !writes_.empty() || stopping_; });
            if (writes_.empty()) return;
            group.swap(writes_);
        }
        _commit_group(group);
        {
            std::lock_guard lock(writes_mutex_);
            for (Write* w : group) w->done = true;
        }
        writes_done_.notify_all();
        group.clear();
    }
}

void SqliteStore::_commit_group(std::vector<Write*>& group) {
    Connection& c = *writer_;
    try {
        _check_files(true);
        Transaction tx(c, BEGIN_WRITE);
        for (Write* w : group) {
            // Each write in its own savepoint: one that fails is undone alone.
            exec(c.db, "SAVEPOINT one");
            try {
                w->run(c);
            } catch (...) {
                w->error = std::current_exception();
                sqlite3_exec(c.db, "ROLLBACK TO one", nullptr, nullptr, nullptr);
            }
            exec(c.db, "RELEASE one");
        }
        tx.commit();
        // Committed into a file that is still the board? One deleted or replaced meanwhile took the
        // group with it, so none of it is answered as kept.
        if (std::string why = _trouble(false); !why.empty()) throw StoreError(why);
        last_commit_ms_ = now_ms();
    } catch (...) {
        // Nothing of the group reached the disk: every write in it failed.
        last_failure_ms_ = now_ms();
        for (Write* w : group)
            if (!w->error) w->error = std::current_exception();
    }
}

std::string SqliteStore::_trouble(bool writing) {
    if (lost_) {
        std::lock_guard lock(lost_mutex_);
        return lost_why_;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        _lose(path_ + " was deleted");
    } else if (!same_file(st, db_id_.dev, db_id_.ino)) {
        _lose(path_ + " was replaced");
    } else {
        bool read_only = (st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0;
        std::string wal = path_ + "-wal", shm = path_ + "-shm";
        if (wal_id_.ino && (::stat(wal.c_str(), &st) != 0 || !same_file(st, wal_id_.dev, wal_id_.ino))) {
            _lose(wal + " was deleted or replaced");
        } else if (shm_id_.ino && (::stat(shm.c_str(), &st) != 0 || !same_file(st, shm_id_.dev, shm_id_.ino))) {
            _lose(shm + " was deleted or replaced");
        } else if (shm_id_.ino && st.st_size < shm_size_) {
            // What SQLite has mapped of it past the new end would fault on the next touch: give the
            // file its length back (the index is rebuilt from the journal when it reads as zeros).
            if (::truncate(shm.c_str(), shm_size_) != 0)
                log_note("sqlite: cannot give %s its length back: %s", shm.c_str(), std::strerror(errno));
            _lose(shm + " was cut short");
        } else {
            for (int64_t seen = shm_size_; st.st_size > seen && !shm_size_.compare_exchange_weak(seen, st.st_size);) {}
            if (writing && read_only) return path_ + " is read-only";
            return "";
        }
    }
    std::lock_guard lock(lost_mutex_);
    return lost_why_;
}

void SqliteStore::_lose(const std::string& why) {
    std::lock_guard lock(lost_mutex_);
    if (lost_) return;
    lost_why_ = why + " under the server: the board is refused until the server is restarted";
    lost_ = true;
    log_note("sqlite: %s", lost_why_.c_str());
}

void SqliteStore::_check_files(bool writing) {
    // Reads come by the ten thousand a second: for them the files are looked at every few
    // milliseconds, not every time. Writes wait for a flush anyway, and always look.
    if (!writing && !lost_) {
        int64_t now = now_ms();
        if (now - files_seen_ms_ < 5) return;
        files_seen_ms_ = now;
    }
    if (std::string why = _trouble(writing); !why.empty()) throw StoreError("sqlite: " + why);
}

std::vector<Row> SqliteStore::top(std::string_view game, int limit) {
    _check_files(false);
    auto reader = readers_.acquire();
    return top_rows(*reader, game, limit);
}

Holding SqliteStore::holding(std::string_view game, std::string_view name, const SecretHash& secret) {
    _check_files(false);
    auto reader = readers_.acquire();
    Query held(*reader, FIND_BY_NAME);
    held.text(game).text(name);
    if (!held.step()) return Holding::FREE;
    return same_hash(held.hash_at(1), secret) ? Holding::HOLDER : Holding::OTHER;
}

std::optional<Removed> SqliteStore::remove(std::string_view game, std::string_view name) {
    // The row is the holder, their secret's hash and their best: one delete frees all of it.
    std::optional<Removed> removed;
    _write([&](Connection& c) {
        Query gone(c, DELETE_PLAYER);
        gone.text(game).text(name);
        if (!gone.step()) return;
        removed = Removed{gone.integer_at(0) != 0, std::nullopt};
        if (!gone.null_at(1)) removed->best = gone.integer_at(1);
        while (gone.step()) {}
    });
    return removed;
}

void SqliteStore::check() {
    _check_files(true);
    // A commit that failed lately counts for some seconds even if a small one has gone through since:
    // on a full disk the small probe below may fit where the players' writes do not.
    int64_t now = now_ms(), failed = last_failure_ms_;
    if (failed && now - failed < FAILURE_COUNTS_MS)
        throw StoreError("sqlite: a write failed " + std::to_string((now - failed) / 1000) + " s ago");
    // Else the last commit tells whether the disk takes writes; when there was none lately, one is
    // tried (it shares a flush with whatever else is being written).
    if (last_commit_ms_ > failed && now - last_commit_ms_ < 1000) return;
    _write([](Connection& c) { Query(c, PROBE_WRITE).step(); });
}

} // namespace board
