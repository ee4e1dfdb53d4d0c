// One client connection as the HTTP parser sees it: bytes read ahead into a buffer that lives as long
// as the connection (so a request is parsed only once it is all there), replies sent in one write.
#pragma once

#include <chrono>
#include <httplib.h>
#include <memory>
#include <string>
#include <string_view>

#include "client_address.hpp"

namespace board {

using Clock = std::chrono::steady_clock;

struct Connection {
    explicit Connection(int socket) : fd(socket) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads what the socket holds without waiting, until `cap` bytes are pending; false once the
    // peer has closed or failed.
    bool read_available(size_t cap);
    std::string_view pending() const { return std::string_view(in).substr(in_at); }
    void consume(size_t n);

    int fd;
    Peer peer;
    bool admitted = false;       // counted against the connection caps
    int served = 0;              // requests answered
    bool in_request = false;     // bytes of a request have arrived
    bool continued = false;      // "100 Continue" has been sent for the request buffered
    bool draining = false;       // answered and ending: what still arrives is dropped
    std::shared_ptr<void> later; // a request whose answer has come from elsewhere, to be sent
    Clock::time_point deadline;  // idle: when to stop waiting for one; in a request: when it must be whole
    std::string in;
    size_t in_at = 0;
};

// The parser reads one request through this, all of it already buffered: no further than `length`
// bytes, and it never waits for the client.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(Connection& c, size_t length) : c_(c), left_(length) {}

    bool is_readable() const override { return left_ > 0 && !c_.pending().empty(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return c_.fd; }

    // Sends what was written (the socket's send time-out bounds a client that does not read).
    bool flush();
    // Forgets what was written and not yet sent.
    void discard() { out_.clear(); }
    // Bytes of the request the parser did not read (a body it had no use for).
    size_t unread() const { return left_; }

private:
    Connection& c_;
    size_t left_;
    std::string out_;
};

} // namespace board
