// The desktop preferences: the sound off, the window's size and fullscreen, kept in a section of
// their own beside the statistics and applied at the next launch.
#include <gtest/gtest.h>

#include "engine/config_file.hpp"
#include "engine/translate.hpp"
#include "game/save/preferences.hpp"
#include "game/save/progress.hpp"
#include "game/sound/audio.hpp"
#include "support/game_harness.hpp"
#include "support/scratch_files.hpp"

using eng::App;
using zelmor::Preferences;
using zelmor::Progress;

namespace {

// Each test gets a fresh directory, and path names the same file that Preferences(dir.path()) and
// Progress(dir.path()) use, so a test can plant raw text or read the result. dir stays declared
// before path, because path's initialiser calls dir.file.
struct PreferencesStore : ::testing::Test {
    test::TempDir dir;
    std::string path = dir.file("zelmor.cfg");
};

TEST_F(PreferencesStore, RoundTripBesideTheStatisticsWithoutTouchingThem) {
    Preferences prefs(dir.path());
    EXPECT_FALSE(prefs.muted());
    EXPECT_EQ(prefs.window(), App::WindowState{});
    {
        Progress progress(dir.path());
        progress.record(1234.0, 5678, 12, 3);
        ASSERT_TRUE(progress.save_value(Progress::POTHOLE_TAUGHT, true));
    }
    // The file as text with the preferences section taken out, captured before any preference is
    // written. The same load, erase and to_text after the writes must give an equal string.
    const std::string stats_before = [&] {
        eng::ConfigFile f;
        f.load(path);
        f.erase_section(Preferences::SECTION);
        return f.to_text();
    }();

    ASSERT_TRUE(prefs.set_muted(true));
    ASSERT_TRUE(prefs.set_window({600, 1000, true}));
    // A second object built after the writes, so the values it returns come from what was stored
    // and not from the fields of prefs.
    Preferences again(dir.path());
    EXPECT_TRUE(again.muted());
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the commas.
    EXPECT_EQ(again.window(), (App::WindowState{600, 1000, true}));
    ASSERT_TRUE(again.set_muted(false));
    EXPECT_FALSE(again.muted());
    EXPECT_EQ(again.window(), (App::WindowState{600, 1000, true})) << "one key written, the others kept";

    eng::ConfigFile f;
    ASSERT_EQ(f.load(path), eng::ConfigFile::LoadResult::OK);
    EXPECT_TRUE(f.has_section(Preferences::SECTION));
    f.erase_section(Preferences::SECTION);
    EXPECT_EQ(f.to_text(), stats_before);
    EXPECT_EQ(test::permissions(path), 0600);

    // The statistics written after keep the preferences.
    Progress progress(dir.path());
    // 5678 is the score given to record above, so writing the preferences did not lose it.
    EXPECT_EQ(progress.best, 5678);
    progress.record(10.0, 1, 1, 1);
    EXPECT_EQ(Preferences(dir.path()).window(), (App::WindowState{600, 1000, true}));
}

TEST_F(PreferencesStore, ASizeNoWindowCanHaveIsForgotten) {
    struct Row {
        const char* text;
        App::WindowState window;
    };
    // One bad dimension drops both, even beside a good 960: zero, negative, far too large, or a
    // quoted string instead of a number. fullscreen is judged apart from them, so the -540 row
    // still yields {0, 0, true}.
    const Row rows[] = {
        {"windowWidth=540\nwindowHeight=960\n", {540, 960, false}},
        {"windowWidth=0\nwindowHeight=960\n", {}},
        {"windowWidth=-540\nwindowHeight=960\nfullscreen=true\n", {0, 0, true}},
        {"windowWidth=540\nwindowHeight=99999999\n", {}},
        {"windowWidth=\"540\"\nwindowHeight=960\n", {}},
    };
    for (const Row& r : rows) {
        test::write_file(path, std::string("[preferences]\n") + r.text);
        EXPECT_EQ(Preferences(dir.path()).window(), r.window) << r.text;
    }
    test::write_file(path, "not a settings file");
    EXPECT_FALSE(Preferences(dir.path()).muted());
    // A file it cannot read is kept for the player, not overwritten.
    ASSERT_TRUE(Preferences(dir.path()).set_muted(true));
    EXPECT_TRUE(Preferences(dir.path()).muted());
    EXPECT_EQ(test::read_file(path + ".bad"), "not a settings file");
}

TEST_F(PreferencesStore, TheWindowComesBackUnlessTheCommandLineAsks) {
    ASSERT_TRUE(Preferences(dir.path()).set_window({600, 1000, true}));
    struct Row {
        eng::Options given;
        int w, h;
        bool fullscreen, remembered;
    };
    // Any one of a size, fullscreen or headless given on the command line switches off the whole
    // remembered state. With 540x960 given, the stored fullscreen is dropped too, and with
    // fullscreen alone the size stays 0x0.
    const Row rows[] = {
        {{}, 600, 1000, true, true},
        {{.window_w = 540, .window_h = 960}, 540, 960, false, false},
        {{.fullscreen = true}, 0, 0, true, false},
        {{.headless = true}, 0, 0, false, false},
    };
    for (const Row& r : rows) {
        // apply_window changes the options in place, so each row works on a copy.
        eng::Options o = r.given;
        Preferences(dir.path()).apply_window(o);
        EXPECT_EQ(o.window_w, r.w);
        EXPECT_EQ(o.window_h, r.h);
        EXPECT_EQ(o.fullscreen, r.fullscreen);
        EXPECT_EQ(o.window_remembered, r.remembered);
    }
}

TEST(WindowSize, ARememberedSizeTheDisplayNoLongerHoldsFallsBackToTheDefault) {
    struct Row {
        eng::Options o;
        int usable_w, usable_h;
        std::pair<int, int> size;
    };
    // The default is 1040 * 0.85 = 884 high and 884 * 9 / 16 = 497.25, cut to 497 wide. A
    // remembered 1100 exceeds the usable height 1040, and 2000 exceeds the width 1920, so both
    // fall back. The same 600x1100 without window_remembered is kept.
    const Row rows[] = {
        {{}, 1920, 1040, {497, 884}}, // the default: 9:16 at 85 % of the height
        {{.window_w = 600, .window_h = 1000, .window_remembered = true}, 1920, 1040, {600, 1000}},
        {{.window_w = 600, .window_h = 1100, .window_remembered = true}, 1920, 1040, {497, 884}},
        {{.window_w = 2000, .window_h = 1000, .window_remembered = true}, 1920, 1040, {497, 884}},
        {{.window_w = 600, .window_h = 1100}, 1920, 1040, {600, 1100}}, // asked for: as asked
    };
    for (const Row& r : rows)
        EXPECT_EQ(App::initial_window_size(r.o, r.usable_w, r.usable_h), r.size) << r.o.window_w << "x" << r.o.window_h;
}

TEST(MutedLaunch, AGameMutedLastTimeStartsMuted) {
    test::TempDir dir;
    // Stored before the harness is built, so that the game's start-up finds it.
    ASSERT_TRUE(Preferences(dir.path()).set_muted(true));
    zelmor::testing::GameHarness h({.user_data = dir.path()});
    h.finish_startup();
    ASSERT_TRUE(h->audio);
    EXPECT_TRUE(h->audio->muted());
    EXPECT_EQ(h->mute_button->text(), eng::tr("♪ MUTO")); // in whatever language the machine speaks
    h.tap({150, 1820});                                   // the sound button
    EXPECT_FALSE(h->audio->muted());
    // The tap reaches the file as well as the audio: a new Preferences already reads false while
    // the game is still running.
    EXPECT_FALSE(Preferences(dir.path()).muted());
}

} // namespace

