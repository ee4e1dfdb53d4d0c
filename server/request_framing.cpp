// The request head checked line by line as it arrives (a byte that cannot belong to a request ends
// it at once: a TLS hello, binary noise, bare line feeds), then the body's framing.
#include "request_framing.hpp"

#include <algorithm>
#include <optional>

namespace board {

namespace {

// Decides from the bytes buffered so far whether a request is finished, may still become one, or
// is refused. request_state() finds the end of the head, has check_head() test its lines and
// gather Fields, then measures the body by Content-Length or through chunked_end(). Nothing is
// kept between calls: a call scans again from the first byte, so the line checks are told whether
// a line is finished and let a prefix pass while it could still turn out good. In the head checks
// an empty optional means no objection yet, and a filled one is the refusal to return.
constexpr size_t MAX_METHOD = 32;
constexpr size_t MAX_CHUNK_LINE = 256;
constexpr std::string_view CRLF = "\r\n";

bool is_tchar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

// Control characters other than the horizontal tab.
bool is_ctl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

RequestScan refuse(int status, const char* reason) { return {RequestState::REFUSED, 0, status, reason}; }

const RequestScan MALFORMED = refuse(400, "the request is malformed");
const RequestScan BAD_LINE_END = refuse(400, "lines must end with CR LF");
const RequestScan TOO_LARGE = refuse(413, "the body is too large");

// A line of the head without its CR LF; `whole` when its CR LF has arrived. Empty while it may
// still be good.
std::optional<RequestScan> check_request_line(std::string_view line, bool whole) {
    size_t i = 0;
    while (i < line.size() && i <= MAX_METHOD && is_tchar(static_cast<unsigned char>(line[i]))) ++i;
    if (i > MAX_METHOD) return MALFORMED;
    if (i == line.size()) return whole ? std::optional(MALFORMED) : std::nullopt;
    if (i == 0 || line[i] != ' ') return MALFORMED;
    // Bytes from 0x80 up end the loop below whether char is signed (negative) or unsigned (above
    // 0x7f).
    size_t target = ++i;
    while (i < line.size() && line[i] > 0x20 && line[i] < 0x7f) ++i;
    // Tested before the end of the line is looked for, so an endless target is refused as soon as
    // its byte 8193 arrives.
    if (i - target > MAX_TARGET) return refuse(414, "the address is too long");
    if (i == line.size()) return whole ? std::optional(MALFORMED) : std::nullopt;
    if (i == target || line[i] != ' ') return MALFORMED;
    auto version = line.substr(i + 1);
    constexpr std::string_view FORM = "HTTP/1.1";
    if (version.size() > FORM.size()) return MALFORMED;
    for (size_t k = 0; k < version.size(); ++k) {
        bool digit = version[k] >= '0' && version[k] <= '9';
        // Positions 5 and 7 may hold any digit; the rest must match FORM. So "HTTP/2.0" passes
        // here and gets the 505 below, while "HTTX" is malformed at its fourth byte even if the
        // line is unfinished.
        if (k == 5 || k == 7 ? !digit : version[k] != FORM[k]) return MALFORMED;
    }
    if (!whole) return std::nullopt;
    if (version.size() != FORM.size()) return MALFORMED;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(505, "only HTTP/1.0 and HTTP/1.1 are spoken");
    return std::nullopt;
}

// A header (or trailer) line: a name, a colon, a value without control characters. No folding.
std::optional<RequestScan> check_field(std::string_view line, bool whole) {
    size_t i = 0;
    while (i < line.size() && is_tchar(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) return whole ? std::optional(MALFORMED) : std::nullopt;
    // A line that starts with a space or tab stops at i == 0, which is how folded headers are
    // refused. "Host : x" fails too, as a space stands where the colon must be.
    if (i == 0 || line[i] != ':') return MALFORMED;
    for (char c : line.substr(i + 1))
        if (is_ctl(static_cast<unsigned char>(c))) return MALFORMED;
    return std::nullopt;
}

// What the framing depends on, from the head's fields.
struct Fields {
    std::optional<size_t> length;
    int codings = 0;
    // Views into the caller's buffer, usable only while it stays unchanged.
    std::string_view coding, expect;
};

std::optional<RequestScan> note_field(std::string_view line, Fields& f) {
    auto colon = line.find(':');
    auto name = line.substr(0, colon);
    auto value = trim(line.substr(colon + 1));
    if (iequals(name, "content-length")) {
        // At most 18 digits keep the number below 10^18, which a 64-bit size_t holds, so the loop
        // below cannot wrap. The digit test refuses signs and lists such as "5, 5".
        if (value.empty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refuse(400, "Content-Length must be a whole number");
        size_t n = 0;
        for (char c : value) n = n * 10 + size_t(c - '0');
        // A repeat with the same value passes: 5 and 05 both read as 5.
        if (f.length && *f.length != n) return refuse(400, "the request has two different Content-Length");
        f.length = n;
    } else if (iequals(name, "transfer-encoding")) {
        // Counts header lines, not the codings in them: one line "gzip, chunked" gives 1 and is
        // turned down later because the value is not exactly "chunked".
        ++f.codings;
        f.coding = value;
    } else if (iequals(name, "expect")) {
        f.expect = value;
    }
    return std::nullopt;
}

// Checks the head so far: `head` ends after the CR LF of its last line when `whole`.
std::optional<RequestScan> check_head(std::string_view head, bool whole, Fields& f) {
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return BAD_LINE_END;
        // A CR as the last byte is let through, as its LF may come with the next read.
        if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] != '\n') return BAD_LINE_END;
    }
    for (size_t at = 0, line_no = 0; at < head.size(); ++line_no) {
        auto eol = head.find(CRLF, at);
        bool complete = eol != std::string_view::npos;
        auto line = head.substr(at, complete ? eol - at : std::string_view::npos);
        if (!complete && line.ends_with('\r')) line.remove_suffix(1);
        if (complete && line_no > 0 && line.empty()) break; // the blank line that ends the head
        auto bad = line_no == 0 ? check_request_line(line, complete) : check_field(line, complete);
        if (bad) return bad;
        if (!complete) break;
        if (line_no > 0 && whole)
            if (auto refused = note_field(line, f)) return refused;
        at = eol + 2;
    }
    return std::nullopt;
}

// A chunk's size line without its CR LF: hexadecimal digits, then optionally extensions.
bool chunk_line_ok(std::string_view line, bool whole) {
    size_t i = 0;
    while (i < line.size() && hex_value(line[i]) >= 0) ++i;
    if (i == 0) return !whole && line.empty();
    auto rest = line.substr(i);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty()) return true;
    if (rest.front() != ';') return false;
    return std::none_of(rest.begin(), rest.end(), [](char c) { return is_ctl(static_cast<unsigned char>(c)); });
}

