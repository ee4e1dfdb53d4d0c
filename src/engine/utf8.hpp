// UTF-8 decoding that never fails: text from files, translations or the network may hold
// broken bytes, and a label must still draw something sensible instead of crashing.
#pragma once

#include <cstddef>
#include <string_view>

namespace eng {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point that starts at text[i] and moves i past it. A malformed or truncated
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF yields U+FFFD and moves i
// past the longest prefix that could have started a valid sequence (at least one byte), so
// decoding always makes progress. Call only with i < text.size().
char32_t decode_utf8(std::string_view text, size_t& i);

} // namespace eng
