// Requests checked, handed to the store, answered in the shapes the game's client reads.
#include "board_api.hpp"

#include <nlohmann/json.hpp>

#include "access_log.hpp"
#include "board_store.hpp"
#include "client_address.hpp"
#include "ranked_runs.hpp"
#include "rate_limiter.hpp"
#include "request_validation.hpp"

namespace board {

namespace {

using nlohmann::json;

// Serialises compactly (indent -1). The replace handler swaps bytes that are not valid UTF-8 for
// U+FFFD; by default dump would throw on them, and a name or error text could turn the answer into
// a 500.
void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) { reply(res, status, {{"error", why}}); }

// Keeps the store's order. Starting from json::array() makes an empty board come out as [] and not
// null.
json rows_json(const std::vector<Row>& rows) {
    json out = json::array();
    for (const auto& r : rows) out.push_back({{"name", r.name}, {"score", r.score}});
    return out;
}

// The view points into req.params, so it must not outlive the request. A missing key gives
// nullopt, while a key with no value gives an empty view; callers can tell the two apart.
std::optional<std::string_view> query_value(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return std::nullopt;
    auto it = req.params.find(key);
    return std::string_view(it->second);
}

const char* text_of_status(int status) {
    switch (status) {
    case 400: return "bad request";
    case 404: return "no such endpoint";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 413: return "the body is larger than this request takes (4096 bytes; a ranked score 1 MiB)";
    case 414: return "the address is too long";
    case 416: return "range not satisfiable";
    case 500: return "internal error";
    default: return status < 500 ? "bad request" : "server error";
    }
}

// Must list the same paths that mount registers: the error handler uses it to tell a wrong method
// from an unknown path.
bool our_path(const std::string& path) {
    return path == "/name" || path == "/score" || path == "/top" || path == "/health" || path == "/run";
}

} // namespace

// Writes at most one line a second, under the lock because requests run in parallel. With failures
// at 0, 0.2, 0.9 and 1.5 s, the first is logged, the next two are counted, and the last logs "2
// more failures since the last line, 1.5 s ago". Counted failures wait for the next failure to be
// reported; no timer flushes them.
void StoreTroubleLog::note(const std::string& why) {
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (said_ && now - last_ < std::chrono::seconds(1)) {
        ++unsaid_;
        return;
    }
    if (unsaid_ > 0)
        log_note("store: %s (%ld more failures since the last line, %.1f s ago)", why.c_str(), unsaid_,
                 std::chrono::duration<double>(now - last_).count());
    else log_note("store: %s", why.c_str());
    said_ = true;
    last_ = now;
    unsaid_ = 0;
}

// A store that fails is the server's trouble: 503, and a line for the operator (never the request).
template <class Fn> void BoardApi::_with_store(httplib::Response& res, Fn fn) {
    // Only StoreError is turned into a 503 here; any other exception goes on to the handler set in
    // mount and becomes a 500.
    try {
        fn();
    } catch (const StoreError& e) {
        trouble_.note(e.what());
        refuse(res, 503, "the board's store is unavailable");
    }
}

// The handlers capture this, so the BoardApi must outlive the server's serving.
void BoardApi::mount(httplib::Server& server) {
    server.Post("/name", [this](const auto& req, auto& res) { _claim(req, res); });
    server.Post("/score", [this](const auto& req, auto& res) { _score(req, res); });
    server.Get("/top", [this](const auto& req, auto& res) { _top(req, res); });
    server.Get("/health", [this](const auto& req, auto& res) { _health(req, res); });
    if (ranked_) ranked_->mount(server);
    else // a board that trusts scores gives no tickets: a game asking for one sends its scores plain
        server.Post("/run", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"unranked":true})", "application/json");
        });
    // The library's own refusals (unparsable requests, unknown paths, bodies over the limit) get
    // the same JSON shape as ours.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            // The library also calls this for error statuses our own handlers set. A body already
            // there is such an answer, and it is left as it is.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            // The library reports a known path with the wrong method as 404, so GET /score arrives
            // here as 404 and leaves as 405.
            if (res.status == 404 && our_path(req.path)) res.status = 405;
            refuse(res, res.status, text_of_status(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // The exception's text goes to the operator's log only; the client gets the plain 500 wording.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) { log_note("internal error: %s", e.what()); } catch (...) {
            log_note("internal error");
        }
        refuse(res, 500, text_of_status(500));
    });
}

