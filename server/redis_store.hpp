// The board in Redis, for when one machine is not enough: many zelmor-board processes on several
// machines share one Redis. Each board is a sorted set, so a rank costs O(log n) at any size.
#pragma once

#include <string>

#include "board_options.hpp"
#include "board_store.hpp"
#include "connection_pool.hpp"

namespace board {

class RedisStore final : public BoardStore {
public:
    // Connects, loads the scripts and warns (on standard error) when Redis is not set to keep every
    // write on disk before it answers. Throws StoreError.
    RedisStore(const RedisAddress& address, int connections);
    ~RedisStore() override;

    const char* kind() const override { return "redis"; }
    ClaimOutcome claim(const NameClaim& claim) override;
    ScoreOutcome submit(const ScoreSubmit& submit) override;
    std::vector<Row> top(std::string_view game, int limit) override;
    void check() override;

    struct Connection; // one hiredis context

private:
    RedisAddress address_;
    ConnectionPool<Connection> pool_;
};

} // namespace board
