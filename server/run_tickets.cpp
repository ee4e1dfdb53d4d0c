/*
 * Keeps run tickets from the start of a run until its score comes in, either as rows in SQLite or
 * as JSON values in Redis, behind the same interface. In both, issue draws a random id and stores
 * the ticket under it, and take reads and removes the ticket in one atomic step, so two callers
 * cannot both get it. Each store has one connection, and its mutex lets a single call at a time
 * use it. Old tickets leave SQLite when a new one is issued, while Redis expires them itself.
 */
#include "run_tickets.hpp"

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <stdexcept>

#include "board_options.hpp"
#include "board_store.hpp"
#include "redis_link.hpp"

namespace board {

int64_t wall_clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint64_t new_seed() {
    uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
        throw std::runtime_error("the system's random generator failed");
    // 2^64 is a multiple of SEED_LIMIT, so the remainder is just the low 53 bits and no seed is
    // likelier than another. A limit that is not a power of two would favour the low values.
    return v % SEED_LIMIT;
}

namespace {

// ---- SQLite

class SqliteTickets final : public RunTickets {
public:
    explicit SqliteTickets(const std::string& path) {
        // NOMUTEX leaves out SQLite's own lock on the connection, so mutex_ must be held for each
        // use of it once the object is built.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw StoreError("tickets: cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_busy_timeout(db_, 5000);
        _exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
              "CREATE TABLE IF NOT EXISTS run_tickets (id TEXT PRIMARY KEY, game TEXT NOT NULL, name TEXT NOT NULL,"
              " holder BLOB NOT NULL, seed INTEGER NOT NULL, issued_ms INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS run_tickets_issued ON run_tickets (issued_ms);");
    }
    ~SqliteTickets() override { sqlite3_close_v2(db_); }

    std::string issue(const RunTicket& t) override {
        const std::string id = new_secret();
        std::lock_guard lock(mutex_);
        // The day's old tickets go as new ones come: the table holds one day of runs at most.
        Statement old(db_, "DELETE FROM run_tickets WHERE issued_ms < ?");
        // A ticket issued at 100,000,000 ms removes those from before 13,600,000 ms; one issued
        // exactly then stays, as the comparison is strict.
        sqlite3_bind_int64(old.s, 1, t.issued_ms - TICKET_LIFE_MS);
        old.done();
        Statement add(db_, "INSERT INTO run_tickets (id, game, name, holder, seed, issued_ms) VALUES (?,?,?,?,?,?)");
        sqlite3_bind_text(add.s, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add.s, 2, t.game.data(), int(t.game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add.s, 3, t.name.data(), int(t.name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(add.s, 4, t.holder.data(), int(t.holder.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(add.s, 5, int64_t(t.seed));
        sqlite3_bind_int64(add.s, 6, t.issued_ms);
        add.done();
        return id;
    }

    std::optional<RunTicket> take(std::string_view game, std::string_view id) override {
        std::lock_guard lock(mutex_);
        // Deleted as it is read: of two submits with one ticket, one gets it.
        Statement take(db_,
                       "DELETE FROM run_tickets WHERE id = ? AND game = ? RETURNING name, holder, seed, issued_ms");
        sqlite3_bind_text(take.s, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
        // An id shown with another game matches no row, so the ticket stays there for its own
        // game.
        sqlite3_bind_text(take.s, 2, game.data(), int(game.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(take.s);
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) throw StoreError(std::string("tickets: ") + sqlite3_errmsg(db_));
        RunTicket t;
        t.game = std::string(game);
        t.name = reinterpret_cast<const char*>(sqlite3_column_text(take.s, 0));
        if (sqlite3_column_bytes(take.s, 1) == int(t.holder.size()))
            std::memcpy(t.holder.data(), sqlite3_column_blob(take.s, 1), t.holder.size());
        t.seed = uint64_t(sqlite3_column_int64(take.s, 2));
        t.issued_ms = sqlite3_column_int64(take.s, 3);
        // Stepping on to the end finishes the delete and its commit, so a failure there throws
        // before the ticket is handed out. The columns are copied above because their pointers do
        // not outlive the next step.
        take.done();
        return t;
    }

private:
    struct Statement {
        sqlite3* db;
        sqlite3_stmt* s = nullptr;
        Statement(sqlite3* d, const char* sql) : db(d) {
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
                throw StoreError(std::string("tickets: ") + sqlite3_errmsg(db));
        }
        ~Statement() { sqlite3_finalize(s); }
        void done() {
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) throw StoreError(std::string("tickets: ") + sqlite3_errmsg(db));
        }
    };
    void _exec(const char* sql) {
        char* why = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &why) != SQLITE_OK) {
            std::string text = why ? why : "failed";
            sqlite3_free(why);
            throw StoreError("tickets: " + text);
        }
    }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

// ---- Redis

std::string ticket_key(std::string_view game, std::string_view id) {
    // Redis Cluster hashes only the part in braces, so a game's tickets share one slot. Game snake
    // and id ab give zb:{snake}:ticket:ab.
    return "zb:{" + std::string(game) + "}:ticket:" + std::string(id);
}

class RedisTickets final : public RunTickets {
public:
    explicit RedisTickets(const RedisAddress& a) : link_(a) {}

    std::string issue(const RunTicket& t) override {
        const std::string id = new_secret();
        // The hash goes in as hex because dump throws on strings that are not valid UTF-8, as raw
        // hash bytes seldom are.
        const nlohmann::json value = {
            {"name", t.name}, {"holder", to_hex(t.holder)}, {"seed", t.seed}, {"issued_ms", t.issued_ms}};
        std::lock_guard lock(mutex_);
        // EX counts seconds, so 86,400,000 ms become 86400.
        link_.command({"SET", ticket_key(t.game, id), value.dump(), "EX", std::to_string(TICKET_LIFE_MS / 1000), "NX"});
        return id;
    }

    std::optional<RunTicket> take(std::string_view game, std::string_view id) override {
        std::string text;
        {
            // GETDEL: of two servers taking one ticket, one gets it.
            std::lock_guard lock(mutex_);
            text = link_.text({"GETDEL", ticket_key(game, id)});
        }
        if (text.empty()) return std::nullopt;
        // With exceptions off, broken text parses to a discarded value, which the object test
        // below turns away.
        const nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
        if (!v.is_object()) return std::nullopt;
        RunTicket t;
        t.game = std::string(game);
        t.name = v.value("name", "");
        const std::string holder = v.value("holder", "");
        // Exactly 64 digits are needed, or the loop would read past the end of a shorter text.
        if (holder.size() != 2 * t.holder.size()) return std::nullopt;
        for (size_t i = 0; i < t.holder.size(); ++i) {
            // Works for the lowercase digits that to_hex writes: 3f gives 3 * 16 + 15 = 63.
            const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
            t.holder[i] = static_cast<unsigned char>(digit(holder[2 * i]) * 16 + digit(holder[2 * i + 1]));
        }
        t.seed = v.value("seed", uint64_t{0});
        t.issued_ms = v.value("issued_ms", int64_t{0});
        return t;
    }

private:
    RedisLink link_;
    std::mutex mutex_;
};

} // namespace

std::unique_ptr<RunTickets> open_sqlite_tickets(const std::string& path) {
    return std::make_unique<SqliteTickets>(path);
}

std::unique_ptr<RunTickets> open_redis_tickets(const RedisAddress& address) {
    return std::make_unique<RedisTickets>(address);
}

} // namespace board
