// The settings file: its text form, its typed values, and writes that never lose the old file.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "engine/config_file.hpp"
#include "engine/paths.hpp"
#include "support/scratch_files.hpp"

using eng::ConfigFile;
using eng::ConfigValue;

namespace {

// Writes the file as text and reads it back into a new object. If the text does not parse, the
// failure is recorded and the result comes back as parse() left it, so the caller's comparison
// fails as well.
ConfigFile reparsed(const ConfigFile& file) {
    ConfigFile back;
    EXPECT_TRUE(back.parse(file.to_text())) << file.to_text();
    return back;
}

} // namespace

TEST(ConfigFileText, EveryKindOfValueRoundTrips) {
    // Chosen to collide with the format: the ends of the 64-bit range, text holding quotes,
    // backslashes, separators and comment marks, and bytes that are not valid UTF-8. The texts
    // "true" and "42" must come back as text, not as a flag and a number. The NUL case passes its
    // length, 12, because the literal would otherwise end at the NUL.
    const std::vector<ConfigValue> values = {
        std::int64_t{0},
        std::int64_t{-1},
        std::int64_t{INT64_MAX},
        std::int64_t{INT64_MIN},
        true,
        false,
        std::string(),
        std::string("ZELMOR"),
        std::string("  spaces around  "),
        std::string("quote \" and backslash \\ and \\\" both"),
        std::string("line\nbreak\r\nand\ttab"),
        std::string("key=value [section] ; not a comment # nor this"),
        std::string("\"quoted\""),
        std::string("ends with a backslash \\"),
        std::string("true"),
        std::string("42"),
        std::string("SUPPLÌ · città €"),
        std::string("\x01\x1f\x7f control bytes"),
        std::string("nul \0 inside", 12),
        std::string("bad utf-8 \xff\xfe \xc3 \xed\xa0\x80 end"),
        std::string("0123e4567-e89b-12d3-a456-426614174000"),
    };
    ConfigFile file;
    // Each value gets its own key, k0 onwards, in one section, so the index in a failure message
    // points at the entry in the list.
    for (size_t i = 0; i < values.size(); ++i) ASSERT_TRUE(file.set_value("s", "k" + std::to_string(i), values[i]));
    const ConfigFile back = reparsed(file);
    for (size_t i = 0; i < values.size(); ++i) {
        const ConfigValue* v = back.get_value("s", "k" + std::to_string(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, values[i]) << "value " << i;
    }
    EXPECT_EQ(back, file);
    // Equal objects are not enough: writing again must give the same bytes, so that repeated saves
    // do not change the file.
    EXPECT_EQ(back.to_text(), file.to_text());
    // Every line stays one line, whatever the texts held.
    const std::string text = file.to_text();
    // One newline for each entry and one for the header: 21 values give 22. A raw line break in
    // any text would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size()) + 1);
}

TEST(ConfigFileText, WritesSectionsAndEntriesInOrder) {
    ConfigFile file;
    file.set_int("zelmor", "best", 1200);
    file.set_bool("progress", "introSeen", true);
    file.set_int("zelmor", "quarters", 3);
    file.set_string("progress", "playerName", "ROMA");
    file.set_int("zelmor", "best", 1500); // an existing key keeps its place
    // Sections stand in the order of their first key, with one blank line between them. The entry
    // best shows its new value but stays ahead of quarters, although it was set again last.
    EXPECT_EQ(file.to_text(), "[zelmor]\nbest=1500\nquarters=3\n\n[progress]\nintroSeen=true\nplayerName=\"ROMA\"\n");
    EXPECT_EQ(file.sections(), (std::vector<std::string>{"zelmor", "progress"}));
    EXPECT_EQ(file.keys("zelmor"), (std::vector<std::string>{"best", "quarters"}));

    EXPECT_TRUE(file.erase_section_key("zelmor", "best"));
    // Erasing reports whether there was something to erase, so the second call on the same key
    // gives false.
    EXPECT_FALSE(file.erase_section_key("zelmor", "best"));
    EXPECT_TRUE(file.erase_section_key("zelmor", "quarters"));
    EXPECT_FALSE(file.has_section("zelmor")) << "a section goes with its last key";
    // Reading from a section that has gone gives the caller's default, like any other miss, and
    // does not bring the section back.
    EXPECT_EQ(file.get_int("zelmor", "quarters", -7), -7);
    EXPECT_EQ(file.to_text(), "[progress]\nintroSeen=true\nplayerName=\"ROMA\"\n");
}

TEST(ConfigFileText, TypedReadsFallBackOnMissingOrOtherType) {
    ConfigFile file;
    file.set_int("a", "n", 5);
    file.set_bool("a", "b", true);
    file.set_string("a", "t", "x");
    // Values are not converted between kinds: a flag is not read as 0 or 1, nor a number as its
    // digits. A value of the wrong kind is treated like a missing one.
    EXPECT_EQ(file.get_int("a", "b", 9), 9);
    EXPECT_EQ(file.get_int("a", "t", 9), 9);
    EXPECT_FALSE(file.get_bool("a", "n", false));
    EXPECT_EQ(file.get_string("a", "n", "d"), "d");
    EXPECT_EQ(file.get_string("missing", "t", "d"), "d");
    EXPECT_EQ(file.get_int("a", "n", 9), 5);
    EXPECT_TRUE(file.get_bool("a", "b", false));
    EXPECT_EQ(file.get_string("a", "t"), "x");
}

TEST(ConfigFileText, RefusesNamesThatCouldBreakTheFile) {
    // Names are written bare, with no quoting, so anything that could be read as a bracket, an
    // equals sign, a comment, a quote or a line end is refused. Spaces, tabs and letters outside
    // ASCII are refused too.
    const std::vector<std::string> bad = {"", "a b", "a=b", "[a]", "a]", "a\"", "a\n", ";a", "#a", "à", "a\tb"};
    for (const std::string& name : bad) {
        ConfigFile file;
        EXPECT_FALSE(file.set_int(name, "k", 1)) << name;
        EXPECT_FALSE(file.set_int("s", name, 1)) << name;
        // Also shows that a refusal leaves no trace: the good section name must not stay behind as
        // an empty section when the key is bad.
        EXPECT_TRUE(file.empty()) << name;
    }
    ConfigFile file;
    EXPECT_TRUE(file.set_int("Sec_1.x-y", "player_Test.Name-2", 1));
    EXPECT_EQ(reparsed(file), file);
}

TEST(ConfigFileText, ReadsHandWrittenForms) {
    struct Case {
        const char* text;
        const char* key;
        ConfigValue value;
    };
    const std::vector<Case> cases = {
        {"[s]\nk=1", "k", std::int64_t{1}},           // no final newline
        {"\xEF\xBB\xBF[s]\r\nk=true\r\n", "k", true}, // BOM and CRLF
        {"; comment\n# another\n\n  [s]  \n  k  =  -12  \n", "k", std::int64_t{-12}},
        {"[s]\nk=007", "k", std::int64_t{7}},
        {"[s]\nk=\"\\u00cc \\u20ac \\x41\"", "k", std::string("\xC3\x8C \xE2\x82\xAC A")},
        {"[s]\nk=\"raw\ttab\"", "k", std::string("raw\ttab")},
        {"[s]\nk=1\nk=2", "k", std::int64_t{2}}, // the last one wins
        {"[s]\nk=\"a=b\"", "k", std::string("a=b")},
    };
    for (const Case& c : cases) {
        ConfigFile file;
        ASSERT_TRUE(file.parse(c.text)) << c.text;
        const ConfigValue* v = file.get_value("s", c.key);
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
        // However loosely the input was written, saving it gives the normal form, and that must
        // read back as the same content.
        EXPECT_EQ(reparsed(file), file) << c.text;
    }
}

TEST(ConfigFileText, RejectsMalformedTextAndKeepsNothing) {
    struct Case {
        std::string text;
        int line;
    };
    // Lines count from 1 and the first bad one is reported. In the number case twenty digits
    // exceed the largest 64-bit value, which has nineteen, and must fail instead of wrapping. The
    // NUL case gives its length, 11, so that the bytes after the NUL are part of the input.
    const std::vector<Case> cases = {
        {"k=1", 1},                              // an entry before any section
        {"[s]\nk", 2},                           // no value
        {"[s]\nk=", 2},                          // empty value
        {"[s\nk=1", 1},                          // open bracket
        {"[a b]\n", 1},                          // bad section name
        {"[s]\nk k=1", 2},                       // bad key
        {"[s]\nk=tru", 2},                       // unknown word
        {"[s]\nk=1.5", 2},                       // not a whole number
        {"[s]\nk=+1", 2},                        //
        {"[s]\nk=99999999999999999999", 2},      // beyond 64 bits
        {"[s]\nk=\"open", 2},                    // unterminated text
        {"[s]\nk=\"a\" b", 2},                   // junk after the text
        {"[s]\nk=\"\\q\"", 2},                   // unknown escape
        {"[s]\nk=\"\\x4\"", 2},                  // short escape
        {"[s]\nk=\"\\ud800\"", 2},               // a lone surrogate
        {"[s]\nk=\"ends with \\\"", 2},          // the quote is escaped
        {"[s]\nk=1\n\x01", 3},                   // a control byte
        {std::string("[s]\nk=\"a\0b\"", 11), 2}, // a raw NUL
    };
    for (const Case& c : cases) {
        ConfigFile file;
        // The object starts with an entry so that the check for emptiness means something: a
        // failed parse must drop the old content as well as what it had read before the bad line.
        file.set_int("old", "x", 1);
        int line = 0;
        EXPECT_FALSE(file.parse(c.text, &line)) << c.text;
        EXPECT_TRUE(file.empty()) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(ConfigFileText, KeepingWhatReadsLeavesOutOnlyTheLinesThatDoNot) {
    struct Case {
        std::string text;
        std::vector<int> dropped;
        std::string kept; // the text of what was kept
    };
    const std::vector<Case> cases = {
        {"[a]\nx=1\ny=abc\nz=true\n", {3}, "[a]\nx=1\nz=true\n"},
        {"k=1\n[a]\nx=1\n", {1}, "[a]\nx=1\n"},                                 // before any section
        {"[a]\nx=1\n[b c]\ny=2\n[d]\nz=3\n", {3, 4}, "[a]\nx=1\n\n[d]\nz=3\n"}, // a header's entries go with it
        {"[a]\nx=\"open\ny=\"\x01\"\nz=\"ok\"\n", {2, 3}, "[a]\nz=\"ok\"\n"},
        {"[a]\n\x7f\nx=1", {2}, "[a]\nx=1\n"},
        {"[a]\nx=1\nx=oops\n", {3}, "[a]\nx=1\n"}, // a damaged repeat leaves the first
    };
    for (const Case& c : cases) {
        ConfigFile file;
        ASSERT_TRUE(file.parse_keeping_what_reads(c.text)) << c.text;
        EXPECT_EQ(file.dropped_lines(), c.dropped) << c.text;
        EXPECT_EQ(file.to_text(), c.kept) << c.text;
        // The strict parser must refuse each of these texts, which confirms that the damage is
        // real and that only the tolerant call accepts it.
        ConfigFile strict;
        EXPECT_FALSE(strict.parse(c.text)) << c.text;
    }
    ConfigFile file;
    // When lines were dropped and nothing could be kept the answer is false, so the caller can
    // tell a ruined file from a damaged one.
    EXPECT_FALSE(file.parse_keeping_what_reads("garbage\n\x01\n"));
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(file.dropped_lines(), (std::vector<int>{1, 2}));
    // A text with no entries is not damage, so this succeeds. It also shows that the list of
    // dropped lines starts afresh with each parse.
    EXPECT_TRUE(file.parse_keeping_what_reads("; only a comment\n"));
    EXPECT_TRUE(file.dropped_lines().empty());
}

class ConfigFileOnDisk : public ::testing::Test {
protected:
    test::TempDir dir;
    // Initialised from `dir`, so it has to be declared after it.
    std::string path = dir.file("zelmor.cfg");

    // Builds an equal object on each call, which lets tests compare a loaded file with a new
    // sample. The text holds quotes and a newline, so the escapes are exercised on disk too.
    static ConfigFile sample() {
        ConfigFile file;
        file.set_int("zelmor", "best", 4321);
        file.set_string("progress", "playerSecret", "s3cr3t \"x\"\n");
        return file;
    }
};

TEST_F(ConfigFileOnDisk, SavesAPrivateFileAndLoadsItBack) {
    ConfigFile file;
    // A missing file has a result of its own, so a first run can be told from a file that exists
    // but cannot be read.
    EXPECT_EQ(file.load(path), ConfigFile::LoadResult::ABSENT);

    // The mask belongs to the whole process. It is put back before the assertion below, which
    // would otherwise leave the function on failure with the mask still at 0.
    const mode_t old_mask = ::umask(0); // even a permissive umask must not widen the file
    const bool saved = sample().save(path);
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(test::permissions(path), 0600);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"zelmor.cfg"}) << "no temporary file left";

    EXPECT_EQ(file.load(path), ConfigFile::LoadResult::OK);
    EXPECT_EQ(file, sample());

    // A replacement written over a file that had wider permissions is private again.
    ::chmod(path.c_str(), 0644);
    // The file on disk has just been opened to 0644. Saving must give the replacement 0600 and not
    // copy the mode of the file it replaces.
    file.set_int("zelmor", "best", 5000);
    ASSERT_TRUE(file.save(path));
    EXPECT_EQ(test::permissions(path), 0600);
    ConfigFile again;
    ASSERT_EQ(again.load(path), ConfigFile::LoadResult::OK);
    EXPECT_EQ(again.get_int("zelmor", "best"), 5000);
}

TEST_F(ConfigFileOnDisk, AFullDiskLeavesTheOldFileWhole) {
    ASSERT_TRUE(sample().save(path));
    const std::string before = test::read_file(path);

    ConfigFile bigger = sample();
    bigger.set_string("progress", "playerName", std::string(4096, 'A'));
    // Declared outside the block so that the result is checked only after the limit has gone, when
    // the test itself reads files and may write messages.
    bool saved;
    {
        // The new text holds over 4096 bytes and the limit is 64, so the write fails partway. The
        // old file can only stay whole if the new text goes to another file first.
        test::FileSizeLimit full_disk(64);
        saved = bigger.save(path);
    }
    EXPECT_FALSE(saved) << "a failed write must not be reported as done";
    EXPECT_EQ(test::read_file(path), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"zelmor.cfg"}) << "no temporary file left";
}

