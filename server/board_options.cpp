// Parsing of zelmor-board's command line; every bad value is one line naming the option.
#include "board_options.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/paths.hpp"
#include "request_validation.hpp"

namespace board {

namespace {

// Strict parse: from_chars skips no spaces and takes no '+', and the end check refuses trailing
// text, so "80x" fails. Empty text and a number too large for int come back as an error code,
// hence nullopt as well. Both bounds are inclusive.
std::optional<int> whole_number(std::string_view text, int lo, int hi) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
    return value;
}

// The colon is here for IPv6 hosts, which parse_redis_url has already taken out of their brackets.
bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':';
}

// Returns -1 for a character that is no hex digit; percent_decoded relies on that being below
// every real digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes each %XX into one byte: "%2F" gives 2 * 16 + 15 = 47, a '/'. A '%' without two hex
// digits after it fails the whole text rather than passing through. A '+' stays a '+'.
std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text before either is read. A bad first digit leaves lo
        // at -1 too, so testing lo alone covers both.
        int hi = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1, lo = hi >= 0 ? hex_digit(text[i + 2]) : -1;
        if (lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

constexpr std::string_view REDIS_SCHEME = "redis://";

// Where the user and password end: the last '@', since a password may hold any other character.
size_t userinfo_end(std::string_view rest) { return rest.rfind('@'); }

} // namespace

