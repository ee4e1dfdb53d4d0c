// Connection handling around the HTTP library: our own accept loop with admission, an epoll thread
// that holds connections between requests and until a request is whole, and workers that parse
// and answer whole requests.
#include "board_http_server.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "access_log.hpp"
#include "request_framing.hpp"

namespace board {

namespace {

// After a reply, a worker waits this long for the same client's next request (when no other
// connection is waiting for a worker) before handing the connection back to the epoll set.
constexpr int LINGER_MS = 2;
// Requests served in a row on one connection before it goes to the back of the queue.
constexpr int ROUNDS_PER_TURN = 32;
// On a stop, how long a request that has begun (or a connection just accepted) may take to arrive.
constexpr auto STOP_GRACE = std::chrono::seconds(1);
// How long a connection being ended may still send what it had under way before it is closed
// (closing with bytes unread would reset it, and the client could lose its answer).
constexpr auto DRAIN = std::chrono::seconds(1);

constexpr char REFUSED[] = "HTTP/1.1 503 Service Unavailable\r\n"
                           "Content-Type: application/json\r\n"
                           "Content-Length: 32\r\n"
                           "Retry-After: 1\r\n"
                           "Connection: close\r\n\r\n"
                           "{\"error\": \"too many connections\"}";
constexpr char CONTINUE[] = "HTTP/1.1 100 Continue\r\n\r\n";

// The request this thread is answering: when it began (for the access line's duration), who sent
// it (the parser leaves the address out of a request it refuses at its first line), how it ended.
thread_local Clock::time_point request_began;
thread_local const std::string* serving_address = nullptr;
thread_local int answered_status = 0;
// The server whose worker this thread is (for a handler that answers later).
thread_local BoardHttpServer* serving_server = nullptr;

const char* status_text(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

void send_now(int fd, std::string_view bytes) {
    [[maybe_unused]] auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

// A request answered later: the connection waits here, out of the epoll set and of every worker,
// until its answer has come.
struct BoardHttpServer::Later {
    explicit Later(BoardHttpServer* s) : server(s), connection(nullptr, Closer{s}) {
        std::lock_guard lock(server->later_mutex_);
        ++server->later_;
    }
    ~Later() {
        connection.reset();
        {
            std::lock_guard lock(server->later_mutex_);
            --server->later_;
        }
        server->later_cv_.notify_all();
    }
    BoardHttpServer* server;
    std::string method, path;
    Clock::time_point began;
    bool close = false; // the client asked for the connection's end, or it was its last request
    std::mutex mutex;
    bool handed = false; // the worker has let go of the connection (it is in `connection`)
    std::optional<httplib::Response> answer;
    ConnectionPtr connection;
};

std::shared_ptr<BoardHttpServer::Later>& BoardHttpServer::_deferring() {
    thread_local std::shared_ptr<Later> later;
    return later;
}

void BoardHttpServer::answer_later(const httplib::Request& req, httplib::Response& res,
                                   const std::function<void(Finish)>& start) {
    if (!serving_server) {
        struct Wait {
            std::mutex mutex;
            std::condition_variable cv;
            std::optional<httplib::Response> answer;
        };
        auto wait = std::make_shared<Wait>();
        start([wait](httplib::Response answer) {
            std::lock_guard lock(wait->mutex);
            if (!wait->answer) wait->answer = std::move(answer);
            wait->cv.notify_all();
        });
        std::unique_lock lock(wait->mutex);
        wait->cv.wait(lock, [&] { return wait->answer.has_value(); });
        res = std::move(*wait->answer);
        return;
    }
    auto later = std::make_shared<Later>(serving_server);
    later->method = req.method;
    later->path = req.path;
    later->began = request_began;
    const std::string connection = req.get_header_value("Connection");
    later->close = ::strcasecmp(connection.c_str(), "close") == 0 ||
                   (req.version == "HTTP/1.0" && ::strcasecmp(connection.c_str(), "keep-alive") != 0);
    _deferring() = later;
    start([later](httplib::Response answer) { later->server->_finish_later(later, std::move(answer)); });
}

void BoardHttpServer::_finish_later(const std::shared_ptr<Later>& later, httplib::Response answer) {
    std::unique_lock lock(later->mutex);
    if (later->answer) return; // answered once
    later->answer = std::move(answer);
    if (!later->handed) return; // the worker sends it as it lets go
    ConnectionPtr c = std::move(later->connection);
    lock.unlock();
    c->later = later;
    _ready(std::move(c));
}

bool BoardHttpServer::_send_later(Connection& c, Later& later) {
    const httplib::Response& res = *later.answer;
    const char* reason = res.status == 503 ? "Service Unavailable" : res.status < 400 ? "OK" : "Error";
    std::string reply = "HTTP/1.1 " + std::to_string(res.status) + " " + reason + "\r\n";
    for (const auto& [name, value] : res.headers)
        if (name != "Content-Length" && name != "Connection" && name != "Keep-Alive")
            reply += name + ": " + value + "\r\n";
    reply += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
    if (later.close) reply += "Connection: close\r\n";
    else
        reply += "Connection: Keep-Alive\r\nKeep-Alive: timeout=" +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits_.idle_timeout).count()) +
                 ", max=" + std::to_string(limits_.max_requests_per_connection) + "\r\n";
    reply += "\r\n";
    reply += res.body;
    bool sent = true;
    for (size_t at = 0; at < reply.size();) {
        const ssize_t n = ::send(c.fd, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sent = false;
            break;
        }
        at += size_t(n);
    }
    if (log_) log_->record(c.peer.address, later.method, later.path, res.status, Clock::now() - later.began);
    ++c.served;
    c.in_request = false;
    c.continued = false;
    c.deadline = Clock::now() + limits_.idle_timeout;
    return sent && !later.close;
}

void BoardHttpServer::Closer::operator()(Connection* c) const {
    if (c->admitted) {
        std::lock_guard lock(server->admission_mutex_);
        --server->open_;
        if (auto it = server->per_client_.find(c->peer.client); it != server->per_client_.end() && --it->second == 0)
            server->per_client_.erase(it);
    }
    delete c;
}

BoardHttpServer::BoardHttpServer(const Limits& limits, AccessLog* log) : limits_(limits), log_(log) {
    size_t largest = limits_.max_body;
    for (const auto& [path, limit] : limits_.max_body_by_path) largest = std::max(largest, limit);
    read_cap_ = decisive_bytes(largest);
    set_payload_max_length(largest);
    // What the library writes in its Keep-Alive header; the connection loop here keeps to it.
    set_keep_alive_max_count(size_t(limits_.max_requests_per_connection));
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits_.idle_timeout).count());
    set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (_deferring()) return; // the answer comes later, and is logged then
        answered_status = res.status;
        if (log_)
            log_->record(serving_address ? *serving_address : req.remote_addr, req.method, req.path, res.status,
                         Clock::now() - request_began);
    });
    // A request the server could not make sense of may have left the connection out of step with
    // the client: that answer is the connection's last.
    set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status != 400 || res.get_header_value("Connection") == "close") return;
        res.headers.erase("Keep-Alive");
        res.set_header("Connection", "close");
    });
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

