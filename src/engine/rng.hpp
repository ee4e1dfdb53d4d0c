// Deterministic random generator (PCG32) with our own conversion to reals, so a seed gives
// the same sequence with every compiler and standard library.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Rng {
public:
    explicit Rng(uint64_t seed = 0x853c49e6748fea9bULL) { set_seed(seed); }
    void set_seed(uint64_t seed) {
        state_ = 0;
        inc_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
        next_u32();
        state_ += seed;
        next_u32();
    }
    uint32_t next_u32() {
        uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + inc_;
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
    }
    // Uniform real in [0, 1).
    double randf() { return (next_u32() >> 8) * (1.0 / 16777216.0); }
    // Uniform real in [a, b).
    double randf_range(double a, double b) { return a + (b - a) * randf(); }
    // Uniform whole number in [a, b], both ends included.
    int randi_range(int a, int b) {
        if (b <= a) return a;
        uint32_t span = static_cast<uint32_t>(b - a) + 1u;
        return a + static_cast<int>(bounded(span));
    }
    // Uniform whole number in [0, n).
    uint32_t bounded(uint32_t n) {
        if (n == 0) return 0;
        uint32_t threshold = (0u - n) % n;
        for (;;) {
            uint32_t r = next_u32();
            if (r >= threshold) return r % n;
        }
    }
    bool chance(double p) { return randf() < p; }
    // Where the sequence stands (replays compare it).
    uint64_t state() const { return state_; }
    template <class T> const T& pick(const std::vector<T>& v) { return v[bounded(static_cast<uint32_t>(v.size()))]; }
    template <class T> void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[bounded(static_cast<uint32_t>(i))]);
    }

private:
    uint64_t state_ = 0, inc_ = 0;
};

} // namespace eng
