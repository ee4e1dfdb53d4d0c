// Reading ahead and writing in one piece on a client socket.
#include "connection_stream.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace board {

namespace {

constexpr size_t MAX_HEAD = 16 * 1024; // the parser refuses lines over 8 KiB anyway
constexpr size_t MAX_BUFFERED = 64 * 1024;

// The value of header `name` (lower case) in a lower-cased head, or npos.
std::string_view header(std::string_view head, std::string_view name) {
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        auto line = head.substr(at + 2, head.find("\r\n", at + 2) - (at + 2));
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            auto v = line.substr(name.size() + 1);
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
            return v;
        }
    }
    return {};
}

std::string ip_of(const sockaddr_storage& sa, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (sa.ss_family == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&sa);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (sa.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&sa);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    return text;
}

} // namespace

RequestScan request_state(std::string_view buffered, size_t max_body) {
    auto end = buffered.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return buffered.size() > MAX_HEAD ? RequestScan{RequestState::TOO_LARGE, 0, 431} : RequestScan{};
    std::string head(buffered.substr(0, end + 2));
    for (char& ch : head)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    size_t head_size = end + 4;
    auto body = buffered.substr(head_size);
    const RequestScan too_large{RequestState::TOO_LARGE, 0, 413};
    bool expects = !header(head, "expect").empty();
    if (!header(head, "transfer-encoding").empty()) {
        // Chunked: the raw body is never shorter than the decoded one.
        if (body.size() > max_body + 2) return too_large;
        if (expects) return {RequestState::HAND_OVER, head_size + max_body + 2};
        size_t end_of_body = std::string_view::npos;
        if (body.starts_with("0\r\n\r\n")) end_of_body = 5;
        else if (auto at = body.find("\r\n0\r\n\r\n"); at != std::string_view::npos) end_of_body = at + 7;
        if (end_of_body == std::string_view::npos) return {};
        return {RequestState::COMPLETE, head_size + end_of_body};
    }
    auto length = header(head, "content-length");
    // A request without a length has no body.
    if (length.empty()) return {expects ? RequestState::HAND_OVER : RequestState::COMPLETE, head_size};
    size_t n = 0;
    for (char ch : length) {
        if (ch < '0' || ch > '9') return {RequestState::COMPLETE, head_size}; // the parser refuses it
        if (n > max_body) return too_large;
        n = n * 10 + size_t(ch - '0');
    }
    if (n > max_body) return too_large;
    if (expects && body.size() < n) return {RequestState::HAND_OVER, head_size + n};
    if (body.size() < n) return {};
    return {RequestState::COMPLETE, head_size + n};
}

std::pair<std::string_view, std::string_view> request_line(std::string_view buffered) {
    auto line = buffered.substr(0, std::min(buffered.find("\r\n"), size_t(4096)));
    auto sp = line.find(' ');
    if (sp == std::string_view::npos) return {};
    auto target = line.substr(sp + 1);
    target = target.substr(0, std::min(target.find(' '), target.find('?')));
    return {line.substr(0, sp), target};
}

Connection::~Connection() {
    if (fd >= 0) ::close(fd);
}

bool Connection::read_available() {
    for (;;) {
        if (in.size() - in_at >= MAX_BUFFERED) return true; // enough to decide; the rest can wait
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

bool ConnectionStream::_wait_readable() const {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c_.deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{c_.fd, POLLIN, 0};
        int r = ::poll(&p, 1, int(left));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

bool ConnectionStream::is_readable() const { return !c_.pending().empty() || _wait_readable(); }

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (left_ == 0) return 0;
    if (c_.pending().empty()) {
        // Only a handed-over request gets here: whatever it waits for (a body after "100 Continue")
        // must arrive before the request's deadline.
        if (!flush() || !_wait_readable()) return -1;
        bool open = c_.read_available();
        if (c_.pending().empty()) return open ? -1 : 0;
    }
    auto p = c_.pending();
    size_t n = std::min({size, p.size(), left_});
    std::copy_n(p.data(), n, ptr);
    c_.consume(n);
    left_ -= n;
    return ssize_t(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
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
    ip = c_.address;
    port = c_.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    port = 0;
    ip = ::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? ip_of(sa, port) : std::string();
}

// Used when a connection is accepted.
std::string peer_of(int fd, int& port) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    port = 0;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? ip_of(sa, port) : std::string();
}

} // namespace board
