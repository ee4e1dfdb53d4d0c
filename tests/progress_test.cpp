// The progress store: statistics, flags and names in the settings file, and the unlocks.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "engine/config_file.hpp"
#include "engine/paths.hpp"
#include "game/save/preferences.hpp"
#include "game/save/progress.hpp"
#include "game/save/settings_file.hpp"
#include "support/scratch_files.hpp"

using eng::ConfigFile;
using eng::ConfigValue;
using zelmor::Progress;
using Unlock = Progress::Unlock;

namespace {

// Gives each test a settings path inside a directory that does not exist yet. The members build on
// one another in declaration order: root, then dir, then path.
class ProgressStore : public ::testing::Test {
protected:
    test::TempDir root;
    std::string dir = root.file("zelmor"); // not there yet: the first write creates it
    std::string path = dir + "/zelmor.cfg";

    // Reads the file itself, past any Progress object. It uses EXPECT_EQ because gtest's ASSERT
    // macros return without a value and cannot be used in a function that returns one; a failed
    // load is reported and the test goes on with whatever was loaded.
    ConfigFile file_on_disk() const {
        ConfigFile file;
        EXPECT_EQ(file.load(path), ConfigFile::LoadResult::OK);
        return file;
    }
    void write_raw(const std::string& text) const {
        // The directory is not there at the start of a test, so it has to be made before a file
        // can be planted in it.
        eng::ensure_directory(dir);
        test::write_file(path, text);
    }
};

} // namespace

TEST_F(ProgressStore, FirstLaunchHasNothingAndCreatesAPrivateFile) {
    Progress progress(dir);
    EXPECT_EQ(progress.path(), path);
    EXPECT_EQ(progress.best + progress.best_distance + progress.total_suppli + progress.total_near_misses +
                  progress.quarters_cleared,
              0);
    EXPECT_TRUE(progress.earned().empty());
    EXPECT_FALSE(progress.load_bool("introSeen"));
    EXPECT_EQ(progress.load_text(Progress::name_key("")), "");
    // -1 stands for a path that does not exist: constructing Progress and asking it for values
    // must not create the directory.
    EXPECT_EQ(test::permissions(dir), -1) << "reading creates nothing";

    ASSERT_TRUE(progress.save_value("introSeen", true));
    EXPECT_EQ(test::permissions(dir), 0700);
    EXPECT_EQ(test::permissions(path), 0600);
    // The second write goes over an existing file, and the mode must still be owner-only
    // afterwards.
    progress.record(10.0, 5, 1, 0);
    EXPECT_EQ(test::permissions(path), 0600);
}

