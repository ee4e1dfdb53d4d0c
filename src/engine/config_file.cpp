/*
 * Keeps typed settings by section and key, in the order they were first set, and turns them into
 * text and back. Sections and entries live in ordered lists, each with an index from name to
 * position that must be brought up to date whenever an erase moves positions. Parsing builds a
 * separate result, checks each line, and replaces the contents only at the end; writing quotes
 * strings so that the parser restores the same bytes. Loading parses leniently and logs what it
 * left out, and saving refuses text too large to be loaded again.
 */
#include "engine/config_file.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

#include "engine/log.hpp"

namespace eng {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Bytes after the first in a UTF-8 sequence have the form 10xxxxxx.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence starting at `i` (no overlongs, no surrogates, nothing
// above U+10FFFF), or 0.
size_t utf8_length(std::string_view s, size_t i) {
    // Plain char may be signed, so bytes are compared as unsigned; otherwise 0xC2 could be
    // negative and miss every range below.
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    const size_t left = s.size() - i;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && is_continuation(at(i + 1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !is_continuation(at(i + 1)) || !is_continuation(at(i + 2))) return 0;
        // After 0xE0 a second byte below 0xA0 would spell a code point under U+0800, which fits in
        // two bytes.
        if (c == 0xE0 && at(i + 1) < 0xA0) return 0;
        // After 0xED a second byte above 0x9F would spell a surrogate, U+D800 to U+DFFF.
        if (c == 0xED && at(i + 1) > 0x9F) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !is_continuation(at(i + 1)) || !is_continuation(at(i + 2)) || !is_continuation(at(i + 3)))
            return 0;
        // The same two limits for four bytes: below 0x90 after 0xF0 is overlong, and above 0x8F
        // after 0xF4 lies past U+10FFFF.
        if (c == 0xF0 && at(i + 1) < 0x90) return 0;
        if (c == 0xF4 && at(i + 1) > 0x8F) return 0;
        return 4;
    }
    return 0;
}

// Stops at three bytes, which is enough for the four hex digits its caller reads (at most U+FFFF).
// U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `count` hex digits at s[i...], or -1.
long hex_value(std::string_view s, size_t i, size_t count) {
    // The subtraction is unsigned, so i must not lie past the end. Callers pass the position after
    // a character they have just read, which is at most s.size().
    if (s.size() - i < count) return -1;
    long v = 0;
    for (size_t k = 0; k < count; ++k) {
        const int d = hex_digit(s[i + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The whole of `s` must be one quoted text.
bool parse_quoted(std::string_view s, std::string& out) {
    // Text is appended to out as it is read, so after a failure out may hold a part of it;
    // parse_value passes a local string for that reason.
    if (s.size() < 2 || s.front() != '"') return false;
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        // An unescaped quote has to be the last character: "a"b is refused rather than cut short.
        if (c == '"') return i + 1 == s.size();
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash; a text that ends in a backslash has none
        // and is refused.
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            const long v = hex_value(s, i + 1, 2);
            if (v < 0) return false;
            // Adds one raw byte, not a code point, which is how bytes that are not valid UTF-8
            // come back from config_quote.
            out += static_cast<char>(static_cast<unsigned char>(v));
            // Skips the digits only; the loop's own ++i then moves past the last of them.
            i += 2;
            break;
        }
        case 'u': {
            const long v = hex_value(s, i + 1, 4);
            // Surrogates are refused even in pairs, so a character above U+FFFF has to stand in
            // the text as its own UTF-8 bytes.
            if (v < 0 || (v >= 0xD800 && v <= 0xDFFF)) return false;
            append_utf8(out, static_cast<unsigned>(v));
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return false; // no closing quote
}

// The first character or the exact word picks the type, and out is assigned only on success. A
// bare word other than true or false is refused, so strings need their quotes.
bool parse_value(std::string_view s, ConfigValue& out) {
    if (s.empty()) return false;
    if (s.front() == '"') {
        std::string text;
        if (!parse_quoted(s, text)) return false;
        out = std::move(text);
        return true;
    }
    if (s == "true" || s == "false") {
        out = s == "true";
        return true;
    }
    if (s.front() != '-' && (s.front() < '0' || s.front() > '9')) return false;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text and fit 64 bits: 12px stops early at p, and a value
    // out of range sets ec.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

void append_value(std::string& out, const ConfigValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) out += std::to_string(*i);
    else if (const auto* b = std::get_if<bool>(&value)) out += *b ? "true" : "false";
    else out += config_quote(std::get<std::string>(value));
}

} // namespace

// Makes the quoted form that parse_quoted reads back to the same bytes. Line breaks and other
// control characters are escaped, so a value stays on one line and does not trip the parser's
// control character check.
std::string config_quote(std::string_view text) {
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Well-formed sequences are copied whole and stay readable. Otherwise only this one
            // byte is escaped below, and the next byte is tried afresh as a possible start.
            if (const size_t n = utf8_length(text, i)) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                out += "\\x";
                // High four bits first, then the low four: byte 0x1B is written as \x1b.
                out += HEX[c >> 4];
                out += HEX[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

// The allowed characters leave out brackets, '=', blanks, ';' and '#', so a name can be written
// without quotes and its line cannot be taken for a header, a comment or a different split.
bool ConfigFile::is_valid_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

const ConfigFile::Section* ConfigFile::_find(std::string_view section) const {
    const auto it = index_.find(std::string(section));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

// Finds the section or adds an empty one at the end. The reference is good only until sections_
// next grows or shrinks.
ConfigFile::Section& ConfigFile::_section(std::string_view section) {
    // The size before the push is the position the new section will take; for a name already
    // present try_emplace leaves the old position alone.
    const auto [it, added] = index_.try_emplace(std::string(section), sections_.size());
    if (added) sections_.push_back(Section{std::string(section), {}, {}});
    return sections_[it->second];
}

// Needed after a section is erased, since those behind it move down by one.
void ConfigFile::_reindex() {
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i) index_[sections_[i].name] = i;
}

bool ConfigFile::has_section(std::string_view section) const { return _find(section) != nullptr; }

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    return get_value(section, key) != nullptr;
}

// Returns a pointer into the stored entry, or nullptr when the section or key is missing. Don't
// keep it across a change to the file's contents.
const ConfigValue* ConfigFile::get_value(std::string_view section, std::string_view key) const {
    const Section* s = _find(section);
    if (!s) return nullptr;
    const auto it = s->index.find(std::string(key));
    return it == s->index.end() ? nullptr : &s->entries[it->second].value;
}

// Types are not converted: a key holding the string "5" gives the fallback here, just as a missing
// key does. The other typed getters work alike.
std::int64_t ConfigFile::get_int(std::string_view section, std::string_view key, std::int64_t fallback) const {
    const ConfigValue* v = get_value(section, key);
    const auto* i = v ? std::get_if<std::int64_t>(v) : nullptr;
    return i ? *i : fallback;
}

bool ConfigFile::get_bool(std::string_view section, std::string_view key, bool fallback) const {
    const ConfigValue* v = get_value(section, key);
    const auto* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : fallback;
}

std::string ConfigFile::get_string(std::string_view section, std::string_view key, std::string_view fallback) const {
    const ConfigValue* v = get_value(section, key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(fallback);
}

// Both names are checked before the section is looked up, so a refused call does not leave an
// empty section behind. A key already present keeps its place in the order and takes the new
// value, even one of another type.
bool ConfigFile::set_value(std::string_view section, std::string_view key, ConfigValue value) {
    if (!is_valid_name(section) || !is_valid_name(key)) return false;
    Section& s = _section(section);
    const auto [it, added] = s.index.try_emplace(std::string(key), s.entries.size());
    if (added) s.entries.push_back(Entry{std::string(key), std::move(value)});
    else s.entries[it->second].value = std::move(value);
    return true;
}

bool ConfigFile::set_int(std::string_view section, std::string_view key, std::int64_t value) {
    return set_value(section, key, ConfigValue(value));
}

bool ConfigFile::set_bool(std::string_view section, std::string_view key, bool value) {
    return set_value(section, key, ConfigValue(value));
}

bool ConfigFile::set_string(std::string_view section, std::string_view key, std::string_view value) {
    return set_value(section, key, ConfigValue(std::string(value)));
}

bool ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    const auto sit = index_.find(std::string(section));
    if (sit == index_.end()) return false;
    Section& s = sections_[sit->second];
    const auto kit = s.index.find(std::string(key));
    if (kit == s.index.end()) return false;
    s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(kit->second));
    // The last entry takes its section with it. s refers to an erased element after this call, so
    // nothing may use it from here on.
    if (s.entries.empty()) return erase_section(section);
    // Later entries have moved down: with a, b, c at 0, 1, 2, erasing b puts c at 1, so the
    // positions are built again.
    s.index.clear();
    for (size_t i = 0; i < s.entries.size(); ++i) s.index[s.entries[i].key] = i;
    return true;
}

bool ConfigFile::erase_section(std::string_view section) {
    const auto it = index_.find(std::string(section));
    if (it == index_.end()) return false;
    // The position is read from the index before _reindex empties it.
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    _reindex();
    return true;
}

void ConfigFile::clear() {
    sections_.clear();
    index_.clear();
    dropped_.clear();
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (const Section& s : sections_) out.push_back(s.name);
    return out;
}

std::vector<std::string> ConfigFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = _find(section))
        for (const Entry& e : s->entries) out.push_back(e.key);
    return out;
}

// Writes sections and entries in stored order with a blank line between sections, in the form
// _parse accepts. A section without entries is written as its header alone.
std::string ConfigFile::to_text() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) out += '\n';
        out += '[';
        out += sections_[i].name;
        out += "]\n";
        for (const Entry& e : sections_[i].entries) {
            out += e.key;
            out += '=';
            append_value(out, e.value);
            out += '\n';
        }
    }
    return out;
}

