#include "engine/math.hpp"

#include <cstdio>

namespace eng {

static int channel8(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

std::string Color::to_hex() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", channel8(r), channel8(g), channel8(b), channel8(a));
    return buf;
}

uint32_t Color::to_rgba8() const {
    return (uint32_t(channel8(r)) << 24) | (uint32_t(channel8(g)) << 16) | (uint32_t(channel8(b)) << 8) |
           uint32_t(channel8(a));
}

} // namespace eng
