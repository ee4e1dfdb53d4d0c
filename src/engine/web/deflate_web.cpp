// The browser's zlib stream: stored blocks (no compression, which the build's libraries lack), a
// stream the board's zlib reads like any other; and only such streams read back.
#include <algorithm>
#include <cstdint>

#include "engine/detail/deflate.hpp"

namespace eng::detail {

namespace {

// Computes the checksum that closes a zlib stream; reducing after each byte keeps both sums below
// 65521, so each fits its 16-bit half. For "a", both are 98, giving 0x00620062.
uint32_t adler32(std::string_view data) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

} // namespace

std::optional<std::string> deflated(std::string_view raw) {
    std::string out = {char(0x78), char(0x01)};
    size_t at = 0;
    // The body runs at least once, so empty input still gets a final block of length 0. 70000
    // bytes become blocks of 65535 and 4465, since the length field has 16 bits.
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        out += char(last ? 1 : 0);
        out += char(n & 0xFF);
        out += char(n >> 8);
        out += char(~n & 0xFF);
        out += char((~n >> 8) & 0xFF);
        out.append(raw.substr(at, n));
        at += n;
    } while (at < raw.size());
    const uint32_t sum = adler32(raw);
    for (int shift = 24; shift >= 0; shift -= 8) out += char((sum >> shift) & 0xFF);
    return out;
}

std::optional<std::string> inflated(std::string_view s, size_t max_bytes) {
    // Two header bytes and four checksum bytes are the least a stream can hold.
    if (s.size() < 6 || static_cast<unsigned char>(s[0]) != 0x78) return std::nullopt;
    std::string out;
    size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > s.size() || (static_cast<unsigned char>(s[at]) & 0x06) != 0) return std::nullopt; // stored only
        last = s[at] & 1;
        const size_t n = static_cast<unsigned char>(s[at + 1]) | size_t(static_cast<unsigned char>(s[at + 2])) << 8;
        at += 5;
        // Both limits are tested before appending, so the output never grows past max_bytes.
        if (n > s.size() - at || out.size() + n > max_bytes) return std::nullopt;
        out.append(s.substr(at, n));
        at += n;
    }
    // Exactly the checksum must remain; trailing data is refused.
    if (at + 4 != s.size()) return std::nullopt;
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) sum = sum << 8 | static_cast<unsigned char>(s[at + i]);
    if (sum != adler32(out)) return std::nullopt;
    return out;
}

} // namespace eng::detail
