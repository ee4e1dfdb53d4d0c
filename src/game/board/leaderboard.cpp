// The board protocol: POST /name, POST /score?limit=5 and GET /top, JSON both ways, tried at the
// address that answered last and then at the other one; what carries the secret only at the
// address that gave it.
#include "game/board/leaderboard.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/device.hpp"
#include "engine/http_client.hpp"
#include "engine/log.hpp"
#include "engine/packed_bytes.hpp"
#include "engine/scene_tree.hpp"
#include "engine/translate.hpp"
#include "game/app_info.hpp"

#ifndef ZELMOR_BOARD_PRIMARY
#define ZELMOR_BOARD_PRIMARY "http://127.0.0.1:7779"
#endif
#ifndef ZELMOR_BOARD_FALLBACK
#define ZELMOR_BOARD_FALLBACK "http://localhost:7779"
#endif

namespace zelmor {

using nlohmann::json;

namespace {

// Every co_await here is on a named object, never a temporary: GCC 12 destroys the temporaries of
// a co_await twice when the coroutine is destroyed while suspended on it, as on quitting with a
// request out.
template <class T> eng::Task run(eng::Co<T> work) { co_await work; }

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The board key goes into a query string.
std::string query_escape(const std::string& s) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

// Why the client cannot use `url` as a board's base address, or "" when it can: plain HTTP (the
// client speaks no TLS), a host name or address, an optional port and path, nothing else (no
// user name or password, query or fragment, spaces or control characters).
std::string board_url_problem(const std::string& url) {
    constexpr std::string_view SCHEME = "http://";
    if (url.size() > 2048) return "troppo lungo";
    if (lower(url.substr(0, 8)) == "https://") return "solo http://, il gioco non parla https";
    if (lower(url.substr(0, SCHEME.size())) != SCHEME) return "deve cominciare con http://";
    const std::string rest = url.substr(SCHEME.size());
    const std::string authority = rest.substr(0, rest.find('/'));
    const std::string path = rest.substr(authority.size());
    for (unsigned char c : rest)
        if (c <= ' ' || c >= 0x7f) return "spazi o caratteri di controllo";
    if (authority.find('@') != std::string::npos) return "niente nome utente né password nell'indirizzo";
    if (path.find_first_of("?#") != std::string::npos) return "niente ? né # nell'indirizzo";
    // host[:port], the host a name, an IPv4 address or a bracketed IPv6 one.
    const size_t host_end = authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    const std::string host = authority.substr(0, host_end);
    const std::string after = host_end == std::string::npos || host_end == 0 ? "" : authority.substr(host_end);
    if (host.size() < (host.starts_with('[') ? 3 : 1)) return "manca il nome del server";
    const std::string_view name_chars =
        host.starts_with('[') ? std::string_view(host).substr(1, host.size() - 2) : host;
    for (char c : name_chars)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && !(host[0] == '[' && c == ':'))
            return "nome del server non valido";
    if (!after.empty()) {
        const std::string port = after.substr(1);
        if (after[0] != ':' || port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 || std::stoi(port) > 65535)
            return "porta non valida";
    }
    return "";
}

} // namespace

Leaderboard::Addresses Leaderboard::choose_addresses(const std::string& named) {
    auto strip = [](std::string url) {
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    };
    if (named.empty()) return {{strip(ZELMOR_BOARD_PRIMARY), strip(ZELMOR_BOARD_FALLBACK)}, ""};
    if (std::string why = board_url_problem(named); !why.empty()) return {{"", ""}, why};
    return {{strip(named), ""}, ""};
}

Leaderboard::Addresses Leaderboard::default_addresses() {
    return choose_addresses(app_info().env("BOARD_URL")); // ZELMOR_BOARD_URL
}

std::string Leaderboard::env_key(const std::vector<std::string>& args, bool development, const std::string& model) {
    const std::string test = std::string(GAME) + "-test";
    if (std::find(args.begin(), args.end(), "realboard") != args.end()) return GAME;
    if (development || !args.empty()) return test;
    const std::string m = lower(model);
    for (const char* word : {"sdk", "emulator", "simulator"})
        if (m.find(word) != std::string::npos) return test;
    return GAME;
}

std::string Leaderboard::env_key(const eng::Device& device) {
    return env_key(device.args(), device.is_development(), device.model_name());
}

