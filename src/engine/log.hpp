// Plain log lines on standard output (developer lines) and warnings on standard error.
#pragma once

namespace eng {

// printf-style; a newline is added. Lines go to standard output, flushed.
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// printf-style warning on standard error.
void log_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Drops every line and warning from now on while true: fuzz targets feed the readers broken input
// thousands of times a second, and each would warn.
void set_log_quiet(bool quiet);

} // namespace eng
