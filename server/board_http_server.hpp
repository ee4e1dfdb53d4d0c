// The HTTP front of the board. Workers see only requests that have arrived whole: idle, slow and
// not-yet-speaking clients wait in one epoll set instead of holding a thread, so a slow or flooding
// client cannot starve the others. Connections are capped in all and per address (over the cap: 503).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "connection_stream.hpp"

namespace board {

class AccessLog;

class BoardHttpServer : public httplib::Server {
public:
    struct Limits {
        int threads = 1;
        size_t max_connections = 2048;
        size_t max_per_address = 256;
        size_t max_body = 4096;
        std::chrono::milliseconds idle_timeout{5000};     // waiting for a request to begin
        std::chrono::milliseconds request_timeout{10000}; // from a request's first byte to its last
        std::chrono::milliseconds write_timeout{5000};    // a client that does not read its reply
        int max_requests_per_connection = 1000;
    };

    // `log` (may be null) gets a line for every answered request.
    BoardHttpServer(const Limits& limits, AccessLog* log);
    ~BoardHttpServer() override;

    // Binds (port 0: a free one) and returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until shut_down(); returns when the requests in flight have been answered.
    bool serve();
    // From any thread: stop accepting, answer what has arrived, then make serve() return.
    void shut_down();

private:
    struct Closer {
        BoardHttpServer* server;
        void operator()(Connection* c) const;
    };
    using ConnectionPtr = std::unique_ptr<Connection, Closer>;

    // Called by the library on its accepting thread for every new socket: admit it and let it wait
    // for its first request in the epoll set. Never blocks.
    bool process_and_close_socket(socket_t sock) override;

    void _serve(ConnectionPtr c);
    void _park(ConnectionPtr c);
    void _ready(ConnectionPtr c);
    void _worker();
    void _watcher();
    void _stop_threads();
    // Answers a request too large to read and ends the connection.
    void _refuse_request(ConnectionPtr c, int status);
    bool _admit(Connection& c);

    Limits limits_;
    AccessLog* log_;
    std::atomic<bool> stopping_{false};

    std::mutex admission_mutex_;
    size_t open_ = 0;
    std::unordered_map<std::string, size_t> per_address_;
    std::atomic<uint64_t> refused_{0};

    int epoll_ = -1, wake_ = -1;
    std::mutex watch_mutex_;
    bool watching_ = true;
    std::unordered_map<int, ConnectionPtr> parked_;
    std::thread watcher_;

    std::mutex ready_mutex_;
    std::condition_variable ready_cv_;
    std::deque<ConnectionPtr> ready_;
    std::atomic<size_t> waiting_{0};
    bool workers_stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace board
