// The world board server while clients stall it: the latency of GET /top on one keep-alive
// connection, first on a quiet server, then while sockets hold requests whose bodies they announce
// and never send (Expect: 100-continue, a Content-Length with the body held back, a chunk cut
// short). Budget: the held p99 within 3 times the quiet p99 plus a millisecond. Slow clients wait
// in the server's epoll set, so they must cost the others nothing.
//   board_stall_bench [--seconds S] [--held N] [--threads N] [--board PATH]
// (--board: another zelmor-board, to compare a build before a change with one after it)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    double seconds = 3;
    int held = 64;
    int threads = 0; // the server's --threads; 0: its default
    std::string board = ZELMOR_BOARD_BIN;
};

struct Figures {
    size_t requests = 0, failed = 0;
    double p50_ms = 0, p99_ms = 0, max_ms = 0;
};

// GET /top, one after another on one connection, for `seconds` (and at least one request).
Figures top_latency(int port, double seconds) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(60);
    std::vector<double> ms;
    Figures f;
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    do {
        auto t0 = Clock::now();
        auto r = client.Get("/top?game=zelmor&limit=20");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!r || r->status != 200) ++f.failed;
    } while (Clock::now() < until);
    std::sort(ms.begin(), ms.end());
    f.requests = ms.size();
    f.p50_ms = ms[ms.size() / 2];
    f.p99_ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    f.max_ms = ms.back();
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("%-34s %6zu requests   p50 %8.2f ms   p99 %8.2f ms   max %8.2f ms%s\n", what, f.requests, f.p50_ms,
                f.p99_ms, f.max_ms, f.failed ? ("   failed " + std::to_string(f.failed)).c_str() : "");
    std::fflush(stdout);
}

// Sockets that announce a body and hold it back, a third of each kind.
std::vector<int> hold(int port, int n) {
    const std::string body = "{\"name\": \"ACE\", \"game\": \"zelmor\"}";
    const std::string length = std::to_string(body.size());
    const std::string heads[] = {
        "POST /name HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + "\r\nExpect: 100-continue\r\n\r\n",
        "POST /name HTTP/1.1\r\nHost: x\r\nContent-Length: " + length + "\r\n\r\n" + body.substr(0, 5),
        "POST /name HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + body.substr(0, 5),
    };
    std::vector<int> sockets;
    for (int i = 0; i < n; ++i) {
        int s = test::connect_local(port);
        if (s < 0) break;
        const auto& head = heads[i % 3];
        [[maybe_unused]] auto sent = ::send(s, head.data(), head.size(), MSG_NOSIGNAL);
        sockets.push_back(s);
    }
    return sockets;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--seconds") s.seconds = std::atof(v.c_str());
        else if (k == "--held") s.held = std::atoi(v.c_str());
        else if (k == "--threads") s.threads = std::atoi(v.c_str());
        else if (k == "--board") s.board = v;
    }
    test::TempDir dir;
    std::vector<std::string> args = {"--db", dir.file("board.sqlite"), "--port", "0", "--rate-limit",
                                     "0",    "--trust-scores"};
    if (s.threads > 0) args.insert(args.end(), {"--threads", std::to_string(s.threads)});
    test::BoardProcess board(s.board, args, dir.file("board.log"));
    if (board.port() <= 0) {
        std::printf("zelmor-board did not start\n");
        return 1;
    }
    std::printf("%s, %s threads, %u cores\n", s.board.c_str(),
                s.threads ? std::to_string(s.threads).c_str() : "default", std::thread::hardware_concurrency());
    Figures quiet = top_latency(board.port(), s.seconds);
    print("GET /top, quiet", quiet);
    auto held = hold(board.port(), s.held);
    Figures stalled = top_latency(board.port(), s.seconds);
    print(("GET /top, " + std::to_string(held.size()) + " bodies held back").c_str(), stalled);
    double budget = 3 * quiet.p99_ms + 1;
    std::printf("held p99 / quiet p99: %.2f   budget: held p99 under %.2f ms: %s\n", stalled.p99_ms / quiet.p99_ms,
                budget, stalled.p99_ms <= budget && stalled.failed == 0 ? "within" : "OVER");
    for (int sock : held) ::close(sock);
    board.process().stop(SIGTERM);
    return 0;
}
