/*
 * Turns a folder of web files into HTTP answers held in memory. load first walks the folder into a
 * map of names, then reads each file with its fresh compressed copies and works out its type, ETag
 * and cache rule once. mount routes GET requests to answer, which only looks names up and picks an
 * encoding. Bodies are sent straight from the loaded map, so the StaticFiles object must outlive
 * the server it is mounted on and any answer still being sent.
 */
#include "static_files.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <system_error>

#include "engine/paths.hpp"

namespace board {

namespace fs = std::filesystem;

namespace {

std::string type_of(const std::string& name) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
    };
    const auto dot = name.find_last_of('.');
    // A dot counts only in the last part of the path: "/v1.2/readme" has a slash after its last
    // dot and so gets the fallback type.
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        std::string ext = name.substr(dot);
        // Extensions compare in lower case, so "/LOGO.PNG" is still image/png.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (auto it = types.find(ext); it != types.end()) return it->second;
    }
    return "application/octet-stream";
}

// A name that carries its contents' hash (zelmor.3f9a0c1d.wasm) never changes under that name.
bool hashed_name(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    size_t run = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // The run of hex digits just before this dot must be at least 8 long and must itself
        // follow a dot. In "zelmor.3f9a0c1d.wasm" the second dot is at index 15 with run 8, and
        // index 15-8-1=6 is the first dot, so it matches. In "app-3f9a0c1d.js" a dash stands
        // there, so it does not.
        if (c == '.' && run >= 8 && i > run && name[i - run - 1] == '.') return true;
        run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    }
    return false;
}

std::string etag_of(const std::string& data) {
    uint64_t h = 0xcbf29ce484222325ULL; // FNV-1a: a change of contents, not a secret
    for (unsigned char c : data) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    // Sixteen hex digits and the terminator fit in 24 chars. The length is added to the hash, and
    // the quotes are part of the value, as HTTP entity tags require: an empty file gives
    // "cbf29ce484222325-0" in quotes.
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return std::string("\"") + text + "-" + std::to_string(data.size()) + "\"";
}

bool read_whole(const fs::path& path, size_t max, std::string& out) {
    std::error_code ec;
    // On an error file_size returns the largest possible value, so either half of this test turns
    // the file down.
    if (fs::file_size(path, ec) > max || ec) return false; // not read at all when too long
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // The size is tested again because the file may have grown since it was asked for.
    return !f.bad() && out.size() <= max;
}

// Which of the encodings the client takes ("gzip", "br"), from its Accept-Encoding.
bool accepts(const std::string& header, const std::string& coding) {
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(',', at);
        if (end == std::string::npos) end = header.size();
        std::string item = header.substr(at, end - at);
        at = end + 1;
        const size_t semi = item.find(';');
        std::string name = item.substr(0, semi);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        // The first item that names the coding, or "*", decides; later items are not looked at.
        if (name != coding && name != "*") continue;
        if (semi == std::string::npos) return true;
        std::string params = item.substr(semi + 1);
        params.erase(std::remove_if(params.begin(), params.end(), [](char c) { return c == ' ' || c == '\t'; }),
                     params.end());
        // q=0 (q=0.0, q=0.000) refuses it.
        if (params.rfind("q=", 0) == 0) {
            const std::string q = params.substr(2);
            // A weight made only of zeros and dots is zero: "0.000" refuses, while "0.5" has a 5
            // and accepts. The weight is not used to rank one coding against another.
            return q.find_first_not_of("0.") != std::string::npos;
        }
        return true;
    }
    return false;
}

// Judges the path part by part, so a name such as "a..b" passes while "/a/../b" is turned down.
// Empty parts, as in "//a", pass here and then match no loaded name.
bool safe_request_path(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() > 1024) return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
    for (size_t at = 1; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

} // namespace

