// The server's lines on standard error: one access line per request (time, address, method, path,
// status, duration; never a body, a query or a header) and notes for the operator.
#pragma once

#include <chrono>
#include <string_view>

namespace board {

class AccessLog {
public:
    void record(std::string_view address, std::string_view method, std::string_view path, int status,
                std::chrono::steady_clock::duration took);
};

// printf-style; "zelmor-board: " before it and a newline after it.
void log_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace board