TEST_F(ProgressStore, EveryKeyRoundTripsInItsSectionAndType) {
    struct Key {
        const char* section;
        std::string key;
        ConfigValue value;
    };
    // The integers and strings are given their exact types, because the comparison below is meant
    // to cover the stored type as well as the value.
    const std::vector<Key> keys = {
        {"zelmor", "best", std::int64_t{12345}},
        {"zelmor", "bestDistance", std::int64_t{6789}},
        {"zelmor", "totalSuppli", std::int64_t{321}},
        {"zelmor", "totalNearMisses", std::int64_t{54}},
        {"zelmor", "quarters", std::int64_t{17}},
        {"progress", "potholeTaught", true},
        {"progress", "introSeen", true},
        {"progress", "guideSeen", true},
        {"progress", Progress::name_key(""), std::string("ROMANO")},
        {"progress", Progress::secret_key(""), std::string("123e4567-e89b-12d3-a456-426614174000")},
        {"progress", Progress::name_key("Test"), std::string("ZZPROVA")},
        {"progress", Progress::secret_key("Test"), std::string("00000000-0000-0000-0000-000000000001")},
    };
    {
        Progress progress(dir);
        progress.best = 12345;
        progress.best_distance = 6789;
        progress.total_suppli = 321;
        progress.total_near_misses = 54;
        progress.quarters_cleared = 17;
        // save writes the statistics from the public fields. The keys of the progress section go
        // one at a time through save_value, hence the filter in the loop.
        ASSERT_TRUE(progress.save());
        for (const Key& k : keys) {
            if (std::string(k.section) == "progress") { ASSERT_TRUE(progress.save_value(k.key, k.value)) << k.key; }
        }
    }
    const ConfigFile file = file_on_disk();
    EXPECT_EQ(file.sections(), (std::vector<std::string>{"zelmor", "progress"}));
    for (const Key& k : keys) {
        const ConfigValue* v = file.get_value(k.section, k.key);
        // Stops the test on a missing key, since the next line dereferences the pointer.
        ASSERT_NE(v, nullptr) << k.key;
        EXPECT_EQ(*v, k.value) << k.key;
    }

    const Progress again(dir);
    EXPECT_EQ(again.best, 12345);
    EXPECT_EQ(again.best_distance, 6789);
    EXPECT_EQ(again.total_suppli, 321);
    EXPECT_EQ(again.total_near_misses, 54);
    EXPECT_EQ(again.quarters_cleared, 17);
    for (const Key& k : keys) {
        // The fallback is false and no expected value here is false, so a key that was lost cannot
        // pass unnoticed.
        if (std::string(k.section) == "progress") { EXPECT_EQ(again.load_value(k.key, false), k.value) << k.key; }
    }
    // The argument goes between "player" and the ending: an empty one gives playerName, "Test"
    // gives playerTestName.
    EXPECT_EQ(Progress::name_key(""), "playerName");
    EXPECT_EQ(Progress::secret_key(""), "playerSecret");
    EXPECT_EQ(Progress::name_key("Test"), "playerTestName");
    EXPECT_EQ(Progress::secret_key("Test"), "playerTestSecret");
}

TEST_F(ProgressStore, StatisticsAndFlagsNeverTouchEachOther) {
    // Besides the known keys, the file has an unknown key, future, and an unknown section, other.
    // Both must survive a save of the statistics.
    write_raw("[zelmor]\nbest=100\nquarters=2\nfuture=\"kept\"\n\n"
              "[progress]\nintroSeen=true\nguideSeen=true\npotholeTaught=true\n"
              "playerName=\"ROMANO\"\nplayerSecret=\"abc\"\n\n[other]\nx=1\n");
    Progress progress(dir);
    ASSERT_EQ(progress.best, 100);

    progress.record(300.0, 250, 4, 1); // saves the statistics
    ConfigFile after_stats = file_on_disk();
    EXPECT_EQ(after_stats.get_int("zelmor", "best"), 250);
    EXPECT_EQ(after_stats.get_string("zelmor", "future"), "kept");
    // The list is compared in order, so the statistics' save must keep the flags in the order the
    // file had them.
    EXPECT_EQ(after_stats.keys("progress"),
              (std::vector<std::string>{"introSeen", "guideSeen", "potholeTaught", "playerName", "playerSecret"}));
    EXPECT_TRUE(after_stats.get_bool("progress", "potholeTaught"));
    EXPECT_EQ(after_stats.get_string("progress", "playerSecret"), "abc");
    EXPECT_EQ(after_stats.get_int("other", "x"), 1);

    // A flag's write carries only that flag: statistics held in memory stay out of the file
    // until their own save.
    progress.best = 99999;
    ASSERT_TRUE(progress.save_value("guideSeen", false));
    ConfigFile after_flag = file_on_disk();
    // The default is true, so a key missing from the file would fail here instead of passing for
    // false.
    EXPECT_FALSE(after_flag.get_bool("progress", "guideSeen", true));
    // With the one flag put back, the two files must be equal in full. That proves nothing else
    // changed, and that the 99999 held in memory was not written.
    after_flag.set_bool("progress", "guideSeen", true);
    EXPECT_EQ(after_flag, after_stats);
}

