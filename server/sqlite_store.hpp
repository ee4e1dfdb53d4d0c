// The board in one SQLite file: the embedded default, nothing to install and one file to back up.
// WAL mode with full synchronous commits: an answered claim or score survives a crash or power loss.
// Writes are committed in groups: one writer thread runs every write that is waiting in one
// transaction, so one disk flush answers many requests and none is answered before its flush.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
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

    std::string path_;
    std::unique_ptr<Connection> writer_;
    ConnectionPool<Connection> readers_;
    std::mutex writes_mutex_;
    std::condition_variable writes_waiting_, writes_done_;
    std::vector<Write*> writes_;
    bool stopping_ = false;
    std::thread writer_thread_;
};

} // namespace board