bool ConfigFile::parse(std::string_view text, int* error_line) { return _parse(text, false, error_line); }

bool ConfigFile::parse_keeping_what_reads(std::string_view text) { return _parse(text, true, nullptr); }

// The old contents go first, so a failed parse leaves no settings. A strict parse stops at the
// first bad line and reports its number; a lenient one collects the numbers in dropped_ and goes
// on.
bool ConfigFile::_parse(std::string_view text, bool keep_what_reads, int* error_line) {
    clear();
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    ConfigFile result;
    std::string current; // empty until the first section header (and after one that does not read)
    int line_number = 0;
    size_t pos = 0;
    // A line that does not read: the end of a strict parse, one line left out otherwise.
    auto bad_line = [&] {
        if (keep_what_reads) {
            result.dropped_.push_back(line_number);
            return true;
        }
        if (error_line) *error_line = line_number;
        return false;
    };
    // With <= a last line without a newline is read like the others, and an empty text gives one
    // empty line. pos ends at size + 1, which stops the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        // Takes off the carriage return of a CRLF ending before the control check, which would
        // otherwise refuse the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // This runs before comments are skipped, so a comment holding a control character counts
        // as a bad line too. Tabs are allowed.
        const bool control = std::any_of(line.begin(), line.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\t') || u == 0x7F;
        });
        line = trim(line);
        if (control) {
            // Its entries cannot be told from the damage: a header that does not read leaves the
            // lines after it without a section.
            if (!line.empty() && line.front() == '[') current.clear();
            if (!bad_line()) return false;
            continue;
        }
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A lone "[" fails the first test, so size() - 2 is not reached with a size of 1. "[]"
            // gives an empty name, which is not valid.
            if (line.back() != ']' || !is_valid_name(line.substr(1, line.size() - 2))) {
                current.clear();
                if (!bad_line()) return false;
                continue;
            }
            current = line.substr(1, line.size() - 2);
            // Registers the section even if no entries follow. A header that appears again
            // continues the earlier section.
            result._section(current);
            continue;
        }
        const size_t eq = line.find('=');
        // An entry with no section in force is a bad line, which covers those before the first
        // header and those after a damaged one.
        if (eq == std::string_view::npos || current.empty()) {
            if (!bad_line()) return false;
            continue;
        }
        // The split is at the first '='; later ones belong to the value, as in a="x=y".
        const std::string_view key = trim(line.substr(0, eq));
        ConfigValue value;
        if (!is_valid_name(key) || !parse_value(trim(line.substr(eq + 1)), value)) {
            if (!bad_line()) return false;
            continue;
        }
        // Both names have been checked by now, so this does not fail. When a key is repeated the
        // last value wins, at the place of the first.
        result.set_value(current, key, std::move(value));
    }
    // Fails only when lines were dropped and no section was read. An empty text or one of comments
    // alone succeeds with no settings, and a single good header is enough to keep the rest.
    if (!result.dropped_.empty() && result.sections_.empty()) {
        dropped_ = std::move(result.dropped_);
        return false;
    }
    *this = std::move(result);
    return true;
}