// Works in two passes because a name can be recognised as a compressed copy only once all names
// are known. Any failure returns null and drops what was read, so a caller gets the whole site or
// none of it.
std::unique_ptr<StaticFiles> StaticFiles::load(const std::string& root, std::string& error, const Limits& limits) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = root + " is not a folder";
        return nullptr;
    }
    auto site = std::make_unique<StaticFiles>();
    std::map<std::string, fs::path> found;
    // Entries are taken as they are: a link (to a file or a folder) is never followed.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_symlink(st) || !fs::is_regular_file(st)) continue;
        const std::string rel = fs::relative(it->path(), root, ec).generic_string();
        if (ec) break;
        // Three entries are allowed for each file, itself and its two copies: 4096 files make
        // 12288 entries. This bounds the walk; the exact count of files is checked in the second
        // pass.
        if (found.size() >= limits.max_files * 3) {
            error = root + " holds more than " + std::to_string(limits.max_files) + " files";
            return nullptr;
        }
        found.emplace("/" + rel, it->path());
    }
    if (ec) {
        error = "cannot read " + root + ": " + ec.message();
        return nullptr;
    }
    // Returns false only when a copy should be used but cannot be read. A missing or outdated copy
    // returns true and leaves out empty, which answer takes to mean that there is no such
    // encoding.
    auto variant = [&](const std::string& name, const fs::path& plain, const char* suffix, std::string& out) {
        auto it = found.find(name + suffix);
        if (it == found.end()) return true;
        // A copy older than its file is of an earlier build: the plain file is sent instead.
        std::error_code e1, e2;
        if (fs::last_write_time(it->second, e1) < fs::last_write_time(plain, e2) || e1 || e2) return true;
        if (!read_whole(it->second, limits.max_file_bytes, out)) return false;
        site->bytes_ += out.size();
        return true;
    };
    for (const auto& [name, path] : found) {
        // name.gz beside name is name's copy, not a file of its own.
        for (const char* suffix : {".gz", ".br"}) {
            const std::string s(suffix);
            // "/a.js.gz" is skipped only when "/a.js" was found too; alone, it is served under its
            // own full name. An outdated copy is skipped here as well.
            if (name.size() > s.size() && name.ends_with(s) && found.count(name.substr(0, name.size() - s.size())))
                goto next;
        }
        {
            // The braces matter: they end the scope of f before the label, since C++ does not let
            // a goto jump past an initialised variable that is still in scope there.
            if (site->files_.size() >= limits.max_files) {
                error = root + " holds more than " + std::to_string(limits.max_files) + " files";
                return nullptr;
            }
            File f;
            if (!read_whole(path, limits.max_file_bytes, f.plain)) {
                error = "cannot read " + path.string() + ", or it is over " + std::to_string(limits.max_file_bytes) +
                        " bytes";
                return nullptr;
            }
            site->bytes_ += f.plain.size();
            if (!variant(name, path, ".gz", f.gzip) || !variant(name, path, ".br", f.brotli)) {
                error = "cannot read the compressed copies of " + path.string();
                return nullptr;
            }
            // Checked after the file and its copies are in memory, so the total may pass the limit
            // by one such set before loading stops.
            if (site->bytes_ > limits.max_total_bytes) {
                error = root + " is over " + std::to_string(limits.max_total_bytes) + " bytes";
                return nullptr;
            }
            f.type = type_of(name);
            f.etag = etag_of(f.plain);
            f.immutable = hashed_name(name);
            site->files_.emplace(name, std::move(f));
        }
    next:;
    }
    return site;
}

void StaticFiles::mount(httplib::Server& server) const {
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
}

void StaticFiles::answer(const httplib::Request& req, httplib::Response& res) const {
    std::string path = req.path;
    if (!safe_request_path(path)) {
        res.status = 404;
        return;
    }
    // Only a trailing slash brings in the index page: "/docs/" becomes "/docs/index.html", while
    // "/docs" is looked up as it is and gives 404.
    if (path.back() == '/') path += "index.html";
    auto it = files_.find(path);
    if (it == files_.end()) {
        res.status = 404;
        return;
    }
    const File& f = it->second;
    const std::string* body = &f.plain;
    std::string etag = f.etag;
    const std::string accept = req.get_header_value("Accept-Encoding");
    // Brotli wins whenever the client accepts both, whatever weights it gave them.
    if (!f.brotli.empty() && accepts(accept, "br")) {
        body = &f.brotli;
        // The suffix goes in before the closing quote, so each encoding has its own tag and a
        // cached gzip body is never confirmed as the brotli one.
        etag.insert(etag.size() - 1, "-br");
        res.set_header("Content-Encoding", "br");
    } else if (!f.gzip.empty() && accepts(accept, "gzip")) {
        body = &f.gzip;
        etag.insert(etag.size() - 1, "-gz");
        res.set_header("Content-Encoding", "gzip");
    }
    // Set even when the plain file is sent, so that a shared cache does not hand one client's
    // encoding to another that cannot read it.
    if (!f.gzip.empty() || !f.brotli.empty()) res.set_header("Vary", "Accept-Encoding");
    res.set_header("ETag", etag);
    // A hashed name may be kept for a year (31536000 s) without asking. For other names "no-cache"
    // lets the client keep the file but makes it ask each time, which the ETag can answer with
    // 304.
    res.set_header("Cache-Control", f.immutable ? "public, max-age=31536000, immutable" : "no-cache");
    // The game's threads need a cross-origin isolated page.
    res.set_header("Cross-Origin-Opener-Policy", "same-origin");
    res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    res.set_header("Cross-Origin-Resource-Policy", "same-origin");
    res.set_header("X-Content-Type-Options", "nosniff");
    const std::string match = req.get_header_value("If-None-Match");
    // The header may list several tags, hence the search. The quotes are part of etag, so the
    // plain tag is not found inside the "-gz" or "-br" one.
    if (!match.empty() && (match == etag || match == "*" || match.find(etag) != std::string::npos)) {
        res.status = 304;
        return;
    }
    res.status = 200;
    // The body stays where it is; the library sends it in pieces.
    const std::string* data = body;
    // The library calls this again with a growing offset until the whole size is sent, at most 256
    // KiB a call: a 1 MiB file takes at least four. The lambda holds a pointer into files_, which
    // does not change after load.
    res.set_content_provider(data->size(), f.type, [data](size_t offset, size_t length, httplib::DataSink& sink) {
        sink.write(data->data() + offset, std::min<size_t>(length, 256 * 1024));
        return true;
    });
}

std::string default_web_dir() {
    const std::string& exe = eng::executable_dir();
    if (exe.empty()) return "";
    std::error_code ec;
    // Joined with no separator, so this relies on executable_dir ending in a slash.
    const std::string dir = exe + "../share/zelmor/web";
    return fs::is_directory(dir, ec) ? dir : "";
}

} // namespace board