TEST_F(ConfigFileOnDisk, AFailedRenameLeavesNoTemporaryFile) {
    // A non-empty directory where the file should go: the final rename cannot happen.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    test::write_file(path + "/inside", "x");
    ConfigFile file;
    // The path exists but cannot be read as a file, which is reported apart from ABSENT and from
    // UNPARSEABLE.
    EXPECT_EQ(file.load(path), ConfigFile::LoadResult::UNREADABLE);
    EXPECT_FALSE(sample().save(path));
    // Only the directory may remain: by the time the rename fails the temporary file has been
    // written, and save() has to remove it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"zelmor.cfg"});
}

TEST_F(ConfigFileOnDisk, KeepsAnUnreadableFileBesideTheNewOne) {
    const std::string junk1 = "[zelmor\nbest=lots\n";
    // Starts with a NUL, so the length 9 is given; otherwise the string would be empty.
    const std::string junk2 = std::string("\x00\x01garbage", 9);
    test::write_file(path, junk1);
    ConfigFile file;
    EXPECT_EQ(file.load(path), ConfigFile::LoadResult::UNPARSEABLE);
    EXPECT_TRUE(file.empty());
    // Asked before the save, while no kept file exists, so the plain .bad name is still free.
    EXPECT_EQ(eng::kept_file_name(path), path + ".bad");

    // Here the damaged file must first be put aside under that name and then the new one written
    // in its place, so neither the old bytes nor the new settings are lost.
    ASSERT_TRUE(sample().save(path, {0600, true}));
    EXPECT_EQ(test::read_file(path + ".bad"), junk1);
    EXPECT_EQ(file.load(path), ConfigFile::LoadResult::OK);
    EXPECT_EQ(file, sample());

    test::write_file(path, junk2);
    ASSERT_TRUE(sample().save(path, {0600, true}));
    EXPECT_EQ(test::read_file(path + ".bad"), junk1) << "an older kept file is never overwritten";
    // The name .bad is taken by now, so the second damaged file gets the next free one, with .1
    // added.
    EXPECT_EQ(test::read_file(path + ".bad.1"), junk2);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"zelmor.cfg", "zelmor.cfg.bad", "zelmor.cfg.bad.1"}));
}