// Where a chunked body that begins `body` ends (COMPLETE: its length), or why it cannot be one.
RequestScan chunked_end(std::string_view body, size_t limit) {
    // Chunk framing may cost as much again as the body, and a little more: beyond that it is abuse.
    const size_t raw_limit = 2 * limit + 4096;
    size_t at = 0, decoded = 0;
    for (;;) {
        auto eol = body.find(CRLF, at);
        auto line = body.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
        if (eol == std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > MAX_CHUNK_LINE || !chunk_line_ok(line, eol != std::string_view::npos))
            return refuse(400, "the chunked body is malformed");
        size_t size = 0, digits = 0;
        for (; digits < line.size() && hex_value(line[digits]) >= 0; ++digits) {
            // Eight digits reach 0xffffffff, so `size` cannot overflow a 64-bit size_t. Leading
            // zeros count as digits as well.
            if (digits >= 8) return TOO_LARGE;
            size = size * 16 + size_t(hex_value(line[digits]));
        }
        // Also runs on an unfinished line: further digits only make the number larger, so with a
        // limit of 4096 the partial line "2000" (8192) is refused at once.
        if (decoded + size > limit) return TOO_LARGE;
        if (eol == std::string_view::npos) return {};
        at = eol + 2;
        if (size == 0) break;
        // The chunk needs its data and the CR LF after it. For "5\r\nhello\r\n", at is 3 and 3 + 5
        // + 2 = 10 bytes must be there; then at becomes 10 and decoded 5.
        if (body.size() < at + size + 2) return body.size() > raw_limit ? TOO_LARGE : RequestScan{};
        if (body.substr(at + size, 2) != CRLF) return refuse(400, "the chunked body is malformed");
        at += size + 2;
        decoded += size;
        if (at > raw_limit) return TOO_LARGE;
    }
    for (;;) { // trailer fields, up to a blank line
        auto eol = body.find(CRLF, at);
        auto line = body.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
        if (eol == std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (line.find('\n') != std::string_view::npos) return BAD_LINE_END;
        // Must come before check_field(), which calls an empty finished line malformed. A body of
        // "0\r\n\r\n" arrives here with at = 3 and has length 5.
        if (eol == at) return {RequestState::COMPLETE, at + 2};
        if (auto bad = check_field(line, eol != std::string_view::npos)) return *bad;
        if (eol == std::string_view::npos) return body.size() > raw_limit ? TOO_LARGE : RequestScan{};
        at = eol + 2;
        if (at > raw_limit) return TOO_LARGE;
    }
}

} // namespace

