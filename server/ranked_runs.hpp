// Ranked runs on a public board: POST /run gives a ticket and the seed a run is played on, and a
// score on that board counts only with its ticket and its run's recording, once the recording has
// passed the cheap checks (well formed, the ticket's seed, no developer switch, real frame times,
// no more game time than wall time since the ticket) and a verifier's replay has scored exactly
// the submitted score. Anything else is answered {"refused": "why"}, ranks nothing and is logged.
#pragma once

#include <httplib.h>
#include <string>
#include <string_view>

#include "recording_checks.hpp"
#include "request_validation.hpp"
#include "secret.hpp"
#include "verify_options.hpp"

namespace board {

class BoardStore;
class RateLimiter;
class RunTickets;
class Verifiers;
struct Verdict;

// The body of a score that brings its run (the recording packed); the other requests keep MAX_BODY.
constexpr size_t MAX_RANKED_BODY = 1u << 20;

class RankedRuns {
public:
    RankedRuns(BoardStore& store, RunTickets& tickets, Verifiers& pool, RateLimiter& limiter,
               const VerifyOptions& options)
        : store_(store), tickets_(tickets), pool_(pool), limiter_(limiter), options_(options) {}
    void mount(httplib::Server& server);
    // Whether a score for this name on this board must bring its run (testers' never do).
    bool ranks(std::string_view game, std::string_view name) const;
    void score(const httplib::Request& req, httplib::Response& res, const ScoreRequest& r, int limit);

private:
    void _run(const httplib::Request& req, httplib::Response& res);
    void _refuse(httplib::Response& res, const ScoreRequest& r, const std::string& why);
    // The answer to a score once its run has been replayed.
    void _verified(httplib::Response& res, const ScoreRequest& r, const SecretHash& presented, int limit,
                   const Verdict& v);

    BoardStore& store_;
    RunTickets& tickets_;
    Verifiers& pool_;
    RateLimiter& limiter_;
    const VerifyOptions& options_;
};

} // namespace board
