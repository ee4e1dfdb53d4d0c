// Connection handling around the HTTP library: admission on the accepting thread, an epoll thread
// that holds connections between requests, and workers that parse and answer whole requests.
#include "board_http_server.hpp"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "access_log.hpp"

namespace board {

namespace {

// After a reply, a worker waits this long for the same client's next request (when no other
// connection is waiting for a worker) before handing the connection back to the epoll set.
constexpr int LINGER_MS = 2;
// Requests served in a row on one connection before it goes to the back of the queue.
constexpr int ROUNDS_PER_TURN = 32;

constexpr char REFUSED[] = "HTTP/1.1 503 Service Unavailable\r\n"
                           "Content-Type: application/json\r\n"
                           "Content-Length: 32\r\n"
                           "Retry-After: 1\r\n"
                           "Connection: close\r\n\r\n"
                           "{\"error\": \"too many connections\"}";

// When the request this thread is answering began (for the access line's duration).
thread_local Clock::time_point request_began;

// The library wants a task queue it owns; ours runs the accept callback at once, since admission
// never blocks. (A raw pointer because that is what the library's hook returns and deletes.)
class InlineQueue final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

} // namespace

void BoardHttpServer::Closer::operator()(Connection* c) const {
    if (c->admitted) {
        std::lock_guard lock(server->admission_mutex_);
        --server->open_;
        if (auto it = server->per_address_.find(c->address); it != server->per_address_.end() && --it->second == 0)
            server->per_address_.erase(it);
    }
    delete c;
}

BoardHttpServer::BoardHttpServer(const Limits& limits, AccessLog* log) : limits_(limits), log_(log) {
    new_task_queue = [] { return new InlineQueue; };
    // The library would also set SO_REUSEPORT, and a second server started on the same port by
    // mistake would then silently take half of the connections. Reusing the address is enough for
    // a restart to bind at once.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    set_payload_max_length(limits_.max_body);
    // What the library writes in its Keep-Alive header; the connection loop here keeps to it.
    set_keep_alive_max_count(size_t(limits_.max_requests_per_connection));
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits_.idle_timeout).count());
    auto write_s = std::chrono::duration_cast<std::chrono::seconds>(limits_.write_timeout);
    set_write_timeout(write_s.count(),
                      std::chrono::duration_cast<std::chrono::microseconds>(limits_.write_timeout - write_s).count());
    set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (log_) log_->record(req.remote_addr, req.method, req.path, res.status, Clock::now() - request_began);
    });
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

BoardHttpServer::~BoardHttpServer() {
    _stop_threads();
    parked_.clear();
    ready_.clear();
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
}

int BoardHttpServer::bind(const std::string& host, int port) {
    int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    // The library listens with a backlog of 5; a burst of players connecting at once needs more.
    if (bound > 0) ::listen(svr_sock_, SOMAXCONN);
    return bound;
}

bool BoardHttpServer::serve() {
    if (epoll_ < 0 || wake_ < 0) return false;
    watcher_ = std::thread([this] { _watcher(); });
    for (int i = 0; i < limits_.threads; ++i) workers_.emplace_back([this] { _worker(); });
    bool ok = listen_after_bind();
    _stop_threads();
    return ok || stopping_;
}

void BoardHttpServer::shut_down() {
    stopping_ = true;
    stop();
}

bool BoardHttpServer::_admit(Connection& c) {
    std::lock_guard lock(admission_mutex_);
    auto& mine = per_address_[c.address];
    if (open_ >= limits_.max_connections || mine >= limits_.max_per_address) {
        if (mine == 0) per_address_.erase(c.address);
        return false;
    }
    ++open_;
    ++mine;
    c.admitted = true;
    return true;
}

bool BoardHttpServer::process_and_close_socket(socket_t sock) {
    ConnectionPtr c(new Connection(sock), Closer{this});
    c->address = peer_of(sock, c->port);
    if (stopping_) return false;
    if (!_admit(*c)) {
        ++refused_;
        [[maybe_unused]] auto n = ::send(sock, REFUSED, sizeof REFUSED - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_WR);
        return false;
    }
    int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c->deadline = Clock::now() + limits_.idle_timeout;
    _park(std::move(c));
    return true;
}

void BoardHttpServer::_park(ConnectionPtr c) {
    std::lock_guard lock(watch_mutex_);
    if (!watching_) return; // shutting down: an idle connection is simply closed
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = c->fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &ev) == 0) parked_.emplace(c->fd, std::move(c));
}

void BoardHttpServer::_ready(ConnectionPtr c) {
    {
        std::lock_guard lock(ready_mutex_);
        ready_.push_back(std::move(c));
        ++waiting_;
    }
    ready_cv_.notify_one();
}

