// What a client may send: names, board keys, scores and limits, checked before anything reaches a store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

constexpr int64_t MAX_SCORE = 1'000'000'000'000;
constexpr int MIN_LIMIT = 1, MAX_LIMIT = 100, DEFAULT_LIMIT = 20;
constexpr size_t MAX_BODY = 4096;

// 3 to 8 of A-Z and 0-9.
bool is_valid_name(std::string_view name);
// 1 to 32 of a-z, 0-9 and "-".
bool is_valid_game(std::string_view game);

struct ClaimRequest {
    std::string game, name; // the name is not checked here: a bad one answers "invalid", not an error
    bool tester = false;
    std::optional<std::string> secret; // absent or empty: the client holds none
};

struct ScoreRequest {
    std::string game, name, secret;
    int64_t score = 0;
};

// Either the request or, in `error`, why it is refused (the text of {"error": ...}).
template <class T> struct Parsed {
    std::optional<T> request;
    std::string error;
};

Parsed<ClaimRequest> parse_claim(std::string_view body);
Parsed<ScoreRequest> parse_score(std::string_view body);
// The "limit" query value: absent gives DEFAULT_LIMIT, a whole number is clamped to 1..100,
// anything else is an error (nullopt).
std::optional<int> parse_limit(const std::optional<std::string_view>& raw);

} // namespace board
