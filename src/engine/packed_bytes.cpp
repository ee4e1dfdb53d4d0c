/*
 * Packing deflates the bytes and then writes them as base64; unpacking undoes the two steps in
 * reverse order. The decoder is strict: it takes whole groups of four, no line breaks or spaces,
 * and padding only in the last group. The size limit is applied while inflating, the step where a
 * short text can grow large.
 */
#include "engine/packed_bytes.hpp"

#include <array>
#include <cstdint>

#include "engine/detail/deflate.hpp"

namespace eng {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make 24 bits, cut into four 6-bit letters; '=' stands in for bytes the last group
// lacks. The single byte "A" (0x41) gives 16, 16 and two pads: "QQ==".
std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
    }
    return out;
}

std::optional<std::string> from_base64(std::string_view text) {
    // The alphabet turned round, built on the first call: a letter's position, or -1 for a
    // character outside it.
    static const auto value = [] {
        std::array<int, 256> v{};
        v.fill(-1);
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(ALPHABET[i])] = i;
        return v;
    }();
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int q[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding only at the very end, and at most two.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                q[k] = 0;
                ++pad;
                continue;
            }
            // Once a '=' was seen only another may follow, so "QQ=A" is refused.
            if (pad > 0) return std::nullopt;
            q[k] = value[static_cast<unsigned char>(c)];
            if (q[k] < 0) return std::nullopt;
        }
        const uint32_t n = uint32_t(q[0]) << 18 | uint32_t(q[1]) << 12 | uint32_t(q[2]) << 6 | uint32_t(q[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        // Each pad drops one byte: "QQ==" yields one, "QUI=" two.
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

} // namespace

std::string pack_bytes(std::string_view raw) {
    const std::optional<std::string> deflated = detail::deflated(raw);
    // An empty result means that deflating failed.
    return deflated ? base64(*deflated) : std::string();
}

std::optional<std::string> unpack_bytes(std::string_view packed, size_t max_bytes) {
    const std::optional<std::string> deflated = from_base64(packed);
    // Empty text passes the base64 step as zero bytes, so it is turned away here.
    if (!deflated || deflated->empty()) return std::nullopt;
    return detail::inflated(*deflated, max_bytes);
}

} // namespace eng
