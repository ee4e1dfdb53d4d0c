// The HTTP front of the board. Workers see only requests that have arrived whole, bodies included:
// idle, slow and not-yet-speaking clients wait in one epoll set instead of holding a thread, so a
// slow or flooding client cannot starve the others. Connections are capped in all and per client
// (an IPv4 address, an IPv6 /64). A full table makes room by closing a parked connection (idle
// ones first, of the client holding the most); only when none can go is a newcomer refused (503).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <map>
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
        size_t max_per_address = 256; // per client: an IPv4 address or an IPv6 /64
        size_t max_body = 4096;
        std::map<std::string, size_t, std::less<>> max_body_by_path; // routes allowed another limit
        std::chrono::milliseconds idle_timeout{5000};                // waiting for a request to begin
        std::chrono::milliseconds request_timeout{10000};            // from a request's first byte to its last
        std::chrono::milliseconds write_timeout{5000};               // a client that does not read its reply
        int max_requests_per_connection = 1000;
    };

    // `log` (may be null) gets a line for every answered request.
    BoardHttpServer(const Limits& limits, AccessLog* log);
    ~BoardHttpServer() override;

    // Binds (port 0: a free one) and returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until shut_down(); returns when the requests in flight have been answered. False when
    // the listening socket failed.
    bool serve();
    // From any thread, also before serve(): stop listening, answer what has arrived or was already
    // queued, then make serve() return.
    void shut_down();

    // For a handler whose answer waits on other work (a run being replayed): `start` hands the work
    // on and returns, and the worker goes back to the other connections; the work calls `finish`
    // once, from any thread, with the answer, which is then sent. Outside a server's worker the
    // handler waits for the answer itself.
    using Finish = std::function<void(httplib::Response)>;
    static void answer_later(const httplib::Request& req, httplib::Response& res,
                             const std::function<void(Finish)>& start);

private:
    struct Later;
    struct Closer {
        BoardHttpServer* server;
        void operator()(Connection* c) const;
    };
    using ConnectionPtr = std::unique_ptr<Connection, Closer>;

    bool _accept_queued(int listener);
    void _welcome(int fd);
    bool _admit(Connection& c);
    bool _make_room();
    size_t _body_limit(std::string_view path) const;

    void _serve(ConnectionPtr c);
    // Sends the answer that came for a request answered later; false when the connection ends.
    bool _send_later(Connection& c, Later& later);
    void _finish_later(const std::shared_ptr<Later>& later, httplib::Response answer);
    // The request this thread's worker is answering, once its handler has asked to answer later.
    static std::shared_ptr<Later>& _deferring();
    void _park(ConnectionPtr c);
    void _ready(ConnectionPtr c);
    void _worker();
    void _watcher();
    void _stop_threads(Clock::duration grace);
    // Answers a request that cannot be served and ends the connection.
    void _end_with(ConnectionPtr c, int status, const std::string& reason);
    // Ends a connection without losing the answer just sent to it.
    void _close_gently(ConnectionPtr c);

    Limits limits_;
    AccessLog* log_;
    size_t read_cap_;
    std::atomic<bool> stopping_{false};
    int stop_ = -1;

    std::mutex admission_mutex_;
    size_t open_ = 0;
    std::unordered_map<std::string, size_t> per_client_;
    std::atomic<uint64_t> refused_{0}, made_room_{0};

    int epoll_ = -1, wake_ = -1;
    std::mutex watch_mutex_;
    bool watching_ = true;
    std::atomic<bool> finishing_{false}; // stopping: the watcher closes what it need not wait for
    Clock::time_point finish_by_;
    std::unordered_map<int, ConnectionPtr> parked_;
    std::thread watcher_;

    // Requests waiting for an answer from elsewhere: a stop waits for them.
    std::mutex later_mutex_;
    std::condition_variable later_cv_;
    size_t later_ = 0;

    std::mutex ready_mutex_;
    std::condition_variable ready_cv_;
    std::deque<ConnectionPtr> ready_;
    std::atomic<size_t> waiting_{0};
    bool workers_stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace board
