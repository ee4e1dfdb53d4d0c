#include "game/board/board_reply.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace zelmor {

using nlohmann::json;

std::string clean_name(std::string_view raw) {
    std::string out;
    for (char ch : raw) {
        if (out.size() == 8) break;
        char c = ch;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out.push_back(c);
    }
    return out;
}

bool is_valid_name(std::string_view name) { return name.size() >= 3 && name.size() <= 8 && clean_name(name) == name; }

namespace board_reply {

namespace {

// Copying, printing and freeing a parsed value recurse once per level: a reply nested deeper than
// any the server sends is refused before it is parsed, so no reply can exhaust the stack.
constexpr int MAX_DEPTH = 32;

bool shallow(std::string_view body) {
    int depth = 0;
    bool in_text = false, escaped = false;
    for (char c : body) {
        if (in_text) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_text = false;
        } else if (c == '"') {
            in_text = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

std::optional<json> object(std::string_view body) {
    if (!shallow(body)) return std::nullopt;
    json parsed = json::parse(body.begin(), body.end(), nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

namespace {

const json* member(const json& reply, const char* key) {
    if (!reply.is_object()) return nullptr;
    auto it = reply.find(key);
    return it == reply.end() ? nullptr : &*it;
}

} // namespace

bool flag(const json& reply, const char* key) {
    const json* v = member(reply, key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>() != 0;
    if (v->is_number_float()) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return false;
}

std::optional<std::int64_t> whole(const json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or past it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

int rank(const json& reply) {
    const json* v = member(reply, "rank");
    if (!v) return 0;
    const auto n = whole(*v);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return 0;
    return int(*n);
}

std::string name(const json& reply) {
    const json* v = member(reply, "name");
    if (!v || !v->is_string()) return {};
    const std::string& s = v->get_ref<const std::string&>();
    return is_valid_name(s) ? s : std::string();
}

std::string secret(const json& reply) {
    const json* v = member(reply, "secret");
    if (!v || !v->is_string()) return {};
    const std::string& s = v->get_ref<const std::string&>();
    if (s.empty() || s.size() > 128) return {};
    for (char c : s)
        if (c < 0x21 || c > 0x7e) return {};
    return s;
}

std::vector<BoardRow> rows(const json& reply, size_t limit) {
    std::vector<BoardRow> out;
    const json* top = member(reply, "top");
    if (!top || !top->is_array()) return out;
    for (const json& r : *top) {
        if (out.size() >= limit) break;
        BoardRow row;
        // A row that is no object has neither key: an empty name and no points, in its place.
        if (const json* n = member(r, "name"); n && n->is_string()) {
            const std::string& s = n->get_ref<const std::string&>();
            if (s.size() <= 8 && clean_name(s) == s) row.name = s;
        }
        if (const json* s = member(r, "score")) row.score = whole(*s).value_or(0);
        out.push_back(std::move(row));
    }
    return out;
}

std::string encode(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string for_recordings(const std::string& body) {
    std::optional<json> reply = object(body);
    if (!reply) return {}; // read as no reply at all, as the body itself is
    if (reply->contains("secret")) {
        // One the client would not take is left out: it reads as no secret either way.
        if (secret(*reply).empty()) reply->erase("secret");
        else (*reply)["secret"] = SECRET_LEFT_OUT;
    }
    return encode(*reply);
}

} // namespace board_reply
} // namespace zelmor
