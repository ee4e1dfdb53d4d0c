// What the board server's replies are allowed to say. A reply is outside input: anything of the
// wrong shape (a rank that is text, a row that is no object, a name too long to be one) counts as
// the key being absent, and nothing here throws. Also the name rules, shared with the screens.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// One row of the board, best first.
struct BoardRow {
    std::string name; // empty when the server sent none usable
    std::int64_t score = 0;
    bool operator==(const BoardRow&) const = default;
};

namespace board_reply {

// The body as a JSON object, or nothing when it is not valid JSON or not an object.
std::optional<nlohmann::json> object(std::string_view body);
// True, a non-zero number or a non-empty text; anything else (or no such key) is not set.
bool flag(const nlohmann::json& reply, const char* key);
// A number as a whole number (fractions dropped); nothing when it is no number or out of range.
std::optional<std::int64_t> whole(const nlohmann::json& value);
// "rank" as a whole number, 0 when absent.
int rank(const nlohmann::json& reply);
// "name" when it is a valid name, else empty.
std::string name(const nlohmann::json& reply);
// "secret" when it is a plausible credential (printable ASCII, at most 128 characters), else empty.
std::string secret(const nlohmann::json& reply);
// "top" as rows, at most limit of them; empty when absent or not an array.
std::vector<BoardRow> rows(const nlohmann::json& reply, size_t limit);
// A request body: never throws, also for texts that are not UTF-8 (they are repaired).
std::string encode(const nlohmann::json& body);

// Recordings are made to be shared: a secret goes into them as this stand-in, which a replay
// takes for the secret (so it claims, submits and renews as the recorded run did) and which
// proves nothing to any board.
inline constexpr const char* SECRET_LEFT_OUT = "left-out-of-the-recording";
// A reply as a recording keeps it: read the same way, its secret the stand-in.
std::string for_recordings(const std::string& body);

} // namespace board_reply

// The name rules: upper-cased, only A-Z and 0-9, at most 8 characters; valid with 3 to 8.
std::string clean_name(std::string_view raw);
bool is_valid_name(std::string_view name);

} // namespace zelmor