TEST_F(ProgressStore, TestBoardNamesNeverTouchRealBoardNames) {
    write_raw("[progress]\nplayerName=\"ROMANO\"\nplayerSecret=\"real-secret\"\n");
    Progress progress(dir);
    EXPECT_EQ(progress.load_text(Progress::name_key("Test")), "") << "a test build does not see the real name";
    EXPECT_EQ(progress.load_text(Progress::secret_key("Test")), "");

    // From here both pairs of keys live in one file, and a write to either must leave the other as
    // it was.
    ASSERT_TRUE(progress.save_value(Progress::name_key("Test"), std::string("ZZPROVA")));
    ASSERT_TRUE(progress.save_value(Progress::secret_key("Test"), std::string("test-secret")));
    EXPECT_EQ(progress.load_text(Progress::name_key("")), "ROMANO");
    EXPECT_EQ(progress.load_text(Progress::secret_key("")), "real-secret");
    EXPECT_EQ(progress.load_text(Progress::name_key("Test")), "ZZPROVA");

    // The other direction: replacing the real secret must not disturb the test one.
    ASSERT_TRUE(progress.save_value(Progress::secret_key(""), std::string("renewed")));
    EXPECT_EQ(progress.load_text(Progress::secret_key("Test")), "test-secret");
    EXPECT_EQ(progress.load_text(Progress::secret_key("")), "renewed");
}

TEST_F(ProgressStore, RecordAddsTheRunAndReturnsOnlyFreshUnlocksInOrder) {
    // The four statistics that record changes, used for the state before the run and the state
    // expected after it.
    struct Stats {
        std::int64_t best, best_distance, total_suppli, total_near_misses;
    };
    struct Case {
        const char* name;
        Stats before;
        double distance;
        std::int64_t score, suppli, near_misses;
        std::vector<Unlock> fresh;
        Stats after;
    };
    // An unlock is fresh only when this run crosses its mark. 95 + 10 = 105 SUPPLÌ passes 100 and
    // returns the helmet, while 105 + 10 = 115 was past it already and returns nothing. Distance
    // is cut to whole metres, so 4999.9 is stored as 4999 and misses 5000. Distance and score keep
    // the best single run; SUPPLÌ and near misses add up.
    const std::vector<Case> cases = {
        {"4999.9 m is not 5000", {0, 0, 0, 0}, 4999.9, 10, 0, 0, {}, {10, 4999, 0, 0}},
        {"5000.0 m is", {0, 0, 0, 0}, 5000.0, 10, 0, 0, {Unlock::TUNED_BIKE}, {10, 5000, 0, 0}},
        {"95 to 105 SUPPLÌ", {0, 0, 95, 0}, 100.0, 10, 10, 0, {Unlock::GOLD_HELMET}, {10, 100, 105, 0}},
        {"already earned", {0, 100, 105, 0}, 100.0, 10, 10, 0, {}, {10, 100, 115, 0}},
        {"two at once, in order",
         {0, 0, 95, 45},
         100.0,
         10,
         5,
         5,
         {Unlock::GOLD_HELMET, Unlock::NEW_JACKET},
         {10, 100, 100, 50}},
        {"all three",
         {0, 0, 99, 49},
         6000.7,
         10,
         1,
         1,
         {Unlock::GOLD_HELMET, Unlock::TUNED_BIKE, Unlock::NEW_JACKET},
         {10, 6000, 100, 50}},
        {"a lower score keeps the best", {900, 2000, 10, 10}, 1000.0, 300, 3, 2, {}, {900, 2000, 13, 12}},
        {"equal score", {900, 2000, 10, 10}, 2500.0, 900, 0, 0, {}, {900, 2500, 10, 10}},
    };
    for (const Case& c : cases) {
        // A directory for each case, so that no case reads the totals saved by the one before.
        test::TempDir own;
        Progress progress(own.path());
        // The earlier state is set in memory only; record then adds the run to it and saves the
        // sum.
        progress.best = c.before.best;
        progress.best_distance = c.before.best_distance;
        progress.total_suppli = c.before.total_suppli;
        progress.total_near_misses = c.before.total_near_misses;
        EXPECT_EQ(progress.record(c.distance, c.score, c.suppli, c.near_misses), c.fresh) << c.name;

        ConfigFile file;
        ASSERT_EQ(file.load(progress.path()), ConfigFile::LoadResult::OK) << c.name;
        // The default -1 tells a key that is missing from a total that is really 0.
        EXPECT_EQ(file.get_int("zelmor", "best", -1), c.after.best) << c.name;
        EXPECT_EQ(file.get_int("zelmor", "bestDistance", -1), c.after.best_distance) << c.name;
        EXPECT_EQ(file.get_int("zelmor", "totalSuppli", -1), c.after.total_suppli) << c.name;
        EXPECT_EQ(file.get_int("zelmor", "totalNearMisses", -1), c.after.total_near_misses) << c.name;
        EXPECT_EQ(progress.best, c.after.best) << c.name;
    }
}

