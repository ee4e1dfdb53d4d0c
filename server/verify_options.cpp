/*
 * Turns one command line option about ranked runs into a field of VerifyOptions, and holds the
 * help text for those options. A value may follow an equals sign or be the next argument, in which
 * case the caller's index moves onto it. The result says only whether the option is known: a bad
 * value also returns true and is reported through the error string, so a caller has to look at
 * both.
 */
#include "verify_options.hpp"

#include <charconv>

#include "request_validation.hpp"

namespace board {

// i must be a valid index. Afterwards it rests on the last argument used, so the caller still
// steps on by one itself.
bool parse_verify_option(const std::vector<std::string>& args, size_t& i, VerifyOptions& o, std::string& error) {
    std::string arg = args[i], value;
    bool has_value = false;
    if (auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        has_value = true;
    }
    // An inline value counts even when empty: "--verifier=" yields an empty value and leaves the
    // next argument alone.
    auto take = [&]() -> bool {
        if (has_value) return true;
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        value = args[++i];
        return true;
    };
    // from_chars stops at the first character it can't use, so "8x" parses as 8 and is turned down
    // because the end isn't reached. Leading spaces and a plus sign fail too, and so does a number
    // too big for int. On failure the option keeps its former value.
    auto number = [&](int lo, int hi, int& out) {
        if (!take()) return;
        int v = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc() || end != value.data() + value.size() || v < lo || v > hi)
            error = arg + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                    ", not \"" + value + "\"";
        else out = v;
    };
    // The two switches take no value: "--trust-scores=1" matches no branch and comes back as
    // unknown.
    if (arg == "--trust-scores" && !has_value) o.trust_scores = true;
    else if (arg == "--verify-worker" && !has_value) o.worker = true;
    else if (arg == "--verifier") {
        if (take() && value.empty()) error = "--verifier wants the game's program";
        o.verifier = value;
    } else if (arg == "--verifiers") number(1, 1024, o.verifiers);
    else if (arg == "--verify-queue") number(1, 100000, o.queue);
    else if (arg == "--verifier-cpu") number(1, 3600, o.cpu_seconds);
    else if (arg == "--verifier-memory") number(0, 1 << 20, o.memory_mb);
    else if (arg == "--verifier-timeout") number(1, 7200, o.timeout_seconds);
    else if (arg == "--ticket-lead") number(1, 24 * 3600, o.ticket_lead_seconds);
    else if (arg == "--ranked-game") {
        if (take() && !is_valid_game(value)) error = "--ranked-game wants a board key (1 to 32 of a-z, 0-9 and -)";
        else {
            if (!o.ranked_named) o.ranked_games.clear(); // the first one given replaces the default
            // Kept in the options because each call sees a single option: a second --ranked-game
            // then adds its board to the first.
            o.ranked_named = true;
            o.ranked_games.insert(value);
        }
    } else return false;
    return true;
}

std::string verify_usage() {
    return "  --trust-scores    a private board: take plain scores, replay no run\n"
           "  --verify-worker   with --store: replay the runs of the Redis stream (any machine), serve nothing\n"
           "  --ranked-game KEY a board whose scores come with their run (default zelmor; may repeat)\n"
           "  --verifier PROG   the game that replays runs (default: zelmor beside zelmor-board, else\n"
           "                    ../games/zelmor from it)\n"
           "  --verifiers N     runs replayed at once (default: one per core)\n"
           "  --verify-queue N  runs waiting beyond those before 503 (default: four per verifier; with\n"
           "                    --store, runs waiting on the Redis stream, default 1000)\n"
           "  --verifier-cpu S, --verifier-memory MB, --verifier-timeout S\n"
           "                    limits of one replay (default 60 s of CPU, 1024 MB, 120 s; memory 0: none)\n"
           "  --ticket-lead S   how long before its run a ticket may be taken (default 120 s): a run whose\n"
           "                    game time falls short of the time from its ticket to its score by more\n"
           "                    was played in slow motion\n";
}

} // namespace board
