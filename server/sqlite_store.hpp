// The board in one SQLite file: the embedded default, nothing to install and one file to back up.
// WAL mode with full synchronous commits: an answered claim or score survives a crash or power loss.
// Writes are committed in groups: one writer thread runs every write that is waiting in one
// transaction, so one disk flush answers many requests and none is answered before its flush.
// The files are watched as well: a board file deleted, replaced or made read-only under the server,
// or its shared-memory index cut short, refuses the writes that could not be kept.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "board_store.hpp"
#include "connection_pool.hpp"

namespace board {

class SqliteStore final : public BoardStore {
public:
    // Opens (creating owner-only if missing) the file; throws StoreError. `readers` connections
    // serve reads side by side; writes go one at a time through a single connection.
    SqliteStore(const std::string& path, int readers);
    ~SqliteStore() override;

    const char* kind() const override { return "sqlite"; }
    ClaimOutcome claim(const NameClaim& claim) override;
    ScoreOutcome submit(const ScoreSubmit& submit) override;
    std::vector<Row> top(std::string_view game, int limit) override;
    Holding holding(std::string_view game, std::string_view name, const SecretHash& secret) override;
    std::optional<Removed> remove(std::string_view game, std::string_view name) override;
    // Also true to the disk: the files must be as opened and writable, no write may have failed in the
    // last 10 s, and one must have been committed within the last second (else one is tried).
    void check() override;

    struct Connection; // a database handle and its prepared statements

private:
    struct Write {
        std::function<void(Connection&)> run; // inside the group's transaction
        std::exception_ptr error;
        bool done = false;
    };
    // Runs `run` on the writer and returns once its transaction is on disk (or rethrows).
    void _write(std::function<void(Connection&)> run);
    void _writer_loop();
    void _commit_group(std::vector<Write*>& group);

    // Which file is which: a name that points elsewhere than at open is no longer the board.
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
    };
    // Why the board cannot be used now ("" when it can); `writing` also asks that it be writable.
    // A file deleted, replaced or cut short is a loss that lasts until the server is restarted.
    std::string _trouble(bool writing);
    void _check_files(bool writing); // throws StoreError with _trouble()'s reason
    void _lose(const std::string& why);

    std::string path_;
    FileId db_id_, wal_id_, shm_id_;
    std::atomic<int64_t> shm_size_{0};
    std::atomic<bool> lost_{false};
    std::mutex lost_mutex_;
    std::string lost_why_;
    std::atomic<int64_t> last_commit_ms_{0}, last_failure_ms_{0}; // of the writer's transactions; 0: none
    std::atomic<int64_t> files_seen_ms_{0};                       // when a read last looked at them

    std::unique_ptr<Connection> writer_;
    ConnectionPool<Connection> readers_;
    std::mutex writes_mutex_;
    std::condition_variable writes_waiting_, writes_done_;
    std::vector<Write*> writes_;
    bool stopping_ = false;
    std::thread writer_thread_;
};

} // namespace board
