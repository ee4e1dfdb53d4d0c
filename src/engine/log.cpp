#include "engine/log.hpp"

#include <cstdarg>
#include <cstdio>

namespace eng {

void log_line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void log_warning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::fputs("ATTENZIONE: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

} // namespace eng