TEST_F(ProgressStore, UnlocksAreRecomputedFromTheTotals) {
    Progress progress(dir);
    // Setting the total is enough: earned and is_earned work from the statistics, with no separate
    // record of what was unlocked.
    progress.total_near_misses = 50;
    EXPECT_EQ(progress.earned(), std::vector<Unlock>{Unlock::NEW_JACKET});
    EXPECT_TRUE(progress.is_earned(Unlock::NEW_JACKET));
    EXPECT_FALSE(progress.is_earned(Unlock::GOLD_HELMET));
    // A number that belongs to none of the three unlocks tested here counts as not earned.
    EXPECT_FALSE(progress.is_earned(static_cast<Unlock>(7)));
    EXPECT_EQ(Progress::TITLES.at(Unlock::GOLD_HELMET), "FIAMME SUL CASCO COL TURBO");
    EXPECT_EQ(Progress::TITLES.at(Unlock::TUNED_BIKE), "TMAX TRUCCATO");
    EXPECT_EQ(Progress::TITLES.at(Unlock::NEW_JACKET), "GIACCA NUOVA");
    EXPECT_EQ(Progress::REQUIREMENTS.at(Unlock::GOLD_HELMET), "100 SUPPLÌ");
    EXPECT_EQ(Progress::REQUIREMENTS.at(Unlock::TUNED_BIKE), "5000 M IN UNA CORSA");
    EXPECT_EQ(Progress::REQUIREMENTS.at(Unlock::NEW_JACKET), "50 SORPASSI SFIORATI");
    EXPECT_EQ(Progress::unlock_notice(Unlock::TUNED_BIKE), "SBLOCCATO: TMAX TRUCCATO");
}

TEST_F(ProgressStore, QuartersReachTheFileAtTheGameOver) {
    Progress progress(dir);
    progress.record(100.0, 50, 0, 0);
    // Changed in memory only. The file keeps 0 until the next record saves it together with the
    // other statistics.
    progress.quarters_cleared += 2; // missions completed during the next run
    EXPECT_EQ(file_on_disk().get_int("zelmor", "quarters"), 0);
    progress.record(100.0, 50, 0, 0);
    EXPECT_EQ(file_on_disk().get_int("zelmor", "quarters"), 2);
    EXPECT_EQ(Progress(dir).quarters_cleared, 2);
}