TEST_F(PreferencesStore, TheSettledRenderScaleRoundTripsAndAHandEditIsHandedOnToBeChecked) {
    Preferences prefs(dir.path());
    EXPECT_EQ(prefs.render_scale(), 0.0) << "none kept yet";
    // Written before the scale, so that the later writes have another key to preserve.
    ASSERT_TRUE(prefs.set_muted(true));
    ASSERT_TRUE(prefs.set_render_scale(0.375));
    EXPECT_DOUBLE_EQ(Preferences(dir.path()).render_scale(), 0.375);
    EXPECT_TRUE(Preferences(dir.path()).muted()) << "the other keys kept";
    ASSERT_TRUE(prefs.set_render_scale(0.875));
    EXPECT_DOUBLE_EQ(Preferences(dir.path()).render_scale(), 0.875);
    // The scale is kept as quoted text, not as a bare number, which is why the unquoted
    // renderScale=1 below gives -1.
    EXPECT_NE(test::read_file(path).find("renderScale=\"0.875\""), std::string::npos);

    struct Row {
        const char* text;
        double scale; // -1: not a number the engine could check, refused by it like a wrong step
    };
    // Three outcomes: plain decimal text gives its number, even 0.4; text with a comma, a sign, a
    // stray character, a second point or too many digits gives -1; a missing key gives 0, the same
    // as when none was ever kept.
    const Row rows[] = {
        {"renderScale=\"0.625\"\n", 0.625},
        {"renderScale=\"0.4\"\n", 0.4}, // not a step: the engine refuses it
        {"renderScale=\"0,5\"\n", -1},
        {"renderScale=\"0.5x\"\n", -1},
        {"renderScale=\"\"\n", -1},
        {"renderScale=\"0.50000000000000000000001\"\n", -1},
        {"renderScale=\"0.5.5\"\n", -1},
        {"renderScale=\".\"\n", -1},
        {"renderScale=\"-0.5\"\n", -1},
        {"renderScale=1\n", -1},
        {"muted=true\n", 0},
    };
    for (const Row& r : rows) {
        test::write_file(path, std::string("[preferences]\n") + r.text);
        EXPECT_DOUBLE_EQ(Preferences(dir.path()).render_scale(), r.scale) << r.text;
    }
}
