// Request bodies are JSON objects with typed keys; anything else is refused with the reason.
#include "request_validation.hpp"

#include <nlohmann/json.hpp>

namespace board {

namespace {

using nlohmann::json;

// Turns request bodies and the raw limit parameter into typed values, or turns them down. Each
// body parser goes through object_body() and the key helpers in a fixed order and stops at the
// first problem, so p.error describes one fault. p.request is filled as the last step, after the
// checks have passed, so a failed parse does not hand out a half-built request.
const char* const GAME_ERROR = "\"game\" must be a string of 1 to 32 of a-z, 0-9 and -";

// The body as an object, or an error text.
std::optional<json> object_body(std::string_view body, std::string& error) {
    // The third argument turns exceptions off: bad input, an empty body included, comes back as a
    // discarded value.
    json j = json::parse(body, nullptr, false);
    if (j.is_discarded()) error = "the body is not JSON";
    else if (!j.is_object()) error = "the body must be a JSON object";
    else return j;
    return std::nullopt;
}

// The string under `key`, or an error naming the key.
std::optional<std::string> string_key(const json& j, const char* key, std::string& error) {
    auto it = j.find(key);
    if (it == j.end()) error = std::string("\"") + key + "\" is missing";
    else if (!it->is_string()) error = std::string("\"") + key + "\" must be a string";
    else return it->get<std::string>();
    return std::nullopt;
}

std::optional<std::string> game_key(const json& j, std::string& error) {
    auto game = string_key(j, "game", error);
    // When `game` is empty, string_key() has already set the error; only a string of the wrong
    // form gets GAME_ERROR.
    if (game && !is_valid_game(*game)) {
        error = GAME_ERROR;
        return std::nullopt;
    }
    return game;
}

} // namespace

bool is_valid_name(std::string_view name) {
    // parse_claim() and parse_score() only ask for a string under "name"; this form is tested
    // apart from them.
    if (name.size() < 3 || name.size() > 8) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool is_valid_game(std::string_view game) {
    if (game.empty() || game.size() > 32) return false;
    for (char c : game)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

Parsed<ClaimRequest> parse_claim(std::string_view body) {
    Parsed<ClaimRequest> p;
    auto j = object_body(body, p.error);
    if (!j) return p;
    ClaimRequest r;
    auto game = game_key(*j, p.error);
    if (!game) return p;
    auto name = string_key(*j, "name", p.error);
    if (!name) return p;
    r.game = std::move(*game);
    r.name = std::move(*name);
    // Optional: without the key, r.tester keeps its default. A null or 1.0 is neither a boolean
    // nor an integer and is refused.
    if (auto t = j->find("test"); t != j->end()) {
        // The game sends the number 1; a boolean means the same.
        if (t->is_boolean()) r.tester = t->get<bool>();
        else if (t->is_number_integer()) r.tester = t->get<int64_t>() != 0;
        else {
            p.error = "\"test\" must be 0, 1 or a boolean";
            return p;
        }
    }
    if (auto s = j->find("secret"); s != j->end()) {
        if (!s->is_string()) {
            p.error = "\"secret\" must be a string";
            return p;
        }
        // An empty secret counts as none given.
        if (!s->get_ref<const std::string&>().empty()) r.secret = s->get<std::string>();
    }
    p.request = std::move(r);
    return p;
}

Parsed<ScoreRequest> parse_score(std::string_view body) {
    Parsed<ScoreRequest> p;
    auto j = object_body(body, p.error);
    if (!j) return p;
    ScoreRequest r;
    auto game = game_key(*j, p.error);
    if (!game) return p;
    auto name = string_key(*j, "name", p.error);
    if (!name) return p;
    auto secret = string_key(*j, "secret", p.error);
    if (!secret) return p;
    auto s = j->find("score");
    // Whole numbers only: 1.5, 10.0, "10", true and 1e3 (a float to JSON) are all refused.
    bool whole = s != j->end() && s->is_number_integer();
    // Compared as unsigned, because 18446744073709551615 read as int64_t would turn into -1. Once
    // the range holds, the int64_t read further down cannot change the value.
    if (whole && s->is_number_unsigned()) whole = s->get<uint64_t>() <= static_cast<uint64_t>(MAX_SCORE);
    else if (whole) whole = s->get<int64_t>() >= 0 && s->get<int64_t>() <= MAX_SCORE;
    if (!whole) {
        p.error = s == j->end() ? "\"score\" is missing"
                                : "\"score\" must be a whole number from 0 to " + std::to_string(MAX_SCORE);
        return p;
    }
    r.game = std::move(*game);
    r.name = std::move(*name);
    r.secret = std::move(*secret);
    r.score = s->get<int64_t>();
    p.request = std::move(r);
    return p;
}

// No parameter gives the default, an unreadable one gives nullopt, and a number out of range is
// pulled to the nearest bound. "+7" is read as 7; "" and "+" are refused.
std::optional<int> parse_limit(const std::optional<std::string_view>& raw) {
    if (!raw) return DEFAULT_LIMIT;
    std::string_view v = *raw;
    bool negative = v.starts_with('-');
    if (negative || v.starts_with('+')) v.remove_prefix(1);
    if (v.empty() || v.size() > 64) return std::nullopt;
    int64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = std::min<int64_t>(n * 10 + (c - '0'), MAX_LIMIT + 1); // long digit strings clamp, never overflow
    }
    // Comes after the digit loop so that "-x" is still refused; "-5" gives MIN_LIMIT whatever its
    // digits.
    if (negative) return MIN_LIMIT;
    return static_cast<int>(std::clamp<int64_t>(n, MIN_LIMIT, MAX_LIMIT));
}

} // namespace board
