/*
 * Formats messages straight into the stdio streams, with no buffer of its own, unless one shared
 * flag mutes them.
 */
#include "engine/log.hpp"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace eng {

namespace {
std::atomic<bool> quiet{false}; // the mixer's thread may warn too
} // namespace

void set_log_quiet(bool q) { quiet = q; }

void log_line(const char* fmt, ...) {
    if (quiet) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    // Piped output is usually block-buffered, so a crash could lose unflushed lines.
    std::fflush(stdout);
}

void log_warning(const char* fmt, ...) {
    // Returning before va_start leaves no va_end owed.
    if (quiet) return;
    va_list ap;
    va_start(ap, fmt);
    std::fputs("ATTENZIONE: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

} // namespace eng