BoardHttpServer::~BoardHttpServer() {
    _stop_threads(Clock::duration::zero());
    parked_.clear();
    ready_.clear();
    if (int s = svr_sock_.exchange(INVALID_SOCKET); s != INVALID_SOCKET) ::close(s);
    for (int fd : {epoll_, wake_, stop_})
        if (fd >= 0) ::close(fd);
}

int BoardHttpServer::bind(const std::string& host, int port) {
    // The library would also set SO_REUSEPORT, and a second server started on the same port by
    // mistake would then silently take half of the connections. Reusing the address is enough for
    // a restart to bind at once.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return bound;
    // The library listens with a backlog of 5; a burst of players connecting at once needs more.
    ::listen(svr_sock_, SOMAXCONN);
    // Accepting never waits: on a stop the queue is taken until it is empty.
    ::fcntl(svr_sock_, F_SETFL, ::fcntl(svr_sock_, F_GETFL) | O_NONBLOCK);
    return bound;
}

bool BoardHttpServer::serve() {
    int listener = svr_sock_;
    if (epoll_ < 0 || wake_ < 0 || stop_ < 0 || listener == INVALID_SOCKET) return false;
    watcher_ = std::thread([this] { _watcher(); });
    for (int i = 0; i < limits_.threads; ++i) workers_.emplace_back([this] { _worker(); });
    bool ok = true;
    for (;;) {
        pollfd p[2] = {{listener, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) {
            ok = false;
            break;
        }
        // Closing a listening socket resets the connections still in its queue: on a stop, those
        // are taken first, and only what arrives after the stop is turned away.
        bool stop = stopping_;
        if (!_accept_queued(listener)) {
            ok = false;
            break;
        }
        if (stop) break;
    }
    svr_sock_ = INVALID_SOCKET;
    ::close(listener);
    _stop_threads(STOP_GRACE);
    return ok;
}

void BoardHttpServer::shut_down() {
    stopping_ = true;
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stop_, &one, sizeof one);
}

bool BoardHttpServer::_accept_queued(int listener) {
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            _welcome(fd);
            continue;
        }
        switch (errno) {
        case EAGAIN: return true;
        case EINTR:
        case ECONNABORTED:
        case EPROTO: continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // Out of descriptors or memory: the queue waits until connections have closed.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        default: return false;
        }
    }
}

