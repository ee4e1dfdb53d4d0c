// Test helpers that run real server programs: a child process with its standard output on a pipe
// and its standard error in a file, zelmor-board itself, and a private redis-server.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

// A program on PATH, or "" when it is not installed.
std::string find_program(const std::string& name);
// A TCP port on 127.0.0.1 that was free a moment ago.
int free_port();
// A connected TCP socket to 127.0.0.1:port, or -1.
int connect_local(int port);

class ChildProcess {
public:
    // Starts argv[0] (a path) with the environment plus `env` ("NAME=value"); standard error goes to
    // `stderr_file` (appended), standard output to a pipe read by read_line().
    ChildProcess(const std::vector<std::string>& argv, const std::string& stderr_file,
                 const std::vector<std::string>& env = {});
    ~ChildProcess(); // kills it if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output without its newline; "" at the end or after `timeout`.
    std::string read_line(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Sends `sig` and waits; the exit status (128 + signal when killed), or -1 after `timeout`.
    int stop(int sig, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits for the program to end by itself; its exit status, or -1 after `timeout`.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};

// zelmor-board started with `args`, waited for until it prints its listening line.
class BoardProcess {
public:
    BoardProcess(const std::string& binary, const std::vector<std::string>& args, const std::string& log_file,
                 const std::vector<std::string>& env = {});
    int port() const { return port_; }
    const std::string& listening_line() const { return line_; }
    ChildProcess& process() { return child_; }

private:
    ChildProcess child_;
    std::string line_;
    int port_ = 0;
};

// A redis-server of the test's own in `dir`, on a free port, keeping every write in its
// append-only file before it answers (as the board's operators are told to run it). `extra` are
// more of its options, such as --requirepass.
class RedisProcess {
public:
    explicit RedisProcess(const std::string& dir, std::vector<std::string> extra = {});
    int port() const { return port_; }
    void kill_hard();   // SIGKILL: what it has not written is lost
    void start_again(); // on the same port and files
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    // One command in Redis's inline form ("CONFIG SET maxmemory 1"; no password): the first line of
    // its reply, without CR LF ("+OK", ":42", "$-1"...), or "" when it did not answer.
    std::string command(const std::string& inline_command) const;

private:
    void _start();
    std::string dir_;
    std::vector<std::string> extra_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> child_;
};

} // namespace test
