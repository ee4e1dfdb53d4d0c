// The board in Redis, for when one machine is not enough: many zelmor-board processes on several
// machines share one Redis. Each board is a sorted set, so a rank costs O(log n) at any size.
#pragma once

#include <string>

#include "board_options.hpp"
#include "board_store.hpp"
#include "connection_pool.hpp"
#include "rate_limiter.hpp"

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
    Holding holding(std::string_view game, std::string_view name, const SecretHash& secret) override;
    std::optional<Removed> remove(std::string_view game, std::string_view name) override;
    void check() override;
    // One request of `client` against its bucket of `per_minute` (see RateLimiter::take), kept in
    // Redis so that every server on it counts the same bucket.
    int rate(std::string_view client, int per_minute);

    struct Connection; // one hiredis context

private:
    RedisAddress address_;
    ConnectionPool<Connection> pool_;
};

// The rate limit of boards that share a Redis: one client's budget holds across all of them.
class RedisRateLimiter final : public RateLimiter {
public:
    RedisRateLimiter(RedisStore& store, int per_minute); // 0: no limit
    int take(std::string_view client) override;          // throws StoreError

private:
    RedisStore& store_;
    int per_minute_;
};

} // namespace board
