// Bytes made to travel inside a JSON text: deflated (zlib) and written in base64, and back, with
// the unpacked size bounded, since what comes back is outside input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

std::string pack_bytes(std::string_view raw);
// Nothing when the text is no base64, does not inflate, or would grow past `max_bytes`.
std::optional<std::string> unpack_bytes(std::string_view packed, size_t max_bytes);

} // namespace eng
