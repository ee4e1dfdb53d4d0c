/*
 * Holds five lifetime counters in memory and mirrors them, with a set of named flags, in the
 * settings file. The counters are loaded once by the constructor, raised during play and folded in
 * by `record`, while flags go back to the file on each read. `save` and `save_value` both end in
 * `_write`, which keeps whatever failed to be written and sends it along with the next write.
 * Unlocks are not stored: they are worked out from the counters whenever asked for. Missions keep
 * no state here and depend on the leg's index alone.
 */
#include "game/save/progress.hpp"

#include <algorithm>
#include <limits>

#include "engine/translate.hpp"
#include "game/board/board_reply.hpp"
#include "game/save/settings_file.hpp"

namespace zelmor {

namespace {

std::string tr(std::string_view text) { return eng::tr(std::string(text)); }

std::string with_number(std::string_view text, std::int64_t n) {
    return eng::tr_fill(std::string(text), {std::to_string(n)});
}

// Totals come from a file the player can edit: they must not overflow.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    // Two numbers can only overflow when their signs agree, so the sign of `b` alone tells which
    // end was passed: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t whole_metres(double distance) {
    if (!(distance > 0.0)) return 0; // also NaN
    // Converting a double outside the 64-bit range is undefined behaviour. The largest value is
    // about 9.22e18, so the cut at 9.0e18 stays below it and catches infinity too.
    if (distance >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    // A ride of 4999.9 counts as 4999 and so does not reach a limit of 5000.
    return static_cast<std::int64_t>(distance); // truncation toward zero
}

// These names are the file's format, read by the constructor and written by `_write`: a renamed
// key makes existing files read as 0 for it.
constexpr std::string_view BEST = "best";
constexpr std::string_view BEST_DISTANCE = "bestDistance";
constexpr std::string_view TOTAL_SUPPLI = "totalSuppli";
constexpr std::string_view TOTAL_NEAR_MISSES = "totalNearMisses";
constexpr std::string_view QUARTERS = "quarters";

} // namespace

// `earned` walks this list, so an unlock left out of it would never be reported, even if
// `is_earned` knows it.
const std::vector<Progress::Unlock> Progress::UNLOCKS = {Unlock::GOLD_HELMET, Unlock::TUNED_BIKE, Unlock::NEW_JACKET};

const std::map<Progress::Unlock, std::string> Progress::TITLES = {
    {Unlock::GOLD_HELMET, "FIAMME SUL CASCO COL TURBO"},
    {Unlock::TUNED_BIKE, "TMAX TRUCCATO"},
    {Unlock::NEW_JACKET, "GIACCA NUOVA"},
};

// The numbers repeat the limits in `is_earned` as text, so the two must be changed together.
const std::map<Progress::Unlock, std::string> Progress::REQUIREMENTS = {
    {Unlock::GOLD_HELMET, "100 SUPPLÌ"},
    {Unlock::TUNED_BIKE, "5000 M IN UNA CORSA"},
    {Unlock::NEW_JACKET, "50 SORPASSI SFIORATI"},
};

// ---- missions ----

Progress::Mission Progress::Mission::for_leg(int index) {
    // The second remainder keeps a negative index in range: -1 % 3 is -1 in C++, plus 3 gives 2.
    const int by3 = ((index % 3) + 3) % 3;
    const int by4 = ((index % 4) + 4) % 4;
    Mission m;
    switch (by3) {
    // From 5 to 8 pieces: legs 0, 3, 6 and 9 ask for 5, 8, 7 and 6, then the series repeats.
    case 0: m = {Kind::COLLECT, 5 + by4}; break;
    case 1: m = {Kind::GRAZE, 4 + by3}; break;
    default: m = {Kind::CLEAN, 300}; break;
    }
    return m;
}

std::int64_t Progress::Mission::reward() const {
    switch (kind) {
    // The smallest COLLECT mission, 5 pieces, pays 200 and the largest, 8 pieces, pays 320.
    case Kind::COLLECT: return amount * 40;
    case Kind::GRAZE: return amount * 60;
    case Kind::CLEAN: return amount;
    }
    return 0;
}

std::string Progress::Mission::label() const {
    switch (kind) {
    case Kind::COLLECT: return with_number("PRENDI %d SUPPLÌ", amount);
    case Kind::GRAZE: return with_number("SFIORA %d MACCHINE", amount);
    case Kind::CLEAN: return with_number("%d M SENZA BOTTE", amount);
    }
    return "";
}

std::string Progress::Mission::progress_line(std::int64_t progress, bool done) const {
    const std::string head = label() + " · ";
    if (done) return head + tr("FATTO!");
    // The count is shown as given, with no cap at `amount`; only `done` switches to the finished
    // wording.
    return head + std::to_string(progress) + "/" + std::to_string(amount);
}

std::string Progress::Mission::done_notice(std::int64_t reward) { return with_number("FATTO! +%d", reward); }

std::string Progress::unlock_notice(Unlock unlock) {
    const auto it = TITLES.find(unlock);
    return eng::tr_fill("SBLOCCATO: %s", {it == TITLES.end() ? "" : tr(it->second)});
}

// ---- the store ----

Progress::Progress(std::string user_data_dir)
    : dir_(user_data_dir.empty() ? "." : std::move(user_data_dir)), path_(settings_path(dir_)) {
    eng::remove_stale_temporaries(path_);
    eng::ConfigFile file;
    // On failure the counters keep the zeros of their initialisers; a file that loads but lacks a
    // key gets 0 for that key alone.
    if (load_settings_file(dir_, file) != eng::ConfigFile::LoadResult::OK) return;
    best = file.get_int(STATS_SECTION, BEST, 0);
    best_distance = file.get_int(STATS_SECTION, BEST_DISTANCE, 0);
    total_suppli = file.get_int(STATS_SECTION, TOTAL_SUPPLI, 0);
    total_near_misses = file.get_int(STATS_SECTION, TOTAL_NEAR_MISSES, 0);
    quarters_cleared = file.get_int(STATS_SECTION, QUARTERS, 0);
}

// Writes the counters if asked, and one flag if `value` is not null; the pointer is only used
// during the call, and a failed value is copied.
bool Progress::_write(bool with_stats, std::string_view key, const eng::ConfigValue* value) {
    // Every write is a whole read-modify-write, so keys this store does not know survive it.
    const bool ok = edit_settings_file(dir_, [&](eng::ConfigFile& file) {
        // A counter write that failed earlier rides along with a later flag write, using the
        // counters' present values rather than those of the failed attempt.
        if (with_stats || stats_pending_) {
            file.set_int(STATS_SECTION, BEST, best);
            file.set_int(STATS_SECTION, BEST_DISTANCE, best_distance);
            file.set_int(STATS_SECTION, TOTAL_SUPPLI, total_suppli);
            file.set_int(STATS_SECTION, TOTAL_NEAR_MISSES, total_near_misses);
            file.set_int(STATS_SECTION, QUARTERS, quarters_cleared);
        }
        // Older failed values go in first, so that when `key` is among them the new value on the
        // next line wins.
        for (const auto& [k, v] : pending_) file.set_value(FLAGS_SECTION, k, v);
        if (value) file.set_value(FLAGS_SECTION, key, *value);
        last_written_ = file; // what the file holds now, so reading a flag needs no second parse
    });
    if (ok) {
        stats_pending_ = false;
        pending_.clear();
    } else {
        // The flag is only raised here, never cleared: a failed flag write must not forget
        // counters that are still waiting.
        stats_pending_ = stats_pending_ || with_stats;
        if (value) pending_[std::string(key)] = *value;
    }
    return ok;
}

bool Progress::save() { return _write(true); }

// The limits are inclusive: exactly 100, 5000 or 50 is enough.
bool Progress::is_earned(Unlock unlock) const {
    switch (unlock) {
    case Unlock::GOLD_HELMET: return total_suppli >= 100;
    case Unlock::TUNED_BIKE: return best_distance >= 5000;
    case Unlock::NEW_JACKET: return total_near_misses >= 50;
    }
    return false;
}

std::vector<Progress::Unlock> Progress::earned() const {
    std::vector<Unlock> out;
    for (const Unlock u : UNLOCKS)
        if (is_earned(u)) out.push_back(u);
    return out;
}

std::vector<Progress::Unlock> Progress::record(double distance, std::int64_t score, std::int64_t suppli,
                                               std::int64_t near_misses) {
    // Taken before the totals change, as the comparison below needs the old state: with 95 suppli
    // before and 7 in this run, the total of 102 makes GOLD_HELMET new.
    const std::vector<Unlock> before = earned();
    total_suppli = add_saturating(total_suppli, suppli);
    total_near_misses = add_saturating(total_near_misses, near_misses);
    best_distance = std::max(best_distance, whole_metres(distance));
    best = std::max(best, score);
    // The result can be ignored: a failed write is remembered in `stats_pending_`, and the unlocks
    // are judged from memory.
    save();
    std::vector<Unlock> fresh;
    for (const Unlock u : earned())
        if (std::find(before.begin(), before.end(), u) == before.end()) fresh.push_back(u);
    return fresh;
}

std::string Progress::name_key(std::string_view slot) { return "player" + std::string(slot) + "Name"; }

std::string Progress::secret_key(std::string_view slot) { return "player" + std::string(slot) + "Secret"; }

eng::ConfigValue Progress::load_value(std::string_view key, const eng::ConfigValue& fallback) const {
    // A value whose write failed is newer than the one in the file, so it has to be looked for
    // first.
    if (const auto it = pending_.find(std::string(key)); it != pending_.end()) return it->second;
    eng::ConfigFile file;
    if (load_settings_file(dir_, file) != eng::ConfigFile::LoadResult::OK) return fallback;
    const eng::ConfigValue* v = file.get_value(FLAGS_SECTION, key);
    return v ? *v : fallback;
}

bool Progress::load_bool(std::string_view key, bool fallback) const {
    // A stored value of another type, such as a text under this key, also gives the fallback.
    const eng::ConfigValue v = load_value(key, fallback);
    const bool* b = std::get_if<bool>(&v);
    return b ? *b : fallback;
}

std::string Progress::load_text(std::string_view key, std::string_view fallback) const {
    eng::ConfigValue v = load_value(key, std::string(fallback));
    std::string* s = std::get_if<std::string>(&v);
    return s ? std::move(*s) : std::string(fallback);
}

std::string Progress::copy_for_replays() const {
    eng::ConfigFile file;
    if (load_settings_file(dir_, file) != eng::ConfigFile::LoadResult::OK) return "";
    // A stand-in where a secret was: the replay has a name to submit under, as the run had.
    for (const char* slot : {"", "Test"})
        if (!file.get_string(FLAGS_SECTION, secret_key(slot)).empty())
            file.set_string(FLAGS_SECTION, secret_key(slot), board_reply::SECRET_LEFT_OUT);
    return file.to_text();
}

bool Progress::save_value(std::string_view key, const eng::ConfigValue& value) {
    // Refused before `_write`, so that a bad name never enters `pending_` to be tried again with
    // each later write.
    if (!eng::ConfigFile::is_valid_name(key)) return false;
    return _write(false, key, &value);
}

} // namespace zelmor
