// The engine's HTTP client: replies delivered from poll(), failures as failed transfers, the
// reply cap, plain http only, cancelling, going away with a request out without waiting, what a
// recording is shown of each reply, and a replay's client, which sends nothing.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "engine/http_client.hpp"
#include "engine/scene_tree.hpp"
#include "support/board_server.hpp"

namespace {

// A loopback socket that takes connections; with a reply it answers each request with it once,
// without one it never says a word.
class LocalServer {
public:
    // bind_loopback() fills in the port. Without a reply no thread is started and nothing calls
    // accept(): the system still completes connections into the backlog of 8, so a client connects
    // and then waits for an answer that does not come.
    explicit LocalServer(std::string reply = {}) : reply_(std::move(reply)) {
        fd_ = zelmor::testing::bind_loopback(port_);
        listen(fd_, 8);
        if (!reply_.empty()) thread_ = std::thread([this] { _serve(); });
    }
    // The order matters: the flag goes up first, then shutdown() wakes a thread blocked in
    // accept(), and the join comes last, since the thread uses the members until it returns.
    ~LocalServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Stored before the reply is written, so a test that has its reply finds the whole request
    // here. It stays empty if nothing was sent.
    std::string last_request;

private:
    // Serves one connection at a time and closes it after its single reply.
    void _serve() {
        while (!stop_) {
            const int c = accept(fd_, nullptr, nullptr);
            // accept() fails once the destructor has shut the socket down, which ends the thread.
            if (c < 0) return;
            std::string request;
            char buf[4096];
            // Headers, then the body its length announces.
            while (request.find("\r\n\r\n") == std::string::npos) {
                // A request may arrive in several pieces, so reading goes on until the blank line
                // is in. Zero or less means the client closed or the read failed.
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            const size_t at = request.find("Content-Length: ");
            if (at != std::string::npos) {
                // 16 is the length of "Content-Length: ", and stoul stops at the line end after
                // the digits. The 4 skips the blank line, so a body of 11 bytes is complete 11
                // bytes after it.
                const size_t want = std::stoul(request.substr(at + 16)) + request.find("\r\n\r\n") + 4;
                while (request.size() < want) {
                    const ssize_t n = read(c, buf, sizeof buf);
                    if (n <= 0) break;
                    request.append(buf, size_t(n));
                }
            }
            last_request = request;
            (void)!write(c, reply_.data(), reply_.size());
            close(c);
        }
    }
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the test's thread sets it while the serving thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The length is counted from the body, so the client knows where the reply ends, and "Connection:
// close" matches a server that hangs up after each one.
std::string http_reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Polls until the reply came (or 10 s passed).
eng::HttpReply wait_for(eng::HttpClient& http, const eng::HttpRequest& request) {
    std::optional<eng::HttpReply> got;
    // An id of 0 would mean the request was refused. The listener runs inside poll(), on this same
    // thread, so it can set the local without a lock.
    EXPECT_NE(http.start(request, [&](const eng::HttpReply& r) { got = r; }), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < deadline) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(got.has_value());
    // After a timeout an empty reply is returned, so the caller's own checks still run and fail
    // instead of reading an empty optional.
    return got.value_or(eng::HttpReply{});
}

// One client goes through all the cases, so a failure that spoiled it would show in the next one,
// and the count at the end covers them all.
TEST(HttpClient, RepliesAndFailures) {
    eng::HttpClient http;
    {
        LocalServer server(http_reply(200, R"({"ok":true})"));
        eng::HttpRequest post{.method = "POST",
                              .url = server.url("/score?limit=5"),
                              .headers = {"Content-Type: application/json"},
                              .body = R"({"score":5})"};
        const eng::HttpReply r = wait_for(http, post);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.body, R"({"ok":true})");
        EXPECT_NE(server.last_request.find("POST /score?limit=5 HTTP/1.1"), std::string::npos);
        EXPECT_NE(server.last_request.find("Content-Type: application/json"), std::string::npos);
        EXPECT_NE(server.last_request.find(R"({"score":5})"), std::string::npos);
    }
    {
        LocalServer server(http_reply(503, "busy"));
        // A 503 did arrive, so it counts as transferred; ok() also looks at the status.
        const eng::HttpReply r = wait_for(http, {.url = server.url()});
        EXPECT_TRUE(r.transferred);
        EXPECT_EQ(r.status, 503);
        EXPECT_FALSE(r.ok());
    }
    {
        LocalServer server(http_reply(200, std::string(5000, 'x')));
        const eng::HttpReply r = wait_for(http, {.url = server.url(), .max_reply_bytes = 1000});
        EXPECT_FALSE(r.transferred) << "a reply past the cap fails";
    }
    {
        LocalServer silent;
        // The connection succeeds but no answer follows, so only the 0.3 s timeout can end this
        // request.
        const eng::HttpReply r = wait_for(http, {.url = silent.url(), .timeout = 0.3});
        EXPECT_FALSE(r.transferred);
        EXPECT_FALSE(r.error.empty());
    }
    const eng::HttpReply refused = wait_for(http, {.url = zelmor::testing::closed_port_url()});
    EXPECT_FALSE(refused.transferred);
    EXPECT_EQ(http.in_flight(), 0u);
}

TEST(HttpClient, OnlyPlainHttpIsSent) {
    eng::HttpClient http;
    // The last address has the right scheme but no host. A refused request gets id 0, is not
    // counted as started and never calls its listener.
    for (const char* url : {"https://127.0.0.1:7779/top", "file:///etc/passwd", "ftp://127.0.0.1/", "", "http://"})
        EXPECT_EQ(http.start({.url = url}, [](const eng::HttpReply&) { ADD_FAILURE(); }), 0u) << url;
    EXPECT_EQ(http.started_count(), 0u);
}

TEST(HttpClient, CancelledAndAbandonedRequestsAreNotWaitedFor) {
    LocalServer silent;
    // Held by pointer so that the test chooses the moment the client goes away.
    auto http = std::make_unique<eng::HttpClient>();
    bool called = false;
    // The 30 s timeout is far longer than the test should take, so an early end cannot be put down
    // to it.
    const auto id = http->start({.url = silent.url(), .timeout = 30}, [&](const eng::HttpReply&) { called = true; });
    http->poll();
    http->cancel(id);
    EXPECT_EQ(http->in_flight(), 0u);

    // A coroutine awaiting a reply that is destroyed takes its request with it.
    {
        eng::SceneTree tree;
        // The client and the address are parameters, not captures: the lambda is a temporary that
        // is gone after this statement, while parameters are copied into the coroutine's own frame
        // and live as long as it does.
        tree.start([](eng::HttpClient* h, std::string url) -> eng::Task {
            auto reply = h->fetch({.url = url, .timeout = 30});
            (void)co_await reply;
            ADD_FAILURE() << "never resumed";
        }(http.get(), silent.url()));
        http->poll();
        // Shows that the request really was out before the tree went, or the zero below would
        // prove nothing.
        EXPECT_EQ(http->in_flight(), 1u);
    }
    EXPECT_EQ(http->in_flight(), 0u);

    // Going away with requests out returns at once, far inside their 30 s.
    for (int i = 0; i < 3; ++i)
        http->start({.url = silent.url(), .timeout = 30}, [&](const eng::HttpReply&) { called = true; });
    http->poll();
    const auto before = std::chrono::steady_clock::now();
    http.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    // Covers the cancelled request and the three abandoned ones, which all share this flag.
    EXPECT_FALSE(called);
}

TEST(HttpClient, TheTapSeesEachReplyAsARecordingKeepsItBeforeItsListener) {
    LocalServer server(http_reply(200, "the secret"));
    eng::HttpClient http;
    std::vector<std::string> heard;
    http.set_reply_tap([&](eng::HttpClient::Id id, const eng::HttpReply& r) {
        heard.push_back(std::to_string(id) + " tap " + r.body);
    });
    // The function gives the text shown to the tap in place of the body; the listener still gets
    // the real one.
    eng::HttpRequest request{.url = server.url(), .for_recordings = [](const std::string&) { return "a stand-in"; }};
    ASSERT_EQ(http.start(request, [&](const eng::HttpReply& r) { heard.push_back("done " + r.body); }), 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Two entries are awaited, one from the tap and one from the listener, both for the same
    // reply.
    while (heard.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"1 tap a stand-in", "done the secret"}));
}

TEST(HttpClient, AReplaySendsNothingAndHandsOutWhatItIsFedInTheOrderGiven) {
    LocalServer server(http_reply(200, "from the network"));
    eng::HttpClient replay(eng::HttpClient::Source::RECORDING);
    std::vector<std::string> heard;
    // The name is captured by value, since the listener runs long after this call has returned.
    // The cap is 1 MiB unless given.
    auto start = [&](const std::string& name, size_t cap = 1 << 20) {
        return replay.start({.url = server.url(), .max_reply_bytes = cap}, [&heard, name](const eng::HttpReply& r) {
            heard.push_back(name + (r.ok() ? " " + r.body : " failed: " + r.error));
        });
    };
    const auto a = start("a"), b = start("b"), c = start("c", 10), d = start("d");
    EXPECT_EQ(std::vector<eng::HttpClient::Id>({a, b, c, d}), std::vector<eng::HttpClient::Id>({1, 2, 3, 4}))
        << "numbered as the recording's requests were";
    EXPECT_EQ(replay.start({.url = "ftp://127.0.0.1/"}, nullptr), 0u) << "what the network client refuses too";
    auto ok = [](std::string body) {
        return eng::HttpReply{.started = true, .transferred = true, .status = 200, .body = body};
    };
    // Fed b before a, so the expected list can tell the order of feeding from the order of the
    // ids.
    replay.feed(b, ok("B"));
    replay.feed(a, ok("A"));
    replay.feed(b, ok("B again")); // answered already
    replay.feed(99, ok("nobody's"));
    // 11 bytes against a cap of 10: the cap holds for fed replies too, and the listener hears a
    // failure.
    replay.feed(c, ok(std::string(11, 'c'))); // past its request's cap
    replay.feed(d, ok("D"));
    // Cancelled after its reply was fed but before poll(), so d must be missing from what is
    // heard.
    replay.cancel(d);
    EXPECT_TRUE(heard.empty()) << "replies come from poll()";
    replay.poll();
    EXPECT_EQ(heard, (std::vector<std::string>{"b B", "a A", "c failed: reply too long"}));
    EXPECT_EQ(replay.in_flight(), 0u);
    // Gives a request sent by mistake time to reach the server before the check that none came.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.last_request.empty()) << "a replay sent " << server.last_request;
}

} // namespace
