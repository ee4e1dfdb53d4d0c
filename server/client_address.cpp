// Socket addresses as text, and the client key of a peer.
#include "client_address.hpp"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace board {

// Fills address with the exact peer and client with the key derived from it. A family other than
// IPv4 or IPv6 gives an empty Peer.
Peer peer_of(const sockaddr_storage& sa) {
    Peer p;
    char text[INET6_ADDRSTRLEN] = "";
    if (sa.ss_family == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&sa);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        p.port = ntohs(a->sin_port);
        p.address = p.client = text;
    } else if (sa.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&sa);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        p.port = ntohs(a->sin6_port);
        p.address = text;
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
            in_addr v4{};
            std::memcpy(&v4, a->sin6_addr.s6_addr + 12, sizeof v4);
            inet_ntop(AF_INET, &v4, text, sizeof text);
            p.client = text;
        } else {
            // Copies the first 8 bytes and leaves the rest zero, so 2001:db8:1:2:3:4:5:6 becomes
            // "2001:db8:1:2::/64".
            in6_addr net{};
            std::memcpy(net.s6_addr, a->sin6_addr.s6_addr, 8);
            inet_ntop(AF_INET6, &net, text, sizeof text);
            p.client = std::string(text) + "/64";
        }
    }
    return p;
}

// Rebuilds a socket address from the text and passes it through peer_of, so both routes yield the
// same key.
std::string client_of(const std::string& address) {
    sockaddr_storage sa{};
    if (auto* a4 = reinterpret_cast<sockaddr_in*>(&sa); inet_pton(AF_INET, address.c_str(), &a4->sin_addr) == 1)
        a4->sin_family = AF_INET;
    else if (auto* a6 = reinterpret_cast<sockaddr_in6*>(&sa); inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) == 1)
        a6->sin6_family = AF_INET6;
    else return address;
    return peer_of(sa).client;
}

// A failed getpeername gives an empty Peer, not an error.
Peer peer_of(int fd) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? peer_of(sa) : Peer{};
}

Peer local_of(int fd) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? peer_of(sa) : Peer{};
}

} // namespace board
