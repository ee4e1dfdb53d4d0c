// The game's browser build, served by the board on the board's own origin. Every file is read once
// at start-up into memory: a request is only ever a lookup among the names found then, so no
// request can reach a path outside the folder (no "..", encoded or not, no symbolic link, no NUL).
// A file's gzip or brotli copy beside it (name.gz, name.br) is sent to clients that accept it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace board {

class StaticFiles {
public:
    struct Limits {
        size_t max_files = 4096;
        size_t max_file_bytes = size_t(64) << 20;
        size_t max_total_bytes = size_t(512) << 20;
    };

    // Reads every regular file under root; symbolic links and other kinds of entries are left
    // out. Null, with `error` saying why, when the folder cannot be read or is over a limit.
    static std::unique_ptr<StaticFiles> load(const std::string& root, std::string& error, const Limits& limits);
    static std::unique_ptr<StaticFiles> load(const std::string& root, std::string& error) {
        return load(root, error, Limits{});
    }

    size_t count() const { return files_.size(); }
    size_t bytes() const { return bytes_; }
    // Answers GET and HEAD for every path the routes mounted before it do not take.
    void mount(httplib::Server& server) const;
    // The answer to one request: the file, 304 when the client has it already, else 404.
    void answer(const httplib::Request& req, httplib::Response& res) const;

private:
    struct File {
        std::string type;
        std::string etag; // of the plain contents; each encoding's ends in its own suffix
        bool immutable = false;
        std::string plain, gzip, brotli;
    };
    std::map<std::string, File> files_; // by request path, e.g. "/index.html"
    size_t bytes_ = 0;
};

// share/zelmor/web beside the installed program, when it is there; else "".
std::string default_web_dir();

} // namespace board