TEST_F(ProgressStore, AFailedWriteKeepsTheOldFileAndIsRetriedByTheNextWrite) {
    Progress progress(dir);
    progress.record(1000.0, 400, 20, 5);
    const std::string before = test::read_file(path);

    std::vector<Unlock> fresh;
    bool flag_saved;
    {
        // Files are limited to 16 bytes while this object lives, too few for the settings, so both
        // writes in the block fail. The limit must end with the block, or the retry below would
        // fail too.
        test::FileSizeLimit full_disk(16);
        fresh = progress.record(5200.0, 900, 90, 3);
        flag_saved = progress.save_value("potholeTaught", true);
    }
    // The unlocks are returned although the save failed: 20 + 90 = 110 SUPPLÌ passes 100, and 5200
    // m passes 5000.
    EXPECT_EQ(fresh, (std::vector<Unlock>{Unlock::GOLD_HELMET, Unlock::TUNED_BIKE}));
    EXPECT_FALSE(flag_saved);
    EXPECT_EQ(test::read_file(path), before) << "the old file is byte for byte as it was";
    EXPECT_EQ(test::list_dir(dir), std::vector<std::string>{"zelmor.cfg"}) << "no temporary file left";
    EXPECT_EQ(progress.best, 900) << "memory keeps the run";
    EXPECT_EQ(progress.best_distance, 5200);
    EXPECT_EQ(progress.total_suppli, 110);
    EXPECT_EQ(progress.total_near_misses, 8);
    EXPECT_TRUE(progress.load_bool("potholeTaught")) << "the game still sees the flag it set";

    // The next write, of anything, carries both.
    ASSERT_TRUE(progress.save_value("introSeen", true));
    const ConfigFile file = file_on_disk();
    EXPECT_EQ(file.get_int("zelmor", "best"), 900);
    EXPECT_EQ(file.get_int("zelmor", "totalSuppli"), 110);
    EXPECT_TRUE(file.get_bool("progress", "potholeTaught"));
    EXPECT_TRUE(file.get_bool("progress", "introSeen"));
}

// One line that does not read costs that line alone: the best, the name and the flags stay, the
// log names the line, and the next write keeps the file as it was beside the new one.
TEST_F(ProgressStore, ALineThatDoesNotReadIsLeftOutAndTheRestKept) {
    const std::string damaged = "[zelmor]\nbest=1000000\nbestDistance=\"oops\n\n[progress]\nintroSeen=true\n"
                                "playerSecret=\"abc\"\n\n[preferences]\nwindowHeight=abc\nmuted=true\n";
    write_raw(damaged);
    ::testing::internal::CaptureStderr();
    // Constructed while stderr is captured, because the message about the lines left out is
    // printed as the file is read.
    Progress progress(dir);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(path + ": lines 3, 10 left out"), std::string::npos) << said;
    EXPECT_EQ(progress.best, 1000000);
    // The damaged line counts as absent, so the distance starts from 0 and the run of 120 m below
    // becomes the best.
    EXPECT_EQ(progress.best_distance, 0);
    EXPECT_TRUE(progress.load_bool("introSeen", false));
    EXPECT_EQ(progress.load_text(Progress::secret_key("")), "abc");
    EXPECT_TRUE(zelmor::Preferences(dir).muted());

    // The score of 60 is below 1000000, so the best must come through this rewrite unchanged.
    progress.record(120.0, 60, 2, 1);
    EXPECT_EQ(test::read_file(path + ".bad"), damaged) << "the player's old file is kept";
    const ConfigFile file = file_on_disk();
    // The new file is written without the two damaged lines and reads back with nothing dropped.
    EXPECT_TRUE(file.dropped_lines().empty());
    EXPECT_EQ(file.get_int("zelmor", "best"), 1000000);
    EXPECT_EQ(file.get_int("zelmor", "bestDistance"), 120);
    EXPECT_EQ(file.get_string("progress", "playerSecret"), "abc");
    EXPECT_TRUE(file.get_bool("preferences", "muted"));
    EXPECT_FALSE(file.has_section_key("preferences", "windowHeight"));
    EXPECT_EQ(test::permissions(path), 0600);
}