std::string Leaderboard::name_slot(const eng::Device& device) { return env_key(device) == GAME ? "" : "Test"; }

Leaderboard::Leaderboard(eng::HttpClient& http) : eng::Node("leaderboard"), http_(http) {}

void Leaderboard::_start(eng::Task task) {
    eng::SceneTree* t = tree() ? tree() : eng::SceneTree::current();
    if (t) t->start(std::move(task));
}

void Leaderboard::claim(const std::string& name, bool quiet) { _start(run(claiming(name, quiet))); }
void Leaderboard::submit(std::int64_t score, std::string run_ticket, std::string recording) {
    _start(run(submitting(score, std::move(run_ticket), std::move(recording))));
}
void Leaderboard::ask_ticket() { _start(run(asking_ticket())); }

std::optional<Leaderboard::RunTicket> Leaderboard::take_ticket() {
    if (!ticket_fresh()) return std::nullopt;
    return std::exchange(ticket, std::nullopt);
}

eng::Co<bool> Leaderboard::asking_ticket() {
    // A name the board said is someone else's gets no ticket; a new name (or secret) asks again.
    if (!ranks_runs() || secret == _told_lost) co_return false;
    auto asking = _request("/run", "POST",
                           board_reply::encode({{"game", game_key}, {"name", player_name}, {"secret", secret}}), true);
    std::optional<json> reply = co_await asking;
    if (!reply) co_return false;
    if (board_reply::flag(*reply, "unnamed")) {
        // The board gives a lost name's tickets anyway (the score claims it again): this one is
        // held by someone else now. Taken back, it asks once more; else the player is told, once.
        auto taking = _taking_name_back();
        if (const Claim claimed = co_await taking; claimed != Claim::OK) {
            if (claimed == Claim::TAKEN) _told_lost = secret; // not for a board that did not answer
            co_return false;
        }
        auto again = _request(
            "/run", "POST", board_reply::encode({{"game", game_key}, {"name", player_name}, {"secret", secret}}), true);
        reply = co_await again;
        if (!reply) co_return false;
    }
    if (const auto unranked = reply->find("unranked"); unranked != reply->end() && *unranked == true) {
        server_unranked = true; // scores go plain from now on
        co_return false;
    }
    const auto id = reply->find("ticket");
    const auto seed = reply->find("seed");
    if (id == reply->end() || !id->is_string() || id->get_ref<const std::string&>().empty() || id->size() > 64 ||
        seed == reply->end() || !seed->is_number_unsigned())
        co_return false;
    ticket = RunTicket{id->get<std::string>(), seed->get<std::uint64_t>(), now()};
    co_return true;
}
void Leaderboard::fetch_top(int limit, bool force) { _start(run(fetching_top(limit, force))); }

eng::Co<std::optional<json>> Leaderboard::_request(std::string path, std::string method, std::string body,
                                                   bool carries_secret) {
    if (_busy) co_return std::nullopt;
    _busy = true;
    std::optional<json> kept;
    // The secret proves the name to the server that gave it, and to anyone else who receives it:
    // it is never handed on to the other address because its own did not answer.
    const int first = carries_secret ? _secret_host : _host;
    for (int attempt = 0; attempt < (carries_secret ? 1 : 2) && !kept; ++attempt) {
        const int at = (first + attempt) % 2;
        if (hosts[size_t(at)].empty()) continue;
        eng::HttpRequest request;
        request.method = method;
        request.url = hosts[size_t(at)] + path;
        request.headers = {"Content-Type: application/json"};
        request.body = body;
        request.timeout = TIMEOUT;
        request.for_recordings = board_reply::for_recordings; // a claim's reply holds the secret
        auto fetch = http_.fetch(std::move(request));         // named: see HttpClient::Fetch
        const eng::HttpReply reply = co_await fetch;
        if (!reply.ok()) continue;
        kept = board_reply::object(reply.body);
        if (kept) _host = at;
    }
    _busy = false;
    reached = kept.has_value();
    co_return kept;
}

