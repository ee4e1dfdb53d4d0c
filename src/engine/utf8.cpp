// Decoding follows the "maximal subpart" practice: one U+FFFD per broken sequence, so a cut
// multi-byte character shows as one replacement mark rather than several.
#include "engine/utf8.hpp"

namespace eng {

char32_t decode_utf8(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    char32_t cp;
    // The range allowed for the second byte rules out overlong forms, surrogates and values
    // beyond U+10FFFF at the earliest byte where they can be recognised.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        ++i; // a continuation byte on its own, or a lead byte that can never be valid
        return REPLACEMENT_CHARACTER;
    }
    size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= text.size()) {
            i = k;
            return REPLACEMENT_CHARACTER;
        }
        unsigned char c = byte(k);
        if (n == 0 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) {
            i = k; // the offending byte starts the next character
            return REPLACEMENT_CHARACTER;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i = k;
    return cp;
}

} // namespace eng
