// Who is on the other end of a socket: the peer's address for the log, and the client it counts as
// against the connection caps. One IPv6 client commonly holds a whole /64 (and can pick any address
// in it), so IPv6 peers are counted by their /64; IPv4 peers, also when mapped into IPv6, by address.
#pragma once

#include <string>
#include <sys/socket.h>

namespace board {

struct Peer {
    std::string address; // as text, "" when the socket has no peer
    int port = 0;
    std::string client; // the key the caps count: "192.0.2.7" or "2001:db8:1:2::/64"
};

Peer peer_of(const sockaddr_storage& sa);
// The client key of an address given as text (as the HTTP layer hands it on); the text itself
// when it is no address.
std::string client_of(const std::string& address);
Peer peer_of(int fd);
Peer local_of(int fd);

} // namespace board
