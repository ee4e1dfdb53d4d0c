// Starting and stopping the server programs that tests talk to.
#include "support/server_processes.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program; ChildProcess copies it for its
// children.
extern char** environ;

namespace test {

namespace {

using Clock = std::chrono::steady_clock;

// Follows the shell's convention: a program killed by SIGKILL (9) gives 137, so a signal is told
// apart from the -1 that means no status.
int exit_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    // Walks the colon-separated list: for "/usr/bin:/bin", `at` is 0, then 9, then 14, which is
    // past the length of 13 and ends the loop. Empty entries are skipped by the `end > at` test.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which makes bind pick a free one; getsockname then tells which. Closing
    // the socket gives the port up again, so the caller may still lose it to another process.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

int connect_local(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stderr_file,
                           const std::vector<std::string>& env) {
    int pipe_fds[2];
    // Close-on-exec keeps both ends out of other children. The copy that dup2 makes as standard
    // output does not carry the flag, so this child keeps that one alone.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    // These arrays point into the strings of `argv` and `environment`, so `environment` must be
    // complete before its pointers are taken: growing it later could move the strings.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    // posix_spawn returns the error number instead of setting errno, and takes args[0] as a path
    // without searching PATH. Once the parent's write end is closed below, reading meets the end
    // of the pipe when the child's side closes.
    int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    out_ = pipe_fds[0];
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (out_ >= 0) ::close(out_);
}

std::string ChildProcess::read_line(std::chrono::milliseconds timeout) {
    // One deadline covers the whole call, so output arriving in small pieces does not extend the
    // wait.
    auto until = Clock::now() + timeout;
    for (;;) {
        // A single read may bring several lines; the later ones wait in the buffer and are served
        // by the next calls without polling.
        if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{out_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) return "";
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        // At the end of the output a last line without a newline is not returned; it stays in the
        // buffer.
        if (n <= 0) return "";
        buffered_.append(buf, size_t(n));
    }
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    auto until = Clock::now() + timeout;
    for (;;) {
        // The status is asked for before the deadline is looked at, so a timeout of 0 still makes
        // one check. RedisProcess uses that to see whether its server has exited.
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Once reaped, the number may be given to another process; forgetting it keeps a later
            // stop() from signalling a stranger.
            pid_ = -1;
            return exit_status(status);
        }
        if (r < 0 || Clock::now() > until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::stop(int sig, std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, sig);
    int status = wait(timeout);
    // A pid still set means the wait ran out, so the child is killed and reaped here. The result
    // stays -1, which tells the caller that `sig` alone did not end it in time.
    if (status < 0 && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
    return status;
}

BoardProcess::BoardProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& log_file,
                           const std::vector<std::string>& env)
    : child_(
          [&] {
              std::vector<std::string> argv{binary};
              argv.insert(argv.end(), args.begin(), args.end());
              return argv;
          }(),
          log_file, env) {
    line_ = child_.read_line();
    auto colon = line_.rfind(':');
    if (line_.starts_with("listening on ") && colon != std::string::npos) port_ = std::atoi(line_.c_str() + colon + 1);
}

RedisProcess::RedisProcess(const std::string& dir, std::vector<std::string> extra)
    : dir_(dir), extra_(std::move(extra)) {
    // A free port can be taken by someone else before redis binds it: try a few.
    for (int attempt = 0; attempt < 5 && !child_; ++attempt) {
        // Each attempt takes a new port. When _start() throws, dropping the child also kills a
        // server that was running but never answered.
        port_ = free_port();
        try {
            _start();
        } catch (const std::exception&) { child_.reset(); }
    }
    if (!child_) throw std::runtime_error("redis-server did not start");
}

void RedisProcess::_start() {
    // Not daemonizing keeps the server as the very process that was spawned, so stop() and wait()
    // act on it.
    std::vector<std::string> argv{find_program("redis-server"),
                                  "--port",
                                  std::to_string(port_),
                                  "--bind",
                                  "127.0.0.1",
                                  "--dir",
                                  dir_,
                                  "--appendonly",
                                  "yes",
                                  "--appendfsync",
                                  "always",
                                  "--save",
                                  "",
                                  "--daemonize",
                                  "no",
                                  "--logfile",
                                  dir_ + "/redis.log"};
    argv.insert(argv.end(), extra_.begin(), extra_.end());
    child_ = std::make_unique<ChildProcess>(argv, dir_ + "/redis.log");
    // Ready when it answers PING (not "-LOADING" while it reads its append-only file back; one that
    // wants a password answers "-NOAUTH" once ready).
    auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
        int s = connect_local(port_);
        if (s >= 0) {
            // The buffer is zeroed and one byte is held back from recv, so the reply is a
            // terminated string.
            char reply[64] = {};
            bool pong = ::send(s, "PING\r\n", 6, MSG_NOSIGNAL) == 6 && ::recv(s, reply, sizeof reply - 1, 0) > 0 &&
                        (std::strncmp(reply, "+PONG", 5) == 0 || std::strncmp(reply, "-NOAUTH", 7) == 0);
            ::close(s);
            if (pong) return;
        }
        // A negative status here means still running; an exit ends the wait at once instead of
        // after 20 seconds.
        int status = child_->wait(std::chrono::milliseconds(0));
        if (status >= 0) throw std::runtime_error("redis-server exited");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("redis-server did not answer");
}

std::string RedisProcess::command(const std::string& inline_command) const {
    int s = connect_local(port_);
    if (s < 0) return "";
    // A server that accepts but stays silent holds the caller for at most 5 seconds per receive.
    timeval limit{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string sent = inline_command + "\r\n";
    std::string reply;
    if (::send(s, sent.data(), sent.size(), MSG_NOSIGNAL) == ssize_t(sent.size())) {
        // Reads byte by byte up to the first newline, keeping at most 4096 bytes; for ":42" the
        // carriage return before the newline is still there and is removed below.
        char c = 0;
        while (reply.size() < 4096 && ::recv(s, &c, 1, 0) == 1 && c != '\n') reply += c;
    }
    ::close(s);
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    return reply;
}

void RedisProcess::kill_hard() {
    if (child_) child_->stop(SIGKILL);
}

void RedisProcess::start_again() {
    // Destroying the old child first kills and reaps it if it still runs, so the port and the
    // append-only file are released before the new server wants them.
    child_.reset();
    _start();
}

} // namespace test