TEST_F(ProgressStore, AFileOfWhichNothingReadsCountsAsAbsentAndIsKeptAsBad) {
    const std::string junk = "zelmor best 1000000\n\x01\x02\n";
    // No line here is a section or a key with a value, so nothing can be saved from it and best
    // starts at 0. That is why a score of only 60 becomes the best.
    write_raw(junk);
    Progress progress(dir);
    EXPECT_EQ(progress.best, 0);
    progress.record(120.0, 60, 2, 1);
    EXPECT_EQ(test::read_file(path + ".bad"), junk);
    EXPECT_EQ(file_on_disk().get_int("zelmor", "best"), 60);
}

// What the game writes it must read back: a file near the size bound that a run would push past
// it is not written (the run's statistics are lost, the file and its best are not).
TEST_F(ProgressStore, TheWriterNeverWritesWhatTheReaderRefuses) {
    // The size bound must hold both for direct writes and for writes made in the background.
    for (const bool background : {false, true}) {
        std::string near = "[zelmor]\nbest=500\n\n[other]\n";
        while (near.size() < ConfigFile::MAX_FILE_BYTES - 40) near += "k" + std::to_string(near.size()) + "=1\n";
        // The padding stops within 40 bytes of the bound but still under it, so the file is
        // readable. The run then adds bestDistance=12345, totalSuppli=300 and totalNearMisses=40,
        // which take 19 + 16 + 19 = 54 bytes with their line ends, and goes over.
        write_raw(near);
        {
            // Declared before progress, so it is destroyed after it. Leaving the block ends the
            // background writing before the file is examined.
            std::optional<zelmor::BackgroundSettingsWrites> writes;
            if (background) writes.emplace();
            Progress progress(dir);
            ASSERT_EQ(progress.best, 500);
            ::testing::internal::CaptureStderr();
            progress.record(12345.0, 9000, 300, 40);
            // The refusal has to be on stderr by the time record returns, in the background as
            // well.
            EXPECT_NE(::testing::internal::GetCapturedStderr().find("not written"), std::string::npos);
        }
        EXPECT_LE(test::read_file(path).size(), ConfigFile::MAX_FILE_BYTES);
        EXPECT_EQ(Progress(dir).best, 500) << "background " << background;
        // Clears any copy set aside, so the second pass starts afresh. Removing a file that is not
        // there is no error.
        std::filesystem::remove(path + ".bad");
    }
}

TEST_F(ProgressStore, AnOversizedFileIsNotReadAndIsKeptAsBad) {
    // A file that parses, but far larger than any settings file: refused unread, never rewritten.
    std::string huge = "[zelmor]\nbest=5000\n[progress]\n";
    while (huge.size() <= ConfigFile::MAX_FILE_BYTES) huge += "padding" + std::to_string(huge.size()) + "=1\n";
    // The loop ends only once the text is longer than the bound, so the size alone is what gets it
    // refused.
    write_raw(huge);
    Progress progress(dir);
    // best=5000 is well formed but is not taken, because an oversized file counts as absent.
    EXPECT_EQ(progress.best, 0);
    progress.record(10.0, 7, 0, 0);
    EXPECT_EQ(test::read_file(path + ".bad").size(), huge.size());
    // With nothing read from the old file, the run's 7 is the best in the new one.
    EXPECT_EQ(file_on_disk().get_int("zelmor", "best"), 7);
}

