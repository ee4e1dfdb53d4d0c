// Reading ahead and writing in one piece on a client socket.
#include "connection_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace board {

Connection::~Connection() {
    if (fd >= 0) ::close(fd);
}

bool Connection::read_available(size_t cap) {
    for (;;) {
        if (in.size() - in_at >= cap) return true; // enough to decide; the rest can wait
        char buf[16 * 1024];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            in.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void Connection::consume(size_t n) {
    in_at += n;
    if (in_at >= in.size()) {
        in.clear();
        in_at = 0;
    } else if (in_at > 32 * 1024) {
        in.erase(0, in_at);
        in_at = 0;
    }
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    auto p = c_.pending();
    size_t n = std::min({size, p.size(), left_});
    if (n == 0) return left_ == 0 ? 0 : -1; // the framing said the request was whole: it is malformed
    std::copy_n(p.data(), n, ptr);
    c_.consume(n);
    left_ -= n;
    return ssize_t(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    // The parser answers "Expect: 100-continue" itself, but by the time it parses, the body is here:
    // the server has sent the interim answer already if the client was waiting for it.
    if (out_.empty() && std::string_view(ptr, size).starts_with("HTTP/1.1 100 ")) return ssize_t(size);
    out_.append(ptr, size);
    if (out_.size() > 64 * 1024 && !flush()) return -1;
    return ssize_t(size);
}

bool ConnectionStream::flush() {
    size_t at = 0;
    while (at < out_.size()) {
        ssize_t n = ::send(c_.fd, out_.data() + at, out_.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    out_.clear();
    return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = c_.peer.address;
    port = c_.peer.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    auto local = local_of(c_.fd);
    ip = local.address;
    port = local.port;
}

} // namespace board