void BoardHttpServer::_watcher() {
    epoll_event events[128];
    auto swept = Clock::now(), reported = swept;
    uint64_t refused_reported = 0;
    std::vector<ConnectionPtr> woken;
    for (;;) {
        int n = epoll_wait(epoll_, events, 128, 100);
        auto now = Clock::now();
        bool done = false;
        {
            std::lock_guard lock(watch_mutex_);
            done = !watching_;
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                if (fd == wake_) continue;
                auto it = parked_.find(fd);
                if (it == parked_.end()) continue;
                if (it->second->draining) {
                    char sink[16 * 1024];
                    ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
                    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) continue;
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                    parked_.erase(it);
                    continue;
                }
                epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                woken.push_back(std::move(it->second));
                parked_.erase(it);
            }
            if (done) {
                // Shutting down: what has already arrived is answered, the idle ones are closed.
                for (auto& [fd, c] : parked_) {
                    pollfd p{fd, POLLIN, 0};
                    if (!c->draining && ::poll(&p, 1, 0) > 0) woken.push_back(std::move(c));
                }
                parked_.clear();
            } else if (now - swept > std::chrono::milliseconds(100)) {
                swept = now;
                std::erase_if(parked_, [&](auto& entry) {
                    if (entry.second->deadline > now) return false;
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, entry.first, nullptr);
                    return true;
                });
            }
        }
        for (auto& c : woken) _ready(std::move(c));
        woken.clear();
        if (now - reported > std::chrono::seconds(1)) {
            reported = now;
            uint64_t refused = refused_;
            if (refused != refused_reported)
                log_note("refused %llu connections over the caps (%zu in all, %zu per address)",
                         static_cast<unsigned long long>(refused - refused_reported), limits_.max_connections,
                         limits_.max_per_address);
            refused_reported = refused;
        }
        if (done) return;
    }
}

void BoardHttpServer::_worker() {
    for (;;) {
        ConnectionPtr c(nullptr, Closer{this});
        {
            std::unique_lock lock(ready_mutex_);
            ready_cv_.wait(lock, [&] { return !ready_.empty() || workers_stop_; });
            if (ready_.empty()) return;
            c = std::move(ready_.front());
            ready_.pop_front();
            --waiting_;
        }
        _serve(std::move(c));
    }
}

void BoardHttpServer::_serve(ConnectionPtr c) {
    for (int round = 0;; ++round) {
        bool open = c->read_available();
        auto pending = c->pending();
        if (!pending.empty() && !c->in_request) {
            c->in_request = true;
            c->deadline = Clock::now() + limits_.request_timeout;
        }
        auto scan = pending.empty() ? RequestScan{} : request_state(pending, limits_.max_body);
        if (scan.state == RequestState::INCOMPLETE) {
            if (!open || stopping_) return;
            if (!pending.empty()) {
                // A client that writes a head and a body apart (with Nagle's algorithm on) waits for
                // our acknowledgement before it sends the body: give it now, not after 40 ms.
                int one = 1;
                setsockopt(c->fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            }
            if (round > 0 && waiting_ == 0) {
                pollfd p{c->fd, POLLIN, 0};
                if (::poll(&p, 1, LINGER_MS) > 0) continue;
            }
            if (Clock::now() >= c->deadline) return;
            return _park(std::move(c));
        }
        request_began = Clock::now();
        if (scan.state == RequestState::TOO_LARGE) return _refuse_request(std::move(c), scan.status);
        bool last = stopping_ || !open || c->served + 1 >= limits_.max_requests_per_connection;
        bool closed = false;
        ConnectionStream stream(*c, scan.length);
        bool ok = process_request(stream, last, closed, nullptr);
        ok = stream.flush() && ok;
        c->consume(std::min(stream.unread(), c->pending().size())); // a body the parser had no use for
        ++c->served;
        c->in_request = false;
        c->deadline = Clock::now() + limits_.idle_timeout;
        if (!ok || closed || last) return;
        if (round + 1 >= ROUNDS_PER_TURN) {
            // Give the other connections a turn.
            if (c->pending().empty()) return _park(std::move(c));
            return _ready(std::move(c));
        }
    }
}

void BoardHttpServer::_refuse_request(ConnectionPtr c, int status) {
    std::string body = status == 413
                           ? "{\"error\": \"the body is over " + std::to_string(limits_.max_body) + " bytes\"}"
                           : std::string("{\"error\": \"the request head is too large\"}");
    std::string reply = "HTTP/1.1 " + std::to_string(status) +
                        (status == 413 ? " Payload Too Large" : " Request Header Fields Too Large") +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
    [[maybe_unused]] auto n = ::send(c->fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    auto [method, path] = request_line(c->pending());
    if (log_) log_->record(c->address, method, path, status, Clock::now() - request_began);
    // Closing with the rest of the body unread would reset the connection, and the client could lose
    // the answer: the epoll thread reads and drops what still comes for a second, then closes.
    ::shutdown(c->fd, SHUT_WR);
    c->draining = true;
    c->in.clear();
    c->in_at = 0;
    c->deadline = Clock::now() + std::chrono::seconds(1);
    _park(std::move(c));
}

void BoardHttpServer::_stop_threads() {
    {
        std::lock_guard lock(watch_mutex_);
        watching_ = false;
    }
    if (watcher_.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        watcher_.join();
    }
    {
        std::lock_guard lock(ready_mutex_);
        workers_stop_ = true;
    }
    ready_cv_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

} // namespace board
