// zelmor-board's HTTP front against a hostile client: bodies announced and held back, bytes that
// are no request at all, a table of connections filled from many addresses, a stop while
// connections are still queued. Also the request framing and the client keys on their own, with
// cases no socket can make.
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "client_address.hpp"
#include "request_framing.hpp"
#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using namespace std::chrono_literals;
using board::RequestState;

const std::string BOARD = ZELMOR_BOARD_BIN;

// A TCP connection to 127.0.0.1:port from `ip` (any address of 127.0.0.0/8 is this machine's).
int connect_from(const std::string& ip, int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return ::close(s), -1;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return ::close(s), -1;
    return s;
}

bool send_all(int s, std::string_view bytes) {
    return ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

struct Answer {
    std::string bytes;
    bool closed = false; // the server ended the connection
};

// What the server sends within `wait`, up to its end of the connection.
Answer read_answer(int s, std::chrono::milliseconds wait, size_t enough = SIZE_MAX) {
    Answer a;
    auto until = std::chrono::steady_clock::now() + wait;
    while (a.bytes.size() < enough) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<int64_t>(0, left.count()))) <= 0) break;
        char buf[4096];
        ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            a.closed = true;
            break;
        }
        a.bytes.append(buf, size_t(n));
    }
    return a;
}

// Access lines: time, address, method, path, status, duration.
std::vector<std::vector<std::string>> access_lines(const std::string& log) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("zelmor-board: ")) continue;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        lines.push_back(fields);
    }
    return lines;
}

