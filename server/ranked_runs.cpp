/*
 * Gives out tickets for ranked runs and decides whether a submitted score counts. _run stores a
 * ticket with the name, a fresh seed and the issue time; score takes it back, compares it with the
 * request and the recording, and queues the recording for replay. The verdict comes back through a
 * callback to _verified, the one place here that writes a score to the store. Checks run from
 * cheap to costly, and those a player can recover from come before the ticket is taken. In each of
 * these steps a StoreError is logged and answered with 503.
 */
#include "ranked_runs.hpp"

#include <nlohmann/json.hpp>

#include "access_log.hpp"
#include "board_http_server.hpp"
#include "board_store.hpp"
#include "client_address.hpp"
#include "engine/packed_bytes.hpp"
#include "rate_limiter.hpp"
#include "recording_checks.hpp"
#include "run_tickets.hpp"
#include "verifier_pool.hpp"

namespace board {

namespace {

using nlohmann::json;

// By default dump throws on bytes that are not valid UTF-8. The replace handler writes a
// substitute character instead, so such text still gets an answer.
void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json rows_json(const std::vector<Row>& rows) {
    json out = json::array();
    for (const auto& r : rows) out.push_back({{"name", r.name}, {"score", r.score}});
    return out;
}

} // namespace

void RankedRuns::mount(httplib::Server& server) {
    server.Post("/run", [this](const auto& req, auto& res) { _run(req, res); });
}

// False for every game when trust_scores is set, and for names starting with ZZ whatever the game;
// _run gives those no ticket.
bool RankedRuns::ranks(std::string_view game, std::string_view name) const {
    return !options_.trust_scores && options_.ranked_games.count(std::string(game)) && !name.starts_with("ZZ");
}

void RankedRuns::_run(const httplib::Request& req, httplib::Response& res) {
    try {
        // take gives 0 when the request may go on, so this branch sees only real waits. The budget
        // is spent before the body is parsed, so malformed requests count against it too.
        if (int wait = limiter_.take(client_of(req.remote_addr))) {
            res.set_header("Retry-After", std::to_string(wait));
            return reply(res, 429, {{"error", "too many requests; try again in " + std::to_string(wait) + " s"}});
        }
    } catch (const StoreError& e) {
        log_note("store: %s", e.what());
        return reply(res, 503, {{"error", "the board's store is unavailable"}});
    }
    // With exceptions off, a parse error yields a discarded value, which is not an object and so
    // gets the 400 below.
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) return reply(res, 400, {{"error", "the body must be a JSON object"}});
    auto text = [&](const char* key) -> std::string {
        auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string game = text("game"), name = text("name"), secret = text("secret");
    if (!is_valid_game(game)) return reply(res, 400, {{"error", "game must be 1 to 32 of a-z, 0-9 and -"}});
    // An invalid name, or a secret that is missing or over 64 bytes, gets the same answer as a
    // name someone else holds.
    if (!is_valid_name(name) || secret.empty() || secret.size() > 64) return reply(res, 200, {{"unnamed", true}});
    if (!ranks(game, name)) return reply(res, 200, {{"unranked", true}});
    try {
        // The name's holder gets tickets for it, as only they may score under it. A name nobody
        // holds gets one too: the game asks before its run with the name it keeps, and claims it
        // again quietly when its score finds the board has lost it.
        const SecretHash presented = hash_secret(secret);
        const Holding holding = store_.holding(game, name, presented);
        if (holding == Holding::OTHER) return reply(res, 200, {{"unnamed", true}});
        // Only a holder's ticket carries their hash. issued_ms is the start from which score
        // measures both the ticket's age and the run's wall time.
        RunTicket t{.game = game,
                    .name = name,
                    .holder = holding == Holding::HOLDER ? presented : SecretHash{},
                    .seed = new_seed(),
                    .issued_ms = wall_clock_ms()};
        const std::string id = tickets_.issue(t);
        reply(res, 200, {{"ticket", id}, {"seed", t.seed}});
    } catch (const StoreError& e) {
        log_note("store: %s", e.what());
        reply(res, 503, {{"error", "the board's store is unavailable"}});
    }
}

// A refusal is a normal answer with status 200, so the client must look for the "refused" key
// rather than at the status.
void RankedRuns::_refuse(httplib::Response& res, const ScoreRequest& r, const std::string& why) {
    log_note("refused a score of %lld for %s on %s: %s", static_cast<long long>(r.score), r.name.c_str(),
             r.game.c_str(), why.c_str());
    reply(res, 200, {{"refused", why}});
}

void RankedRuns::score(const httplib::Request& req, httplib::Response& res, const ScoreRequest& r, int limit) {
    // The body is parsed again for the two fields that r does not carry. On a body that is not an
    // object find returns end(), so both stay empty and the score is refused below.
    const json body = json::parse(req.body, nullptr, false);
    auto text = [&](const char* key) -> std::string {
        auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string ticket_id = text("ticket"), packed = text("recording");
    try {
        // A name the secret does not hold is answered as on any board, before a ticket is used or a
        // verifier spent: the game then claims its name again and sends the same run once more.
        const SecretHash presented = hash_secret(r.secret);
        if (store_.holding(r.game, r.name, presented) != Holding::HOLDER) return reply(res, 200, {{"unnamed", true}});
        if (ticket_id.empty() || packed.empty()) return _refuse(res, r, "a score on this board comes with its run");
        // A full queue turns the run away before its ticket is used: the player may send it again.
        if (pool_.full()) {
            res.set_header("Retry-After", "5");
            return reply(res, 503, {{"error", "every verifier is busy; try again in 5 s"}});
        }
        // Taking the ticket uses it up, so even a run refused further down cannot present it
        // again.
        const std::optional<RunTicket> ticket = tickets_.take(r.game, ticket_id);
        const int64_t now = wall_clock_ms();
        // The limit is inclusive: a ticket issued at 1000 ms still counts at 1000 + TICKET_LIFE_MS
        // and is too old one millisecond later.
        if (!ticket || ticket->issued_ms + TICKET_LIFE_MS < now)
            return _refuse(res, r, "the ticket is not one this board gave, or it was used or is too old");
        // A ticket given while the name was free is not tied to a hash. The holding check above
        // has already shown that this secret holds the name now.
        if (ticket->name != r.name || !(ticket->for_free_name() || same_hash(ticket->holder, presented)))
            return _refuse(res, r, "the ticket was given to another player");
        // Packed data can grow when unpacked, so the limit on the request body is not enough and
        // the unpacker gets its own.
        const std::optional<std::string> recording = eng::unpack_bytes(packed, MAX_RECORDING_BYTES);
        if (!recording) return _refuse(res, r, "the recording is damaged: it does not unpack");
        // A ticket issued 90,000 ms ago gives 90.0 wall seconds. With its 2 s of slack
        // check_recording then accepts up to 92 s of game time and, for a lead of 30 s, no less
        // than 58 s.
        const std::string why = check_recording(*recording, ticket->seed, double(now - ticket->issued_ms) / 1000,
                                                double(options_.ticket_lead_seconds));
        if (!why.empty()) return _refuse(res, r, why);
        // The replay takes a while: the request waits for it without holding an HTTP worker.
        BoardHttpServer::answer_later(
            req, res, [this, r, presented, limit, run = std::move(*recording)](BoardHttpServer::Finish finish) mutable {
                // score may have returned by now, so r, presented and limit are copies. this is a
                // bare pointer: the object must outlive every pending replay. The outer lambda is
                // mutable so that run and finish can be moved on.
                pool_.verify_then(std::move(run), [this, r, presented, limit, finish = std::move(finish)](Verdict v) {
                    // The callback does not touch the handler's res; it fills a response of its
                    // own and hands it to finish.
                    httplib::Response out;
                    _verified(out, r, presented, limit, v);
                    finish(std::move(out));
                });
            });
    } catch (const StoreError& e) {
        log_note("store: %s", e.what());
        reply(res, 503, {{"error", "the board's store is unavailable"}});
    }
}

void RankedRuns::_verified(httplib::Response& res, const ScoreRequest& r, const SecretHash& presented, int limit,
                           const Verdict& v) {
    // This may run after score has returned, out of reach of its try block, so store failures are
    // caught here as well.
    try {
        switch (v.kind) {
        case Verdict::Kind::BUSY:
            res.set_header("Retry-After", "5");
            return reply(res, 503, {{"error", "every verifier is busy; try again in 5 s"}});
        // The verifier's own message goes to the log only, and the player gets a general reason. A
        // REFUSED verdict does pass its reason on.
        case Verdict::Kind::FAILED:
            log_note("verifier: %s", v.why.c_str());
            return _refuse(res, r, "the run could not be replayed");
        case Verdict::Kind::REFUSED: return _refuse(res, r, "the replay refused it: " + v.why);
        case Verdict::Kind::VERIFIED: break;
        }
        // The match must be exact: a replay of 1250 refuses a claim of 1200 as well as one of
        // 1300.
        if (v.score != r.score)
            return _refuse(res, r, "the replay scores " + std::to_string(v.score) + ", not " + std::to_string(r.score));
        ScoreOutcome out =
            store_.submit({.game = r.game, .name = r.name, .secret = presented, .score = r.score, .limit = limit});
        // The name may have changed hands during the replay, so the store's own check of the
        // secret at submit has the last word.
        if (!out.accepted) return reply(res, 200, {{"unnamed", true}});
        reply(res, 200, {{"ok", true}, {"rank", out.rank}, {"best", out.best}, {"top", rows_json(out.top)}});
    } catch (const StoreError& e) {
        log_note("store: %s", e.what());
        reply(res, 503, {{"error", "the board's store is unavailable"}});
    }
}

} // namespace board
