// Plain log lines on standard output (developer lines) and warnings on standard error.
#pragma once

namespace eng {

// printf-style; a newline is added. Lines go to standard output, flushed.
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// printf-style warning on standard error.
void log_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace eng