class BoardHttp : public ::testing::Test {
protected:
    // `wrapper`: a program and its arguments that start the board.
    void start(std::vector<std::string> extra = {}, std::vector<std::string> wrapper = {}) {
        std::vector<std::string> args{"--db", dir_.file("board.sqlite"), "--port", "0", "--rate-limit",
                                      "0",    "--trust-scores"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string binary = BOARD;
        if (!wrapper.empty()) {
            args.insert(args.begin(), BOARD);
            args.insert(args.begin(), wrapper.begin() + 1, wrapper.end());
            binary = wrapper[0];
        }
        board_ = std::make_unique<test::BoardProcess>(binary, args, log_file());
        ASSERT_GT(board_->port(), 0) << test::read_file(log_file());
    }
    void TearDown() override {
        if (board_ && board_->process().running()) {
            EXPECT_EQ(board_->process().stop(SIGTERM), 0) << test::read_file(log_file());
        }
    }
    std::string log_file() const { return dir_.file("board.log"); }
    int port() const { return board_->port(); }

    test::TempDir dir_;
    std::unique_ptr<test::BoardProcess> board_;
};

TEST_F(BoardHttp, ClientsHoldingBackTheirBodiesHoldNoWorker) {
    // One worker: a single client it waited on would stall everyone.
    start({"--threads", "1"});
    const std::string claim = "{\"name\": \"ACE\", \"game\": \"zelmor\"}";
    const std::string length = std::to_string(claim.size());
    std::vector<int> expecting, holding;
    for (int i = 0; i < 8; ++i) {
        int s = test::connect_local(port());
        ASSERT_TRUE(send_all(s, "POST /name HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                                    length + "\r\nExpect: 100-continue\r\n\r\n"));
        expecting.push_back(s);
    }
    for (std::string head :
         {"POST /name HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + "\r\n\r\n{\"na",
          std::string("POST /name HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"na")})
        for (int i = 0; i < 8; ++i) {
            int s = test::connect_local(port());
            ASSERT_TRUE(send_all(s, head));
            holding.push_back(s);
        }
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(2); // a worker waiting on any of them would take 10 s
    for (const char* path : {"/health", "/top?game=zelmor", "/health"}) {
        auto r = client.Get(path);
        ASSERT_TRUE(r) << path << ": no answer within 2 s";
        EXPECT_EQ(r->status, 200);
    }
    for (int s : expecting) EXPECT_EQ(read_answer(s, 2s, 25).bytes, "HTTP/1.1 100 Continue\r\n\r\n");
    // The body after the interim answer is served as usual, and the client hears "100 Continue" once.
    ASSERT_TRUE(send_all(expecting[0], claim));
    auto a = read_answer(expecting[0], 5s, 1);
    a.bytes += read_answer(expecting[0], 200ms).bytes;
    EXPECT_TRUE(a.bytes.starts_with("HTTP/1.1 200 ")) << a.bytes;
    EXPECT_NE(a.bytes.find("\"secret\""), std::string::npos) << a.bytes;
    // Held past the 10 s a request has to arrive: the server says so, and ends them.
    for (int s : holding) {
        auto late = read_answer(s, 15s);
        EXPECT_TRUE(late.bytes.starts_with("HTTP/1.1 408 ")) << late.bytes;
        EXPECT_TRUE(late.closed);
    }
    for (int s : expecting) ::close(s);
    for (int s : holding) ::close(s);
}

TEST_F(BoardHttp, BytesThatAreNoRequestAreAnsweredAtOnceAndTheConnectionEnds) {
    start();
    const std::string head = "POST /name HTTP/1.1\r\nHost: x\r\n";
    const std::string big_field = "X-Padding: " + std::string(6000, 'a') + "\r\n";
    struct Case {
        std::string bytes;
        int status;
    };
    const std::vector<Case> cases = {
        {"GET /health HTTP/1.1\nHost: x\n\n", 400},
        {"GET /health HTTP/1.1\r\nHost: x\n\r\n", 400},
        {std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11), 400}, // a TLS hello
        {std::string("\0\1\2\3garbage", 11), 400},
        {"hello, is this the board?", 400},
        {"GET /health HTTP/2.0\r\n\r\n", 505},
        {"GET /health HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", 400},
        {"GET /health HTTP/1.1\r\nBad Name: x\r\n\r\n", 400},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /health HTTP/1.1\r\n" + big_field + big_field + big_field + "\r\n", 431}, // sent whole
        {"GET /health HTTP/1.1\r\n" + big_field + big_field + big_field, 431},          // still coming
        {head + "Content-Length: -1\r\n\r\n", 400},
        {head + "Content-Length: 12abc\r\n\r\n", 400},
        {head + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello", 400},
        {head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {head + "Content-Length: 4097\r\n\r\n", 413},
        {head + "Transfer-Encoding: gzip\r\n\r\n", 501},
        {head + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {head + "Expect: a-pony\r\nContent-Length: 2\r\n\r\n", 417},
        // Well framed but refused by the board: a 400 ends the connection all the same.
        {head + "Content-Length: 8\r\n\r\nnot json", 400},
    };
    for (const auto& c : cases) {
        int s = test::connect_local(port());
        ASSERT_GE(s, 0);
        ASSERT_TRUE(send_all(s, c.bytes));
        auto a = read_answer(s, 2s);
        ::close(s);
        std::string shown = c.bytes.substr(0, 60);
        EXPECT_TRUE(a.bytes.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << shown << " -> " << a.bytes;
        EXPECT_NE(a.bytes.find("{\"error\":"), std::string::npos) << shown << " -> " << a.bytes;
        EXPECT_NE(a.bytes.find("Connection: close"), std::string::npos) << shown << " -> " << a.bytes;
        EXPECT_TRUE(a.closed) << shown << ": the connection stays open";
    }
    auto lines = access_lines(test::read_file(log_file()));
    EXPECT_GE(lines.size(), cases.size());
    for (const auto& fields : lines) {
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(fields[1], "127.0.0.1") << "every line names who sent it";
    }
}

TEST_F(BoardHttp, ASigtermAnswersTheConnectionsAlreadyQueued) {
    for (int round = 0; round < 6; ++round) {
        start({"--threads", "2"});
        // Connected and asking at once after the listening line: most still wait to be accepted.
        std::vector<int> sockets;
        for (int i = 0; i < 64; ++i) {
            sockets.push_back(test::connect_local(port()));
            ASSERT_TRUE(send_all(sockets.back(), "GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
        }
        ::kill(board_->process().pid(), SIGTERM);
        int answered = 0;
        for (int s : sockets) {
            auto a = read_answer(s, 10s);
            answered += a.bytes.starts_with("HTTP/1.1 200 ") && a.closed;
            ::close(s);
        }
        EXPECT_EQ(answered, 64) << "round " << round;
        EXPECT_EQ(board_->process().wait(10s), 0) << test::read_file(log_file());
        ASSERT_FALSE(HasFailure());
    }
}

TEST_F(BoardHttp, IdleConnectionsMakeRoomForNewClients) {
    // A descriptor limit of 400 gives a table of 200 connections, 25 per client.
    std::string prlimit = test::find_program("prlimit");
    if (prlimit.empty()) GTEST_SKIP() << "prlimit is not installed";
    start({}, {prlimit, "--nofile=400:400"});
    std::vector<int> kept; // the newcomers stay, and each needs a place of its own
    auto health_from = [&](const std::string& ip) {
        int s = connect_from(ip, port());
        EXPECT_GE(s, 0) << ip;
        send_all(s, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        kept.push_back(s);
        return read_answer(s, 5s, 12).bytes.substr(0, 12);
    };
    // Eight clients fill the table with silent connections.
    std::vector<int> idle;
    for (int client = 2; client < 10; ++client)
        for (int i = 0; i < 25; ++i) {
            idle.push_back(connect_from("127.0.0." + std::to_string(client), port()));
            ASSERT_GE(idle.back(), 0);
        }
    EXPECT_EQ(health_from("127.0.0.2"), "HTTP/1.1 503") << "a client over its own share is refused";
    for (int client = 10; client < 14; ++client)
        EXPECT_EQ(health_from("127.0.0." + std::to_string(client)), "HTTP/1.1 200") << "client " << client;
    int closed = 0;
    for (int s : idle) {
        closed += read_answer(s, 0ms).closed;
        ::close(s);
    }
    EXPECT_EQ(closed, 4) << "each newcomer took the place of one idle connection";
    for (int s : kept) ::close(s);
}

TEST(RequestFraming, ARequestEndsWhereItsFramingSays) {
    const std::string get = "GET /top?game=zelmor HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post = "POST /name HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n";
    const std::string chunked = "POST /name HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: Chunked\r\n\r\n";
    const std::string expecting = "POST /name HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n";
    struct Case {
        std::string bytes;
        RequestState state;
        size_t length; // COMPLETE
    };
    const std::vector<Case> cases = {
        {get, RequestState::COMPLETE, get.size()},
        {get + get, RequestState::COMPLETE, get.size()},
        {post + "hello" + get, RequestState::COMPLETE, post.size() + 5},
        {post + "hel", RequestState::INCOMPLETE, 0},
        {expecting, RequestState::CONTINUE, 0},
        {expecting + "he", RequestState::INCOMPLETE, 0},
        {expecting + "hello", RequestState::COMPLETE, expecting.size() + 5},
        {chunked + "5;x=1\r\nhello\r\n0\r\nTrailer: t\r\n\r\n" + get, RequestState::COMPLETE, chunked.size() + 31},
        // A chunk's data may hold what looks like the last chunk.
        {chunked + "9\r\nab\r\n0\r\n\r\n\r\n0\r\n\r\n", RequestState::COMPLETE, chunked.size() + 19},
        {chunked + "9\r\nab\r\n0\r\n\r\n", RequestState::INCOMPLETE, 0},
        {chunked + "1001\r\n", RequestState::REFUSED, 0}, // 4097 bytes in one chunk
        {"GET /health HTTP/1.0\r\n\r\n", RequestState::COMPLETE, 24},
    };
    auto limit = [](std::string_view) { return size_t(4096); };
    for (const auto& c : cases) {
        auto scan = board::request_state(c.bytes, limit);
        EXPECT_EQ(scan.state, c.state) << c.bytes;
        if (c.state == RequestState::COMPLETE) { EXPECT_EQ(scan.length, c.length) << c.bytes; }
    }
    // A head one byte over its limit, whole or not, is too large, not malformed.
    for (size_t over : {size_t(1), size_t(3)}) {
        std::string head = "GET /health HTTP/1.1\r\nX: ";
        head += std::string(board::MAX_HEAD + over - head.size() - 4, 'a') + "\r\n\r\n";
        EXPECT_EQ(board::request_state(head, limit).status, 431) << head.size();
    }
    // The limit is the route's.
    auto per_route = [](std::string_view path) { return path == "/small" ? size_t(10) : size_t(100); };
    EXPECT_EQ(board::request_state("POST /small HTTP/1.1\r\nContent-Length: 11\r\n\r\n", per_route).status, 413);
    EXPECT_EQ(board::request_state("POST /big?x=/small HTTP/1.1\r\nContent-Length: 11\r\n\r\n", per_route).state,
              RequestState::INCOMPLETE);
}

TEST(RequestFraming, AGoodRequestIsNeverRefusedHalfWayAndNoBytesUpsetTheScan) {
    const std::vector<std::string> good = {
        "POST /score?limit=5 HTTP/1.1\r\nHost: 127.0.0.1:7779\r\nContent-Type: application/json\r\n"
        "Content-Length: 11\r\nExpect: 100-continue\r\n\r\n{\"game\": 1}",
        "POST /name HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4;a=b\r\nabcd\r\n0\r\nX: y\r\n\r\n",
        "GET /top?game=zelmor&limit=20 HTTP/1.0\r\nAccept: */*\r\nX-Tab:\tv\xc3\xa9\r\n\r\n",
    };
    auto limit = [](std::string_view) { return size_t(4096); };
    for (const auto& g : good) {
        for (size_t n = 1; n < g.size(); ++n) {
            auto state = board::request_state(std::string_view(g).substr(0, n), limit).state;
            EXPECT_TRUE(state == RequestState::INCOMPLETE || state == RequestState::CONTINUE) << n << " of " << g;
        }
        EXPECT_EQ(board::request_state(g, limit).state, RequestState::COMPLETE) << g;
    }
    // Random damage: whatever comes, the scan decides without reading past the bytes.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string bytes = good[size_t(i) % good.size()];
        for (int k = 0; k < 1 + i % 4; ++k) bytes[rng() % bytes.size()] = char(rng() % 256);
        bytes.resize(rng() % (bytes.size() + 1));
        auto scan = board::request_state(bytes, limit);
        if (scan.state == RequestState::COMPLETE) { EXPECT_LE(scan.length, bytes.size()); }
        if (scan.state == RequestState::REFUSED) { EXPECT_GE(scan.status, 400); }
    }
}

TEST(ClientAddress, IPv4CountsByAddressAndIPv6ByItsSlash64) {
    auto v6 = [](const char* text) {
        sockaddr_storage sa{};
        auto* a = reinterpret_cast<sockaddr_in6*>(&sa);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, text, &a->sin6_addr);
        return board::peer_of(sa);
    };
    sockaddr_storage sa{};
    auto* a4 = reinterpret_cast<sockaddr_in*>(&sa);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(4321);
    inet_pton(AF_INET, "192.0.2.7", &a4->sin_addr);
    auto four = board::peer_of(sa);
    EXPECT_EQ(four.address, "192.0.2.7");
    EXPECT_EQ(four.client, "192.0.2.7");
    EXPECT_EQ(four.port, 4321);
    EXPECT_EQ(v6("2001:db8:1:2:aaaa::1").client, v6("2001:db8:1:2:ffff:1:2:3").client);
    EXPECT_EQ(v6("2001:db8:1:2:aaaa::1").client, "2001:db8:1:2::/64");
    EXPECT_NE(v6("2001:db8:1:2::1").client, v6("2001:db8:1:3::1").client);
    EXPECT_EQ(v6("2001:db8:1:2:aaaa::1").address, "2001:db8:1:2:aaaa::1") << "the log keeps the whole address";
    EXPECT_EQ(v6("::ffff:192.0.2.7").client, "192.0.2.7") << "an IPv4 peer on an IPv6 socket";
    // The same keys from the address as text, as the rate limit is given it.
    for (const char* text : {"192.0.2.7", "2001:db8:1:2:aaaa::1", "::ffff:192.0.2.7"}) {
        sockaddr_storage any{};
        const bool is4 = inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in*>(&any)->sin_addr) == 1;
        EXPECT_EQ(board::client_of(text), is4 ? four.client : v6(text).client) << text;
    }
    EXPECT_EQ(board::client_of("not an address"), "not an address");
}

} // namespace