// The environment is shared by every test in the process, so both variables are recorded before
// each test and put back after it, even when an assertion ends the test early.
class UserDataDir : public ::testing::Test {
protected:
    void SetUp() override {
        save("XDG_DATA_HOME", xdg_);
        save("HOME", home_);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", xdg_);
        restore("HOME", home_);
    }

private:
    static void save(const char* name, std::optional<std::string>& slot) {
        // The value is copied because the pointer from getenv may no longer be valid once setenv
        // changes the variable. An unset variable leaves the slot empty.
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) ::setenv(name, slot->c_str(), 1);
        else ::unsetenv(name);
    }
    // Optional, so that a variable that was unset is told from one set to an empty text; the first
    // must be removed again and not set to "".
    std::optional<std::string> xdg_, home_;
};

TEST_F(UserDataDir, FollowsXdgThenHome) {
    ::setenv("HOME", "/home/rider", 1);
    eng::AppInfo app;
    app.data_dir_name = "zelmor"; // the application names its directory
    struct Case {
        const char* xdg; // nullptr: unset
        const char* expected;
    };
    // An empty or a relative XDG_DATA_HOME counts as unset, so these fall back to the folder under
    // HOME. Only the absolute path is used, with the application's directory name added.
    const std::vector<Case> cases = {
        {"/data/xdg", "/data/xdg/zelmor"},
        {nullptr, "/home/rider/.local/share/zelmor"},
        {"", "/home/rider/.local/share/zelmor"},
        {"relative/dir", "/home/rider/.local/share/zelmor"}, // the XDG rules ignore relative paths
    };
    for (const Case& c : cases) {
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(eng::default_user_data_dir(app), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(UserDataDir, IsCreatedPrivateWhenMissing) {
    test::TempDir dir;
    // Two levels are missing here, share and zelmor, so the parent has to be made along the way.
    const std::string nested = dir.file("share/zelmor");
    ASSERT_TRUE(eng::ensure_directory(nested));
    EXPECT_EQ(test::permissions(nested), 0700);
    EXPECT_TRUE(eng::ensure_directory(nested + "/")) << "an existing directory is fine";

    test::write_file(dir.file("file"), "x");
    // Something that is not a directory stands in the way, first as the target itself and then as
    // its parent. Both must give false, so that a caller does not go on to save there.
    EXPECT_FALSE(eng::ensure_directory(dir.file("file")));
    EXPECT_FALSE(eng::ensure_directory(dir.file("file/below")));
}