ConfigFile::LoadResult ConfigFile::load(const std::string& path) {
    // Whatever the result, settings from an earlier load do not remain.
    clear();
    std::string text;
    switch (read_whole_file(path, text, MAX_FILE_BYTES)) {
    case ReadStatus::ABSENT: return LoadResult::ABSENT;
    case ReadStatus::TOO_LARGE:
        log_warning("settings: %s is larger than %zu bytes, taken as unreadable", path.c_str(), MAX_FILE_BYTES);
        return LoadResult::UNREADABLE;
    case ReadStatus::FAILED: log_warning("settings: cannot read %s", path.c_str()); return LoadResult::UNREADABLE;
    case ReadStatus::OK: break;
    }
    const bool read = parse_keeping_what_reads(text);
    if (!dropped_.empty()) {
        // Every read of the file would say the same until the next write mends it: said once.
        static size_t said_for = 0;
        // The text is hashed along with the path, so a changed file, or another one with the same
        // text, is reported anew.
        const size_t said = std::hash<std::string>()(path + '\n' + text);
        if (said != said_for) {
            said_for = said;
            constexpr size_t SHOWN = 8;
            std::string lines;
            for (size_t i = 0; i < dropped_.size() && i < SHOWN; ++i)
                lines += (i ? ", " : "") + std::to_string(dropped_[i]);
            // With ten lines dropped, the first eight numbers are listed, followed by "and 2
            // more".
            if (dropped_.size() > SHOWN) lines += " and " + std::to_string(dropped_.size() - SHOWN) + " more";
            const char* word = dropped_.size() == 1 ? "line" : "lines";
            if (read)
                log_warning("settings: %s: %s %s left out, not readable; the rest is kept", path.c_str(), word,
                            lines.c_str());
            else log_warning("settings: %s does not parse (%s %s), taken as absent", path.c_str(), word, lines.c_str());
        }
    }
    return read ? LoadResult::OK : LoadResult::UNPARSEABLE;
}

// Checked before writing because load() takes a file over this size as unreadable, which would
// lose every setting in it.
bool ConfigFile::fits_file(std::string_view text, const std::string& path) {
    if (text.size() <= MAX_FILE_BYTES) return true;
    log_warning("settings: %s would grow to %zu bytes, past the %zu that are read back; not written", path.c_str(),
                text.size(), MAX_FILE_BYTES);
    return false;
}

bool ConfigFile::save(const std::string& path, const AtomicWriteOptions& options) const {
    const std::string text = to_text();
    // When the text is too large the write is not attempted, so this call leaves a file already at
    // path as it was.
    return fits_file(text, path) && write_file_atomic(path, text, options);
}

// Order counts: the same settings in another order compare unequal. The dropped line numbers are
// not compared.
bool ConfigFile::operator==(const ConfigFile& other) const {
    if (sections_.size() != other.sections_.size()) return false;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& a = sections_[i];
        const Section& b = other.sections_[i];
        if (a.name != b.name || a.entries.size() != b.entries.size()) return false;
        for (size_t k = 0; k < a.entries.size(); ++k)
            if (a.entries[k].key != b.entries[k].key || a.entries[k].value != b.entries[k].value) return false;
    }
    return true;
}

} // namespace eng