void BoardHttpServer::_welcome(int fd) {
    ConnectionPtr c(new Connection(fd), Closer{this});
    c->peer = peer_of(fd);
    if (!_admit(*c)) {
        ++refused_;
        send_now(fd, REFUSED);
        ::shutdown(fd, SHUT_WR);
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto write_s = std::chrono::duration_cast<std::chrono::seconds>(limits_.write_timeout);
    timeval tv{
        time_t(write_s.count()),
        suseconds_t(std::chrono::duration_cast<std::chrono::microseconds>(limits_.write_timeout - write_s).count())};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    c->deadline = Clock::now() + limits_.idle_timeout;
    _park(std::move(c));
}

bool BoardHttpServer::_admit(Connection& c) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::lock_guard lock(admission_mutex_);
            auto held = per_client_.find(c.peer.client);
            if (held != per_client_.end() && held->second >= limits_.max_per_address) return false;
            if (open_ < limits_.max_connections) {
                ++open_;
                ++per_client_[c.peer.client];
                c.admitted = true;
                return true;
            }
        }
        if (attempt == 0 && !_make_room()) return false;
    }
    return false;
}

// The table is full: the parked connection that matters least goes. One already answered and
// ending before an idle one, an idle one before a slow request; of those, one of the client that
// holds the most connections, and of its connections the one waiting longest.
bool BoardHttpServer::_make_room() {
    ConnectionPtr victim(nullptr, Closer{this});
    {
        std::lock_guard watch(watch_mutex_);
        auto best = parked_.end();
        std::tuple<int, size_t, Clock::duration> best_rank{-1, 0, {}};
        {
            std::lock_guard lock(admission_mutex_);
            for (auto it = parked_.begin(); it != parked_.end(); ++it) {
                const Connection& c = *it->second;
                auto held = per_client_.find(c.peer.client);
                std::tuple<int, size_t, Clock::duration> rank{c.draining     ? 2
                                                              : c.in_request ? 0
                                                                             : 1,
                                                              held == per_client_.end() ? 0 : held->second,
                                                              -c.deadline.time_since_epoch()};
                if (rank > best_rank) {
                    best_rank = rank;
                    best = it;
                }
            }
        }
        if (best == parked_.end()) return false;
        epoll_ctl(epoll_, EPOLL_CTL_DEL, best->first, nullptr);
        victim = std::move(best->second);
        parked_.erase(best);
    }
    ++made_room_;
    return true;
}

size_t BoardHttpServer::_body_limit(std::string_view path) const {
    auto it = limits_.max_body_by_path.find(path);
    return it == limits_.max_body_by_path.end() ? limits_.max_body : it->second;
}

