// Where a request ends, and whether the bytes can be one at all, decided from what a connection has
// buffered before any worker parses it: so no worker ever waits on a client, and a malformed or
// oversized request is answered at once instead of when its deadline runs out.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace board {

// A request head (request line and headers) may be this long.
constexpr size_t MAX_HEAD = 16 * 1024;
// A request target may be this long (the rest of the head is for headers).
constexpr size_t MAX_TARGET = 8 * 1024;

enum class RequestState {
    INCOMPLETE, // wait for more
    COMPLETE,   // a whole request is buffered: parsing it will not wait on the client
    CONTINUE,   // the head is whole and the client waits for "100 Continue" before it sends its body
    REFUSED,    // answered with `status` and ended: nothing the client sends next can make it a request
};

struct RequestScan {
    RequestState state = RequestState::INCOMPLETE;
    size_t length = 0;       // COMPLETE: the bytes of the request, head and body
    int status = 0;          // REFUSED: 400, 413, 414, 417, 431, 501 or 505
    const char* reason = ""; // REFUSED: what was wrong, for the error body
};

// The largest body a request for `path` (without the query) may carry.
using BodyLimit = std::function<size_t(std::string_view path)>;

// `buffered` starts where a request starts.
RequestScan request_state(std::string_view buffered, const BodyLimit& body_limit);
// The most a connection needs to buffer before request_state() can decide, for a body limit.
constexpr size_t decisive_bytes(size_t largest_body) { return MAX_HEAD + 2 * largest_body + 4096 + 1; }
// The bytes of blank lines before a request (a client may send a stray CR LF after a body).
size_t leading_blank_lines(std::string_view buffered);
// The method and the path (without the query) of a request's first line, for the access line.
std::pair<std::string_view, std::string_view> request_line(std::string_view buffered);

} // namespace board
