// The zlib stream (RFC 1950) under packed bytes: zlib itself, on the desktop and in the browser
// alike (there Debian's zlib compiled for wasm, tools/web-deps).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng::detail {

std::optional<std::string> deflated(std::string_view raw);
// Nothing when it is no whole zlib stream, or would grow past `max_bytes`.
std::optional<std::string> inflated(std::string_view stream, size_t max_bytes);

} // namespace eng::detail