std::optional<RedisAddress> parse_redis_url(std::string_view url) {
    if (!url.starts_with(REDIS_SCHEME)) return std::nullopt;
    url.remove_prefix(REDIS_SCHEME.size());
    RedisAddress a;
    // The user info has to go before the searches for '/' and ':' below, since a password may
    // contain either.
    if (auto at = userinfo_end(url); at != std::string_view::npos) {
        std::string_view info = url.substr(0, at);
        // The first colon divides user from password, so later colons belong to the password. The
        // split comes before decoding, which lets a user name carry a colon as %3A.
        auto colon = info.find(':');
        // "user@host" alone names no password to give: the password then comes from elsewhere.
        auto user = percent_decoded(info.substr(0, colon));
        auto password = percent_decoded(colon == std::string_view::npos ? "" : info.substr(colon + 1));
        if (!user || !password) return std::nullopt;
        a.user = *user;
        a.password = *password;
        url.remove_prefix(at + 1);
    }
    if (auto slash = url.find('/'); slash != std::string_view::npos) {
        auto db = whole_number(url.substr(slash + 1), 0, 1'000'000);
        if (!db) return std::nullopt;
        a.db = *db;
        url = url.substr(0, slash);
    }
    std::string_view host = url, port;
    // An IPv6 address is full of colons, so the brackets show where it ends. For "[::1]:6379" the
    // closing bracket is at 4, the host is the 3 characters from 1, and what follows must be empty
    // or start with a colon.
    if (url.starts_with('[')) { // [::1]:6379
        auto close = url.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = url.substr(1, close - 1);
        auto rest = url.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
        if (!rest.empty()) port = rest.substr(1);
    } else if (auto colon = url.rfind(':'); colon != std::string_view::npos) {
        host = url.substr(0, colon);
        port = url.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (char c : host)
        if (!host_char(c)) return std::nullopt;
    // With no port given, a.port keeps its default of 6379.
    if (!port.empty()) {
        auto p = whole_number(port, 1, 65535);
        if (!p) return std::nullopt;
        a.port = *p;
    }
    a.host = std::string(host);
    return a;
}

// Works on the raw text without validating it, because parse_board_options also quotes URLs that
// parse_redis_url refused. It splits at the same last '@' and first ':' as the parser.
std::string masked_redis_url(std::string_view url) {
    std::string_view rest = url;
    if (rest.starts_with(REDIS_SCHEME)) rest.remove_prefix(REDIS_SCHEME.size());
    else if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    auto at = userinfo_end(rest);
    if (at == std::string_view::npos) return std::string(url);
    auto colon = rest.substr(0, at).find(':');
    if (colon == std::string_view::npos) return std::string(url);
    size_t start = size_t(rest.data() - url.data()) + colon + 1;
    return std::string(url.substr(0, start)) + "***" + std::string(rest.substr(at));
}

// Dereferences o.redis unchecked, so the caller must test it first, as open_store does. The
// sources are tried in order, and naming a password file rules out the environment variable even
// when the file's first line is empty.
RedisAddress redis_address_with_password(const BoardOptions& o) {
    RedisAddress a = *o.redis;
    if (!a.password.empty()) return a;
    if (!o.redis_password_file.empty()) {
        std::ifstream in(o.redis_password_file);
        std::string line;
        // An empty file makes getline fail with end-of-file set; that counts as an empty password,
        // not as a read error.
        if (!in || (!std::getline(in, line) && !in.eof()))
            throw std::runtime_error("cannot read the redis password from " + o.redis_password_file + ": " +
                                     std::strerror(errno));
        // getline strips only the '\n', so a file with CRLF line ends would otherwise add a '\r'
        // to the password.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        a.password = line;
    } else if (const char* p = std::getenv(REDIS_PASSWORD_VARIABLE)) {
        a.password = p;
    }
    return a;
}

// open_store cuts this path at its last '/' to get the folder it creates, so the result must keep
// a folder part.
std::string default_db_path() { return eng::data_home_dir("zelmor-board") + "/board.sqlite"; }

std::string board_usage() {
    // The defaults quoted here are plain text, separate from the initialisers in BoardOptions; a
    // change to one needs the other changed too.
    return "usage: zelmor-board [--listen ADDR] [--port N] [--db FILE] [--store URL] [--redis-password-file FILE]\n"
           "                    [--threads N] [--rate-limit N] [--web DIR | --no-web] [--help] [--version]\n"
           "       zelmor-board --remove NAME --game KEY [--db FILE | --store URL]\n"
           "  --listen ADDR     address to listen on (default 127.0.0.1; 0.0.0.0 or :: for every interface)\n"
           "  --port N          TCP port, 0 picks a free one (default 7779)\n"
           "  --db FILE         the SQLite board file (default $XDG_DATA_HOME/zelmor-board/board.sqlite,\n"
           "                    else ~/.local/share/zelmor-board/board.sqlite)\n"
           "  --store URL       redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]: keep the board in Redis instead of\n"
           "                    SQLite (the password may rather come from --redis-password-file or $"
           "ZELMOR_REDIS_PASSWORD)\n"
           "  --redis-password-file FILE  the Redis password, on the file's first line\n"
           "  --threads N       request workers (default: one per core)\n"
           "  --rate-limit N    requests per minute per address on /name and /score together (default 60,\n"
           "                    0 turns it off)\n"
           "  --web DIR         serve the game's browser build from DIR beside the API (default: the\n"
           "                    installed share/zelmor/web, when there is one)\n"
           "  --no-web          serve the API alone\n"
           "  --remove NAME --game KEY  the operator's command: take NAME's holder and their runs off the\n"
           "                    board KEY in the store (--db or --store), print what went, and exit; 1 when\n"
           "                    nobody holds NAME there. Safe while servers use the store.\n" +
           verify_usage() + "Prints \"listening on ADDR:PORT\" when ready; SIGTERM or SIGINT stops it cleanly.\n";
}

// Reads the arguments left to right, then checks how the options combine. When error is set, the
// options may be half filled and should not be used.
BoardOptionsResult parse_board_options(const std::vector<std::string>& args) {
    BoardOptionsResult r;
    BoardOptions& o = r.options;
    bool db_given = false;
    // Stops at the first error, so the message names the earliest bad argument.
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        std::string arg = args[i], value;
        bool has_value = false;
        // Splits "--name=value" at the first '=', so "--db=a=b" gives the value "a=b".
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        // Fetches the option's value: the part after '=' if there was one, else the next argument,
        // moving i past it so the loop does not read it as an option. The next argument is taken
        // even when it starts with "--".
        auto take = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                r.error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto number = [&](int lo, int hi, int& out) {
            if (!take()) return;
            if (auto n = whole_number(value, lo, hi)) out = *n;
            else
                r.error = arg + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          ", not \"" + value + "\"";
        };
        // Flags match only without "=value"; "--help=x" falls through to the last branch.
        if (arg == "--help" && !has_value) o.help = true;
        else if (arg == "--version" && !has_value) o.version = true;
        else if (arg == "--listen") {
            if (take() && value.empty()) r.error = "--listen wants an address";
            else o.listen = value;
        } else if (arg == "--port") number(0, 65535, o.port);
        else if (arg == "--threads") number(1, 1024, o.threads);
        else if (arg == "--rate-limit") number(0, 1'000'000, o.rate_limit);
        else if (arg == "--db") {
            if (take() && value.empty()) r.error = "--db wants a file name";
            o.db = value;
            db_given = true;
        } else if (arg == "--store") {
            // Leaves at once, because the checks below would replace the "needs a value" message
            // with one about an empty URL.
            if (!take()) break;
            o.redis = parse_redis_url(value);
            // Stored even when parsing failed, so that the error below can quote the URL with its
            // password masked.
            o.store_url = masked_redis_url(value);
            if (value.starts_with("rediss://"))
                r.error = "--store: this zelmor-board cannot speak TLS to Redis (rediss://); reach it through a "
                          "local TLS tunnel and give redis://127.0.0.1:PORT";
            else if (!o.redis)
                r.error = "--store wants redis://[[USER]:PASSWORD@]HOST[:PORT][/DB], not \"" + o.store_url + "\"";
        } else if (arg == "--redis-password-file") {
            if (take() && value.empty()) r.error = "--redis-password-file wants a file name";
            o.redis_password_file = value;
        } else if (arg == "--web") {
            if (take() && value.empty()) r.error = "--web wants a folder";
            o.web = value;
        } else if (arg == "--no-web" && !has_value) o.no_web = true;
        else if (arg == "--remove") {
            // If take() fails the name is not checked, which keeps the "needs a value" message.
            if (take() && !is_valid_name(value))
                r.error = "--remove wants a name (3 to 8 of A-Z and 0-9), not \"" + value + "\"";
            o.remove = value;
        } else if (arg == "--game") {
            if (take() && !is_valid_game(value))
                r.error = "--game wants a board's key (1 to 32 of a-z, 0-9 and -), not \"" + value + "\"";
            o.remove_game = value;
        } else if (!parse_verify_option(args, i, o.verify, r.error)) r.error = "unknown option \"" + args[i] + "\"";
    }
    // The combinations are checked after the loop so that the order of the options does not
    // matter. Each check requires an empty error, so the first message stands.
    if (r.error.empty() && db_given && o.redis) r.error = "--db and --store name two different stores; give one";
    if (r.error.empty() && o.verify.worker && !o.redis)
        r.error = "--verify-worker takes its runs from --store redis://...";
    if (r.error.empty() && !o.redis_password_file.empty() && !o.redis)
        r.error = "--redis-password-file goes with --store redis://...";
    // Dereferencing o.redis is sound only because the check above has already set an error for a
    // password file without a Redis store.
    if (r.error.empty() && !o.redis_password_file.empty() && !o.redis->password.empty())
        r.error = "--store already carries a password; give it one way";
    if (r.error.empty() && o.no_web && !o.web.empty()) r.error = "--web and --no-web: give one";
    // This check and the next make --remove and --game a pair: either one alone is an error.
    if (r.error.empty() && !o.remove.empty() && o.remove_game.empty())
        r.error = "--remove wants the board it removes from: --game KEY";
    if (r.error.empty() && o.remove.empty() && !o.remove_game.empty()) r.error = "--game goes with --remove NAME";
    if (r.error.empty() && !o.remove.empty() && o.verify.worker) r.error = "--remove and --verify-worker: give one";
    return r;
}

} // namespace board
