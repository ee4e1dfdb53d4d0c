// Access lines are built whole and written with one call, so lines of parallel requests never mix.
#include "access_log.hpp"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace board {

namespace {

// What a client chose goes into the log escaped and cut short: a path may hold a decoded newline.
void append_clean(std::string& out, std::string_view text, size_t max) {
    if (text.empty()) {
        out += '-';
        return;
    }
    constexpr char HEX[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size() && i < max; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c > 0x20 && c < 0x7f && c != '%') out += char(c);
        else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    if (text.size() > max) out += "...";
}

} // namespace

void AccessLog::record(std::string_view address, std::string_view method, std::string_view path, int status,
                       std::chrono::steady_clock::duration took) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    std::string line = stamp;
    line += ' ';
    append_clean(line, address, 64);
    line += ' ';
    append_clean(line, method, 16);
    line += ' ';
    append_clean(line, path, 200);
    char tail[48];
    std::snprintf(tail, sizeof tail, " %d %.2fms\n", status, std::chrono::duration<double, std::milli>(took).count());
    line += tail;
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void log_note(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "zelmor-board: %s\n", text);
}

} // namespace board