TEST_F(ProgressStore, TemporaryFilesOfAKilledSaveGoAtStartUpAndNothingElse) {
    write_raw("[zelmor]\nbest=3\n");
    // Leftovers are recognised by the settings file's name, then ".tmp." and exactly six
    // characters. The names to keep each miss that: five characters, something after the six,
    // another file's name, or no ".tmp." at all.
    const std::vector<std::string> stale = {"zelmor.cfg.tmp.AbC123", "zelmor.cfg.tmp.zzzzzz"};
    const std::vector<std::string> kept = {"zelmor.cfg.tmp.short", "zelmor.cfg.tmp.AbC123.x", "other.cfg.tmp.AbC123",
                                           "zelmor.cfg.bad"};
    for (const auto& name : stale) test::write_file(dir + "/" + name, "half");
    for (const auto& name : kept) test::write_file(dir + "/" + name, "not ours");
    // Written before this process started, as by a run that was killed.
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Both groups get the same old time, so only the name can decide between them.
    for (const auto& name : stale) std::filesystem::last_write_time(dir + "/" + name, before);
    for (const auto& name : kept) std::filesystem::last_write_time(dir + "/" + name, before);
    // This name fits the pattern, so only its age protects it: it could belong to a write still in
    // progress.
    test::write_file(dir + "/zelmor.cfg.tmp.NEW456", "a write under way"); // newer than the process

    // The clean-up happens in the constructor; no save is needed to start it.
    Progress progress(dir);
    EXPECT_EQ(progress.best, 3);
    std::vector<std::string> expected = kept;
    expected.push_back("zelmor.cfg");
    expected.push_back("zelmor.cfg.tmp.NEW456");
    // The whole directory listing is compared, so the expected names must be in sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::list_dir(dir), expected);
}

TEST_F(ProgressStore, StoredValuesOfAnotherTypeFallBack) {
    // Text and a boolean stand where integers belong, and integers where a flag and a name belong.
    // Only quarters has the right type.
    write_raw("[zelmor]\nbest=\"lots\"\ntotalSuppli=true\nquarters=4\n[progress]\nintroSeen=1\nplayerName=7\n");
    Progress progress(dir);
    EXPECT_EQ(progress.best, 0);
    EXPECT_EQ(progress.total_suppli, 0);
    // A wrong type costs only its own key; the good value in the same section is still read.
    EXPECT_EQ(progress.quarters_cleared, 4);
    EXPECT_FALSE(progress.load_bool("introSeen", false));
    EXPECT_EQ(progress.load_text("playerName", "none"), "none");
    // load_value returns what is stored, whatever the type of the fallback, whereas load_text
    // above falls back when the value is not text.
    EXPECT_EQ(progress.load_value("playerName", false), ConfigValue(std::int64_t{7}));
    // A key with a space in it is refused, and save_value reports that by returning false.
    EXPECT_FALSE(progress.save_value("bad key", true));
}

TEST_F(ProgressStore, WrittenInTheBackgroundEveryReaderSeesTheLastWriteAndTheEndWritesIt) {
    const std::string junk = "[zelmor]\nbest=\"oops\n";
    write_raw(junk);
    {
        // Background writing lasts as long as this object. Declared first in the block, it is
        // destroyed last, and the writes must be finished by then.
        const zelmor::BackgroundSettingsWrites background;
        Progress progress(dir);
        progress.record(300.0, 120, 4, 2);
        ASSERT_TRUE(progress.save_value("introSeen", true));
        ASSERT_TRUE(zelmor::Preferences(dir).set_muted(true));
        // Whether the disk has them yet or not.
        const Progress again(dir);
        EXPECT_EQ(again.best, 120);
        EXPECT_TRUE(again.load_bool("introSeen"));
        EXPECT_TRUE(zelmor::Preferences(dir).muted());
        // The copy made for replays must include the waiting statistics as well.
        EXPECT_NE(again.copy_for_replays().find("best=120"), std::string::npos);
    }
    // Read straight from the disk after the block, so this checks that the background writes were
    // really completed.
    const ConfigFile file = file_on_disk();
    EXPECT_EQ(file.get_int("zelmor", "best"), 120);
    EXPECT_TRUE(file.get_bool("progress", "introSeen"));
    EXPECT_TRUE(file.get_bool("preferences", "muted"));
    EXPECT_EQ(test::read_file(path + ".bad"), junk) << "the unreadable file is kept";
    EXPECT_EQ(test::permissions(path), 0600);
}