void BoardHttpServer::_park(ConnectionPtr c) {
    std::lock_guard lock(watch_mutex_);
    if (!watching_) return; // stopped: what is not being answered is simply closed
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
    uint64_t refused_reported = 0, made_room_reported = 0;
    std::vector<ConnectionPtr> woken, expired;
    for (;;) {
        int n = epoll_wait(epoll_, events, 128, finishing_ ? 10 : 100);
        auto now = Clock::now();
        bool done = false;
        {
            std::lock_guard lock(watch_mutex_);
            for (int i = 0; i < n; ++i) {
                int fd = events[i].data.fd;
                if (fd == wake_) {
                    uint64_t count;
                    [[maybe_unused]] auto r = ::read(wake_, &count, sizeof count);
                    continue;
                }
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
            if (finishing_) {
                // Stopping: a connection idle between requests is closed; a request that has begun,
                // or a connection that has not spoken yet (it may have been queued a moment before
                // the stop), is given until the grace runs out.
                std::erase_if(parked_, [&](auto& entry) {
                    const Connection& c = *entry.second;
                    bool wait = !c.draining && (c.in_request || c.served == 0) && c.deadline > now && now < finish_by_;
                    if (!wait) epoll_ctl(epoll_, EPOLL_CTL_DEL, entry.first, nullptr);
                    return !wait;
                });
                size_t open;
                {
                    std::lock_guard admission(admission_mutex_);
                    open = open_;
                }
                done = now >= finish_by_ || (parked_.empty() && woken.empty() && open == 0);
                if (done) {
                    watching_ = false;
                    parked_.clear();
                }
            } else if (now - swept > std::chrono::milliseconds(100)) {
                swept = now;
                for (auto it = parked_.begin(); it != parked_.end();) {
                    if (it->second->deadline > now) {
                        ++it;
                        continue;
                    }
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                    if (it->second->in_request && !it->second->draining) expired.push_back(std::move(it->second));
                    it = parked_.erase(it);
                }
            }
        }
        for (auto& c : woken) _ready(std::move(c));
        woken.clear();
        for (auto& c : expired) {
            request_began = now;
            _end_with(std::move(c), 408, "the request did not arrive whole in time");
        }
        expired.clear();
        if (now - reported > std::chrono::seconds(1)) {
            reported = now;
            uint64_t refused = refused_, made_room = made_room_;
            if (made_room != made_room_reported)
                log_note("closed %llu waiting connections to make room for new ones",
                         static_cast<unsigned long long>(made_room - made_room_reported));
            if (refused != refused_reported)
                log_note("refused %llu connections over the caps (%zu in all, %zu per client)",
                         static_cast<unsigned long long>(refused - refused_reported), limits_.max_connections,
                         limits_.max_per_address);
            refused_reported = refused;
            made_room_reported = made_room;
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
    serving_address = &c->peer.address;
    if (c->later) {
        auto later = std::static_pointer_cast<Later>(std::exchange(c->later, nullptr));
        if (!_send_later(*c, *later)) return;
    }
    for (int round = 0;; ++round) {
        bool open = c->read_available(read_cap_);
        if (!c->in_request) c->consume(leading_blank_lines(c->pending()));
        auto pending = c->pending();
        if (!pending.empty() && !c->in_request) {
            c->in_request = true;
            c->deadline = Clock::now() + limits_.request_timeout;
        }
        auto scan = pending.empty()
                        ? RequestScan{}
                        : request_state(pending, [this](std::string_view path) { return _body_limit(path); });
        if (scan.state == RequestState::CONTINUE && !c->continued) {
            // The client waits for this before it sends its body; the body then waits in the epoll
            // set like any other bytes, never in a worker.
            c->continued = true;
            send_now(c->fd, CONTINUE);
        }
        if (scan.state == RequestState::INCOMPLETE || scan.state == RequestState::CONTINUE) {
            if (!open) return;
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
        if (scan.state == RequestState::REFUSED) {
            std::string reason = scan.reason;
            if (scan.status == 413)
                reason = "the body is over " + std::to_string(_body_limit(request_line(pending).second)) + " bytes";
            return _end_with(std::move(c), scan.status, reason);
        }
        bool last = stopping_ || !open || c->served + 1 >= limits_.max_requests_per_connection;
        bool closed = false;
        answered_status = 0;
        ConnectionStream stream(*c, scan.length);
        serving_server = this;
        bool ok = process_request(stream, last, closed, nullptr);
        serving_server = nullptr;
        if (auto later = std::exchange(_deferring(), nullptr)) {
            // The handler answers later: what the parser wrote for it is not the answer.
            stream.discard();
            c->consume(std::min(stream.unread(), c->pending().size()));
            std::unique_lock lock(later->mutex);
            later->close = later->close || last;
            later->handed = true;
            if (!later->answer) {
                later->connection = std::move(c);
                return;
            }
            lock.unlock();
            if (!_send_later(*c, *later)) return;
            continue;
        }
        ok = stream.flush() && ok;
        c->consume(std::min(stream.unread(), c->pending().size())); // a body the parser had no use for
        ++c->served;
        c->in_request = false;
        c->continued = false;
        c->deadline = Clock::now() + limits_.idle_timeout;
        if (answered_status == 400) return _close_gently(std::move(c));
        if (!ok || closed || last) return;
        if (round + 1 >= ROUNDS_PER_TURN) {
            // Give the other connections a turn.
            if (c->pending().empty()) return _park(std::move(c));
            return _ready(std::move(c));
        }
    }
}

void BoardHttpServer::_end_with(ConnectionPtr c, int status, const std::string& reason) {
    std::string body = nlohmann::json{{"error", reason}}.dump();
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + status_text(status) +
                        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
    send_now(c->fd, reply);
    auto [method, path] = request_line(c->pending());
    if (log_) log_->record(c->peer.address, method, path, status, Clock::now() - request_began);
    _close_gently(std::move(c));
}

void BoardHttpServer::_close_gently(ConnectionPtr c) {
    ::shutdown(c->fd, SHUT_WR);
    c->draining = true;
    c->in.clear();
    c->in_at = 0;
    c->deadline = Clock::now() + DRAIN;
    _park(std::move(c));
}

void BoardHttpServer::_stop_threads(Clock::duration grace) {
    if (watcher_.joinable()) {
        {
            std::lock_guard lock(watch_mutex_);
            finishing_ = true;
            finish_by_ = Clock::now() + grace;
        }
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        watcher_.join();
    }
    {
        std::lock_guard lock(watch_mutex_);
        watching_ = false;
    }
    {
        // The requests answered later are answered first: their work is bounded by its own limits.
        std::unique_lock lock(later_mutex_);
        later_cv_.wait(lock, [this] { return later_ == 0; });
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
