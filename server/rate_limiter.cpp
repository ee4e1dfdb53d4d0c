// Token buckets keyed by the client's address.
#include "rate_limiter.hpp"

#include <algorithm>
#include <cmath>

namespace board {

namespace {

constexpr size_t SWEEP_ABOVE = 4096; // addresses tracked before full buckets are looked for

} // namespace

MemoryRateLimiter::MemoryRateLimiter(int per_minute) : per_minute_(per_minute), per_second_(per_minute / 60.0) {}

int MemoryRateLimiter::take(std::string_view address, Clock::time_point now) {
    if (per_minute_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    // The sweep walks the whole map under the lock, so it runs at most once a second.
    if (buckets_.size() > SWEEP_ABOVE && now - swept_ > std::chrono::seconds(1)) _forget_full(now);
    auto [it, fresh] = buckets_.try_emplace(std::string(address), Bucket{double(per_minute_), now});
    Bucket& b = it->second;
    if (!fresh) {
        double elapsed = std::chrono::duration<double>(now - b.at).count();
        // Callers read the clock before taking the lock, so now can be older than b.at; the clamp
        // keeps that from removing tokens.
        b.tokens = std::min(double(per_minute_), b.tokens + std::max(0.0, elapsed) * per_second_);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // At 30 per minute, 0.5 tokens refill each second: with 0.25 left the wait is 0.75 / 0.5 =
    // 1.5, rounded up to 2.
    return std::max(1, int(std::ceil((1.0 - b.tokens) / per_second_)));
}

// The caller must hold mutex_. Dropping a full bucket loses nothing, since a new one starts full.
void MemoryRateLimiter::_forget_full(Clock::time_point now) {
    swept_ = now;
    std::erase_if(buckets_, [&](const auto& entry) {
        double elapsed = std::chrono::duration<double>(now - entry.second.at).count();
        return entry.second.tokens + elapsed * per_second_ >= per_minute_;
    });
}

} // namespace board
