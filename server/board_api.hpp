// The board's endpoints: POST /name, POST /score?limit=N, GET /top?game=G&limit=N and GET /health.
// Replies are JSON objects; whatever a client gets wrong is a 4xx with {"error": "..."} and changes nothing.
#pragma once

#include <httplib.h>

namespace board {

class BoardStore;
class RateLimiter;

class BoardApi {
public:
    BoardApi(BoardStore& store, RateLimiter& limiter) : store_(store), limiter_(limiter) {}
    void mount(httplib::Server& server);

private:
    void _claim(const httplib::Request& req, httplib::Response& res);
    void _score(const httplib::Request& req, httplib::Response& res);
    void _top(const httplib::Request& req, httplib::Response& res);
    void _health(const httplib::Request& req, httplib::Response& res);
    // True (and the 429 written) when the client's address is over its rate.
    bool _limited(const httplib::Request& req, httplib::Response& res);

    BoardStore& store_;
    RateLimiter& limiter_;
};

} // namespace board