// After INCOMPLETE or CONTINUE, call it again with the old bytes plus the new ones. Blank lines in
// front must be gone first, because an empty first line is malformed.
RequestScan request_state(std::string_view buffered, const BodyLimit& body_limit) {
    auto end = buffered.find("\r\n\r\n");
    bool whole = end != std::string_view::npos && end + 4 <= MAX_HEAD;
    Fields fields;
    // A whole head keeps the CR LF of its last line and drops the blank line. Otherwise one byte
    // past MAX_HEAD is enough to scan, and a malformed line in that part is reported ahead of the
    // 431.
    auto head = buffered.substr(0, whole ? end + 2 : std::min(buffered.size(), MAX_HEAD + 1));
    if (auto bad = check_head(head, whole, fields)) return *bad;
    if (!whole) return buffered.size() > MAX_HEAD ? refuse(431, "the request head is over 16 KiB") : RequestScan{};
    size_t head_size = end + 4;
    auto body = buffered.substr(head_size);
    size_t limit = body_limit(request_line(buffered).second);
    bool expects = !fields.expect.empty();
    if (expects && !iequals(fields.expect, "100-continue"))
        return refuse(417, "only \"Expect: 100-continue\" is understood");
    if (fields.codings > 0) {
        // With two statements of the length, servers could disagree on where the next request
        // starts, so the pair is refused rather than one preferred.
        if (fields.length) return refuse(400, "Content-Length and Transfer-Encoding together");
        if (fields.codings > 1 || !iequals(fields.coding, "chunked"))
            return refuse(501, "only the chunked transfer coding is understood");
        auto scan = chunked_end(body, limit);
        if (scan.state == RequestState::COMPLETE) scan.length += head_size;
        else if (scan.state == RequestState::INCOMPLETE && expects && body.empty()) scan.state = RequestState::CONTINUE;
        return scan;
    }
    size_t n = fields.length.value_or(0); // a request without a length has no body
    // Judged by the announced length, before the body arrives and before the client is told to
    // continue.
    if (n > limit) return TOO_LARGE;
    if (body.size() >= n) return {RequestState::COMPLETE, head_size + n};
    // Once a body byte is here the client is no longer waiting, so the state falls back to
    // INCOMPLETE.
    return {expects && body.empty() ? RequestState::CONTINUE : RequestState::INCOMPLETE};
}

std::pair<std::string_view, std::string_view> request_line(std::string_view buffered) {
    auto line = buffered.substr(0, std::min(buffered.find("\r\n"), size_t(4096)));
    auto sp = line.find(' ');
    if (sp == std::string_view::npos) return {};
    auto target = line.substr(sp + 1);
    // find() gives npos, the largest size_t, for a mark that is not there, so the minimum picks
    // whichever exists, and with neither the target is kept to its end. "GET /top?game=a HTTP/1.1"
    // gives "GET" and "/top".
    target = target.substr(0, std::min(target.find(' '), target.find('?')));
    return {line.substr(0, sp), target};
}

// Counts whole pairs only: a lone CR at the end is left out until its LF arrives.
size_t leading_blank_lines(std::string_view buffered) {
    size_t n = 0;
    while (buffered.substr(n).starts_with("\r\n")) n += 2;
    return n;
}

} // namespace board
