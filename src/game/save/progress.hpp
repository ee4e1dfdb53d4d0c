// What the game remembers between launches: the lifetime statistics and best run, the one-time
// flags and the claimed leaderboard names, all in "zelmor.cfg"; the three cosmetic unlocks that
// follow from the statistics; and the per-leg missions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config_file.hpp"

namespace zelmor {

class Progress {
public:
    enum class Unlock { GOLD_HELMET, TUNED_BIKE, NEW_JACKET };

    // One leg's small task. Chosen by the leg's index alone, so a leg always has the same one.
    class Mission {
    public:
        enum class Kind { COLLECT, GRAZE, CLEAN };

        Kind kind = Kind::COLLECT;
        std::int64_t amount = 0; // SUPPLÌ to take, near misses to make, or metres to ride

        static Mission for_leg(int index);
        // Points paid on completion.
        std::int64_t reward() const;
        // "PRENDI 5 SUPPLÌ", "SFIORA 5 MACCHINE", "300 M SENZA BOTTE", through the translation lookup.
        std::string label() const;
        // The label with how far along it is, "PRENDI 5 SUPPLÌ · 3/5", or "... · FATTO!" once done.
        std::string progress_line(std::int64_t progress, bool done) const;
        // The completion notice, "FATTO! +200".
        static std::string done_notice(std::int64_t reward);
    };

    static constexpr std::string_view FILE_NAME = "zelmor.cfg";
    static constexpr std::string_view STATS_SECTION = "zelmor";
    static constexpr std::string_view FLAGS_SECTION = "progress";
    static constexpr std::string_view POTHOLE_TAUGHT = "potholeTaught";
    static constexpr std::string_view INTRO_SEEN = "introSeen";
    static constexpr std::string_view GUIDE_SEEN = "guideSeen";

    static const std::vector<Unlock> UNLOCKS; // every unlock, in enumeration order
    static const std::map<Unlock, std::string> TITLES;
    static const std::map<Unlock, std::string> REQUIREMENTS;

    // Lifetime statistics, all whole numbers from 0.
    std::int64_t best = 0;
    std::int64_t best_distance = 0; // metres
    std::int64_t total_suppli = 0;
    std::int64_t total_near_misses = 0;
    std::int64_t quarters_cleared = 0; // raised by the missions during a run, stored at its game over

    // Loads the statistics from `user_data_dir`/zelmor.cfg (all 0 when it is missing or unreadable).
    // The directory is created (0700) by the first write that needs it.
    explicit Progress(std::string user_data_dir);

    const std::string& path() const { return path_; }

    // Writes the five statistics, keeping every other section and key of the file. False when
    // the write failed: nothing in memory changes and the next write of the file tries again.
    bool save();

    bool is_earned(Unlock unlock) const;
    std::vector<Unlock> earned() const;
    // Adds one finished run to the statistics, saves, and returns the unlocks this run earned for
    // the first time, in enumeration order. Called once per run, at game over.
    std::vector<Unlock> record(double distance, std::int64_t score, std::int64_t suppli, std::int64_t near_misses);

    // The settings keys of the claimed leaderboard name and its secret for a board's name slot
    // ("" for the real board, "Test" for the test board): "player%sName", "player%sSecret".
    static std::string name_key(std::string_view slot);
    static std::string secret_key(std::string_view slot);

    // Section "progress", read afresh on every call (as last written: see load_settings_file): the
    // stored value, or the fallback when the file cannot be read or has no such key. A value whose
    // write failed is remembered and answered until a later write gets it into the file.
    eng::ConfigValue load_value(std::string_view key, const eng::ConfigValue& fallback) const;
    bool load_bool(std::string_view key, bool fallback = false) const;
    std::string load_text(std::string_view key, std::string_view fallback = {}) const;
    // Stores one key of section "progress", keeping everything else in the file. False when the
    // write failed (it is tried again with the next write) or the key is not a valid name.
    bool save_value(std::string_view key, const eng::ConfigValue& value);

    // Section "progress" as the last write left it (what that write read, with its own change): the
    // game over takes its flags from here instead of reading the file a second time.
    bool written_bool(std::string_view key, bool fallback = false) const {
        return last_written_.get_bool(FLAGS_SECTION, key, fallback);
    }

    // The settings file as a replay needs it, the leaderboard secrets replaced by a stand-in:
    // recordings are attached to bug reports. Empty when the file is absent or does not read (the game starts
    // without it either way).
    std::string copy_for_replays() const;

    // "SBLOCCATO: %s" with the unlock's title, through the translation lookup.
    static std::string unlock_notice(Unlock unlock);

private:
    bool _write(bool with_stats, std::string_view key = {}, const eng::ConfigValue* value = nullptr);

    std::string dir_;
    std::string path_;
    bool stats_pending_ = false;                      // a write of the statistics failed
    std::map<std::string, eng::ConfigValue> pending_; // "progress" values whose write failed
    eng::ConfigFile last_written_;
};

} // namespace zelmor
