#include "support/board_server.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zelmor::testing {

std::string BoardServer::program() {
    if (const char* p = std::getenv("ZELMOR_BOARD_SERVER"); p && *p) return p;
#ifdef ZELMOR_BOARD_SERVER_PROGRAM
    return ZELMOR_BOARD_SERVER_PROGRAM;
#else
    return {};
#endif
}

BoardServer::BoardServer() {
    const std::string exe = program();
    if (exe.empty() || access(exe.c_str(), X_OK) != 0) {
        error_ = "no zelmor-board program in this build";
        return;
    }
    int out[2];
    if (pipe(out) != 0) {
        error_ = "pipe failed";
        return;
    }
    const std::string db = dir_.path() + "/board.sqlite";
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(exe.c_str(), exe.c_str(), "--port", "0", "--db", db.c_str(), "--rate-limit", "0", "--trust-scores",
              (char*)nullptr);
        // Reached only if execl fails; _exit leaves without running the exit handlers copied from
        // the test process.
        _exit(127);
    }
    // With the parent's write end open, read would never see end of file when the child dies
    // early.
    close(out[1]);
    // Its one line says where it listens.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Short waits let the loop recheck its deadline while the child is quiet.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    close(out[0]);
    const std::string prefix = "listening on ";
    const size_t at = line.find(prefix);
    const size_t end = line.find('\n');
    if (at == std::string::npos || end == std::string::npos) {
        error_ = "zelmor-board did not say where it listens: '" + line + "'";
        return;
    }
    // For "listening on host:80" and a newline, at is 0, the prefix 13 and end 20, so 7 characters
    // remain: "host:80".
    url_ = "http://" + line.substr(at + prefix.size(), end - at - prefix.size());
}

BoardServer::~BoardServer() {
    // A failed fork leaves -1, which kill would take as every process it may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

int bind_loopback(int& port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 from the zeroed address lets the kernel choose; getsockname then reads back its
    // choice.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

SilentServer::SilentServer() {
    fd_ = bind_loopback(port_);
    listen(fd_, 16); // the kernel completes the connections; nobody reads them
}

SilentServer::~SilentServer() { close(fd_); }

std::string closed_port_url() {
    int port = 0;
    close(bind_loopback(port));
    return "http://127.0.0.1:" + std::to_string(port);
}

} // namespace zelmor::testing
