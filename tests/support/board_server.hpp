// The real world board server (zelmor-board) for a test: started on a free loopback port with a
// fresh database and no rate limit, stopped when the object goes. Tests skip when the build has
// no server to start.
#pragma once

#include <string>
#include <sys/types.h>

#include "support/scratch_files.hpp"

namespace zelmor::testing {

class BoardServer {
public:
    BoardServer();
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // The program to start: $ZELMOR_BOARD_SERVER, else the one this build made; empty when neither.
    static std::string program();
    bool running() const { return pid_ > 0 && !url_.empty(); }
    // "http://127.0.0.1:PORT"
    const std::string& url() const { return url_; }
    // Why it is not running.
    const std::string& error() const { return error_; }

private:
    ::test::TempDir dir_;
    pid_t pid_ = -1;
    std::string url_, error_;
};

// A loopback port that takes connections and never answers: every request to it waits for its
// time-out.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A base URL where nothing listens (a port that was just free), for the unreachable cases.
std::string closed_port_url();

// A TCP socket bound to a free loopback port (not listening yet); the port goes into port.
int bind_loopback(int& port);

} // namespace zelmor::testing
