// One client connection as the HTTP parser sees it: bytes read ahead into a buffer that lives as long
// as the connection (so a request is parsed only once it is all there), replies sent in one write.
#pragma once

#include <chrono>
#include <httplib.h>
#include <string>
#include <string_view>

namespace board {

using Clock = std::chrono::steady_clock;

// Where the bytes read so far stand.
enum class RequestState {
    INCOMPLETE, // wait for more
    COMPLETE,   // a whole request is buffered: parsing it will not wait on the client
    HAND_OVER,  // the head is here and the client waits for "100 Continue" before its body
    TOO_LARGE,  // a body over the limit (413) or a head over 16 KiB (431): answered without reading on
};

struct RequestScan {
    RequestState state = RequestState::INCOMPLETE;
    size_t length = 0; // the bytes of the request, head and body (HAND_OVER: at most that many)
    int status = 0;    // TOO_LARGE: the answer
};
RequestScan request_state(std::string_view buffered, size_t max_body);
// The method and the path (without the query) of a request's first line, for the access line.
std::pair<std::string_view, std::string_view> request_line(std::string_view buffered);
// The peer's IP and port of a socket; "" when it has none.
std::string peer_of(int fd, int& port);

struct Connection {
    explicit Connection(int socket) : fd(socket) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads what the socket holds without waiting; false once the peer has closed or failed.
    bool read_available();
    std::string_view pending() const { return std::string_view(in).substr(in_at); }
    void consume(size_t n);

    int fd;
    std::string address; // the peer's IP
    int port = 0;
    bool admitted = false;      // counted against the connection caps
    int served = 0;             // requests answered
    bool in_request = false;    // bytes of a request have arrived
    bool draining = false;      // answered and ending: what still arrives is dropped
    Clock::time_point deadline; // idle: when to stop waiting for one; in a request: when it must be whole
    std::string in;
    size_t in_at = 0;
};

// The parser reads one request through this: no further than `length` bytes (a body it reads
// until the end, as it does when a request has no length, ends where the request ends).
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(Connection& c, size_t length) : c_(c), left_(length) {}

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return c_.fd; }

    // Sends what was written (the socket's send time-out bounds a client that does not read).
    bool flush();
    // Bytes of the request the parser did not read (a body it had no use for).
    size_t unread() const { return left_; }

private:
    bool _wait_readable() const;

    Connection& c_;
    size_t left_;
    std::string out_;
};

} // namespace board
