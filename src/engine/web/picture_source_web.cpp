// A picture the page's data does not hold is fetched from the page's server under the same path
// (relative to the page), on the thread that reads it (the film's loader, the sprites' decoding),
// which may wait: a synchronous request is allowed there and holds up no frame. The browser's
// cache (and the offline copy) keep it after.
#include <cctype>
#include <cstring>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>
#include <sys/stat.h>

#include "engine/detail/picture_source.hpp"
#include "engine/log.hpp"

namespace eng::detail {

namespace {
constexpr uint64_t MAX_PICTURE_BYTES = 8u << 20;

bool safe_relative(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.size() > 512) return false;
    for (char c : path)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.'))
            return false;
    return path.find("..") == std::string::npos;
}
} // namespace

bool fetch_streamed_picture(const std::string& path, std::string& bytes) {
    struct stat st {};
    if (emscripten_is_main_browser_thread() || !safe_relative(path) || ::stat(path.c_str(), &st) == 0) return false;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
    attr.timeoutMSecs = 8000;
    emscripten_fetch_t* f = emscripten_fetch(&attr, path.c_str());
    const bool fetched = f && f->status == 200 && f->numBytes > 0 && f->numBytes <= MAX_PICTURE_BYTES;
    if (fetched) bytes.assign(f->data, size_t(f->numBytes));
    else log_warning("picture not fetched: %s (%d)", path.c_str(), f ? int(f->status) : 0);
    if (f) emscripten_fetch_close(f);
    return fetched;
}

} // namespace eng::detail
