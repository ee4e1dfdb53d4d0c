// A per-address limit on the requests that write (/name and /score together): a token bucket per
// address, N deep, refilled evenly over a minute, so N requests may come at once and then one every
// 60/N seconds. Memory stays bounded: addresses whose bucket has refilled are forgotten.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace board {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int per_minute); // 0: no limit
    // 0 when the request may go ahead; else the whole seconds until one would (for Retry-After).
    int take(std::string_view address, Clock::time_point now = Clock::now());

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
