// libFuzzer target: any bytes given to the board server's request framing get a decision that
// depends only on the request's own bytes, and a request found whole was never refused or found
// whole sooner while it arrived.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request_framing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using board::RequestState;
    // The first byte picks the body limit, so the limits are explored too.
    if (size == 0) return 0;
    size_t limit = size_t(data[0]) * 16;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto body_limit = [limit](std::string_view) { return limit; };
    auto scan = board::request_state(bytes, body_limit);
    if (scan.state == RequestState::REFUSED && (scan.status < 400 || scan.status > 505)) __builtin_trap();
    if (scan.state != RequestState::COMPLETE) return 0;
    if (scan.length == 0 || scan.length > bytes.size()) __builtin_trap();
    auto own = board::request_state(bytes.substr(0, scan.length), body_limit);
    if (own.state != RequestState::COMPLETE || own.length != scan.length) __builtin_trap();
    for (size_t cut : {scan.length - 1, scan.length / 2, scan.length / 3}) {
        auto early = board::request_state(bytes.substr(0, cut), body_limit).state;
        if (early != RequestState::INCOMPLETE && early != RequestState::CONTINUE) __builtin_trap();
    }
    return 0;
}