eng::Co<Leaderboard::Claim> Leaderboard::claiming(std::string name, bool quiet) {
    const std::string wanted = clean(name);
    auto fail = [this, quiet](Claim why, const char* message) {
        last_error = eng::tr(message);
        if (!quiet) name_result.emit(false, last_error);
        return why;
    };
    if (!is_valid(wanted)) co_return fail(Claim::INVALID, "NOME NON VALIDO");
    json body = {{"name", wanted}, {"game", game_key}};
    if (is_tester(wanted)) body["test"] = 1;
    if (!secret.empty()) body["secret"] = secret;
    auto sending = _request("/name", "POST", board_reply::encode(body), !secret.empty());
    const std::optional<json> reply = co_await sending;
    if (!reply) co_return fail(Claim::UNREACHABLE, "SERVER NON RAGGIUNGIBILE");
    if (board_reply::flag(*reply, "taken")) co_return fail(Claim::TAKEN, "NOME GIÀ PRESO");
    if (board_reply::flag(*reply, "invalid")) co_return fail(Claim::INVALID, "NOME NON VALIDO");
    last_error.clear();
    _secret_host = _host; // the address that answered
    const std::string given = board_reply::name(*reply);
    player_name = given.empty() ? wanted : given;
    if (std::string renewed = board_reply::secret(*reply); !renewed.empty()) secret = std::move(renewed);
    if (!quiet) name_result.emit(true, player_name);
    co_return Claim::OK;
}

std::string Leaderboard::_score_body(std::int64_t score, const std::string& run_ticket,
                                     const std::string& recording) const {
    json body = {{"game", game_key}, {"name", player_name}, {"secret", secret}, {"score", score}};
    if (!run_ticket.empty()) {
        body["ticket"] = run_ticket;
        body["recording"] = eng::pack_bytes(recording);
    }
    return board_reply::encode(body);
}

eng::Co<Leaderboard::Claim> Leaderboard::_taking_name_back() {
    // The board lost the name (or never had it): take it again, quietly, without the old secret.
    const std::string kept_name = player_name, kept_secret = secret;
    secret.clear();
    auto reclaiming = claiming(kept_name, true);
    const Claim claimed = co_await reclaiming;
    if (!has_name() || player_name != kept_name) {
        player_name = kept_name;
        secret = kept_secret;
        if (claimed == Claim::TAKEN) name_result.emit(false, eng::tr("IL NOME NON È PIÙ TUO, SCEGLINE UN ALTRO"));
        co_return claimed == Claim::OK ? Claim::UNREACHABLE : claimed; // OK under another name: not ours
    }
    secret_renewed.emit();
    co_return Claim::OK;
}

eng::Co<bool> Leaderboard::submitting(std::int64_t score, std::string run_ticket, std::string recording) {
    if (!has_name() || score <= 0) co_return false;
    auto sending = _request("/score?limit=5", "POST", _score_body(score, run_ticket, recording), true);
    std::optional<json> reply = co_await sending;
    if (!reply) co_return false;
    if (board_reply::flag(*reply, "unnamed")) {
        auto taking = _taking_name_back();
        if (co_await taking != Claim::OK) co_return false;
        auto resending = _request("/score?limit=5", "POST", _score_body(score, run_ticket, recording), true);
        reply = co_await resending;
        if (!reply) co_return false;
    }
    // A ranked board that would not rank the run says why: a line for the developer, and the
    // screens go on as after any score the board did not take.
    if (const auto refused = reply->find("refused"); refused != reply->end() && refused->is_string()) {
        last_refusal = refused->get<std::string>().substr(0, 200);
        eng::log_line("BOARD corsa non classificata: %s", last_refusal.c_str());
        co_return false;
    }
    if (!board_reply::flag(*reply, "ok")) co_return false;
    last_refusal.clear();
    last_rank = board_reply::rank(*reply);
    rows = board_reply::rows(*reply, 5);
    score_result.emit(last_rank, rows);
    co_return true;
}

eng::Co<bool> Leaderboard::fetching_top(int limit, bool force) {
    const double t = now();
    if (_busy || (!force && t - _last_read < READ_EVERY)) {
        top_result.emit(rows);
        co_return false;
    }
    _last_read = t;
    limit = std::max(0, limit);
    auto reading = _request("/top?game=" + query_escape(game_key) + "&limit=" + std::to_string(limit), "GET", "");
    const std::optional<json> reply = co_await reading;
    if (!reply) {
        top_result.emit(rows);
        co_return false;
    }
    rows = board_reply::rows(*reply, size_t(limit));
    top_result.emit(rows);
    co_return true;
}

} // namespace zelmor
