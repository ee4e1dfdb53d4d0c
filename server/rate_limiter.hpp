// A per-client limit on the requests that write (/name, /score and /run together): a token bucket
// per client (client_address.hpp: an IPv4 address, an IPv6 /64), N deep, refilled evenly over a
// minute, so N requests may come at once and then one every 60/N seconds. A board alone keeps the
// buckets in memory; boards that share a Redis keep them there (RedisRateLimiter).
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace board {

class RateLimiter {
public:
    virtual ~RateLimiter() = default;
    // 0 when the request may go ahead; else the whole seconds until one would (for Retry-After).
    // A store that keeps the buckets and fails throws StoreError.
    virtual int take(std::string_view client) = 0;
};

// The buckets in this process's memory, which stays bounded: clients whose bucket has refilled are
// forgotten.
class MemoryRateLimiter final : public RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit MemoryRateLimiter(int per_minute); // 0: no limit
    int take(std::string_view client) override { return take(client, Clock::now()); }
    int take(std::string_view address, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void _forget_full(Clock::time_point now);

    int per_minute_;
    double per_second_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point swept_{};
};

} // namespace board
