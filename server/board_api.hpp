// The board's endpoints: POST /name, POST /score?limit=N, GET /top?game=G&limit=N and GET /health.
// Replies are JSON objects; whatever a client gets wrong is a 4xx with {"error": "..."} and changes nothing.
#pragma once

#include <chrono>
#include <httplib.h>
#include <mutex>
#include <string>

namespace board {

class BoardStore;
class RateLimiter;
class RankedRuns;

// The store's failures in the log: the first at once, then at most one line a second that says how
// many more there were (a store that is down fails every request, thousands a second).
class StoreTroubleLog {
public:
    using Clock = std::chrono::steady_clock;
    void note(const std::string& why);

private:
    std::mutex mutex_;
    Clock::time_point last_{};
    bool said_ = false;
    long unsaid_ = 0;
};

class BoardApi {
public:
    BoardApi(BoardStore& store, RateLimiter& limiter) : store_(store), limiter_(limiter) {}
    // Scores on the boards it ranks go to `ranked` (ranked_runs.hpp), with POST /run; none: every
    // board takes plain scores.
    void set_ranked(RankedRuns* ranked) { ranked_ = ranked; }
    void mount(httplib::Server& server);

private:
    void _claim(const httplib::Request& req, httplib::Response& res);
    void _score(const httplib::Request& req, httplib::Response& res);
    void _top(const httplib::Request& req, httplib::Response& res);
    void _health(const httplib::Request& req, httplib::Response& res);
    // True (and the 429 written) when the client's address is over its rate.
    bool _limited(const httplib::Request& req, httplib::Response& res);

    // A failed store is answered 503 and noted in the log.
    template <class Fn> void _with_store(httplib::Response& res, Fn fn);

    BoardStore& store_;
    RateLimiter& limiter_;
    StoreTroubleLog trouble_;
    RankedRuns* ranked_ = nullptr;
};

} // namespace board