// True means the refusal is already written and the caller must return at once. A wait of 0 lets
// the request through; a wait of 3 answers 429 with Retry-After: 3.
bool BoardApi::_limited(const httplib::Request& req, httplib::Response& res) {
    // One IPv6 client holds a whole /64: its bucket is the /64's, as its connections are.
    int wait = 0;
    try {
        wait = limiter_.take(client_of(req.remote_addr));
    } catch (const StoreError& e) {
        // Buckets kept in Redis: a Redis that fails them fails the request too.
        trouble_.note(e.what());
        refuse(res, 503, "the board's store is unavailable");
        return true;
    }
    if (wait == 0) return false;
    res.set_header("Retry-After", std::to_string(wait));
    refuse(res, 429, "too many requests; try again in " + std::to_string(wait) + " s");
    return true;
}

void BoardApi::_claim(const httplib::Request& req, httplib::Response& res) {
    if (_limited(req, res)) return;
    auto parsed = parse_claim(req.body);
    if (!parsed.request) return refuse(res, 400, parsed.error);
    const ClaimRequest& r = *parsed.request;
    // A well-formed request with an unusable name is a normal answer the game reads, hence 200;
    // 400 is kept for bodies that do not parse.
    if (!is_valid_name(r.name)) return reply(res, 200, {{"invalid", true}});
    _with_store(res, [&] {
        // Declared outside the claim because the claim holds a pointer to it; it has to live until
        // store_.claim returns.
        std::optional<SecretHash> presented;
        if (r.secret) presented = hash_secret(*r.secret);
        // Made before the outcome is known, since the store needs its hash to register a new
        // holder. The plain secret leaves the server only for NEW_HOLDER; otherwise it is dropped.
        std::string fresh = new_secret();
        NameClaim claim{.game = r.game,
                        .name = r.name,
                        .tester = r.tester,
                        .presented = presented ? &*presented : nullptr,
                        .fresh = hash_secret(fresh)};
        switch (store_.claim(claim)) {
        case ClaimOutcome::TAKEN: return reply(res, 200, {{"taken", true}});
        case ClaimOutcome::NEW_HOLDER: return reply(res, 200, {{"name", r.name}, {"secret", fresh}});
        case ClaimOutcome::SAME_HOLDER:
        // Dereferences r.secret, so the store may return these two outcomes only when a secret was
        // presented.
        case ClaimOutcome::RENAMED: return reply(res, 200, {{"name", r.name}, {"secret", *r.secret}});
        }
    });
}

void BoardApi::_score(const httplib::Request& req, httplib::Response& res) {
    if (_limited(req, res)) return;
    auto limit = parse_limit(query_value(req, "limit"));
    if (!limit) return refuse(res, 400, "limit must be a whole number");
    auto parsed = parse_score(req.body);
    if (!parsed.request) return refuse(res, 400, parsed.error);
    const ScoreRequest& r = *parsed.request;
    // A name that cannot be held is one the board does not know.
    if (!is_valid_name(r.name) || r.secret.empty()) return reply(res, 200, {{"unnamed", true}});
    // The ranked path writes the whole response itself and runs outside _with_store, so a
    // StoreError escaping it would end as a 500, not a 503.
    if (ranked_ && ranked_->ranks(r.game, r.name)) return ranked_->score(req, res, r, *limit);
    _with_store(res, [&] {
        ScoreOutcome out = store_.submit(
            {.game = r.game, .name = r.name, .secret = hash_secret(r.secret), .score = r.score, .limit = *limit});
        // The same answer as for a name that cannot be held, so the game has one case to handle.
        if (!out.accepted) return reply(res, 200, {{"unnamed", true}});
        reply(res, 200, {{"ok", true}, {"rank", out.rank}, {"best", out.best}, {"top", rows_json(out.top)}});
    });
}

void BoardApi::_top(const httplib::Request& req, httplib::Response& res) {
    auto game = query_value(req, "game");
    if (!game || !is_valid_game(*game)) return refuse(res, 400, "game must be 1 to 32 of a-z, 0-9 and -");
    auto limit = parse_limit(query_value(req, "limit"));
    if (!limit) return refuse(res, 400, "limit must be a whole number");
    _with_store(res, [&] { reply(res, 200, {{"top", rows_json(store_.top(*game, *limit))}}); });
}

// Skips _limited, so a check spends nothing of the caller's allowance. It catches StoreError
// itself because its 503 also carries ok and the store's kind, which refuse would leave out.
void BoardApi::_health(const httplib::Request&, httplib::Response& res) {
    try {
        store_.check();
        reply(res, 200, {{"ok", true}, {"store", store_.kind()}});
    } catch (const StoreError& e) {
        trouble_.note(e.what());
        reply(res, 503, {{"ok", false}, {"store", store_.kind()}, {"error", "the board's store is unavailable"}});
    }
}

} // namespace board
