// The intro film through the real game: the first launch that must be watched, the later ones
// that a tap skips, the film following the frame clock, its cover scaling, a missing picture,
// and the game's answers to the film's moments.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/canvas_item.hpp"
#include "engine/image.hpp"
#include "game/art/rider.hpp"
#include "game/intro/intro.hpp"
#include "game/save/progress.hpp"
#include "game/screens/guide.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Intro;
using zelmor::Progress;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;
using zelmor::testing::TempDir;

namespace {

void write_settings(const std::string& dir, const std::string& text) {
    std::ofstream(std::filesystem::path(dir) / "zelmor.cfg") << text;
}

bool stored(const std::string& dir, std::string_view key) { return Progress(dir).load_bool(key); }

// A launch whose film is running, with the number of `finished` it has sent.
struct Launch {
    explicit Launch(const std::string& dir) : h(HarnessOptions{.user_data = dir, .intro = true}) {
        h.finish_startup();
        film = h->intro.get();
        if (film) film->finished.connect([this] { ++finished; });
    }
    GameHarness h;
    Intro* film = nullptr;
    int finished = 0;
};

TEST(Intro, FirstLaunchMustBeWatchedAndIsStoredAsSeenAtOnce) {
    TempDir dir;
    Launch launch(dir.path());
    ASSERT_NE(launch.film, nullptr);
    EXPECT_EQ(launch.h->state, Game::State::INTRO);
    EXPECT_EQ(launch.film->skip_label()->text(), "");
    // Stored before the film has played: a launch closed now counts as having seen it.
    EXPECT_TRUE(stored(dir.path(), Progress::INTRO_SEEN));
    for (int i = 0; i < 3; ++i) {
        launch.h.tap({540, 960});
        launch.h.step();
    }
    EXPECT_EQ(launch.h->state, Game::State::INTRO);
    EXPECT_TRUE(launch.h->intro.is_valid());
    // 145 pictures at 24 a second: about 6.04 s, then the guide (never read) instead of the menu.
    launch.h.step(int(6.1 * 60));
    EXPECT_EQ(launch.finished, 1);
    EXPECT_FALSE(launch.h->intro.is_valid());
    EXPECT_EQ(launch.h->state, Game::State::MENU);
    EXPECT_TRUE(launch.h->guide.is_valid());
    EXPECT_FALSE(launch.h->menu_root->visible);
    EXPECT_NEAR(launch.h->speed, 0.4 * Game::BASE_SPEED, 1e-9);
}

TEST(Intro, LaterLaunchesSkipOnATapAndTheMenuFollows) {
    TempDir dir;
    write_settings(dir.path(), "[progress]\nintroSeen=true\nguideSeen=true\n");
    Launch launch(dir.path());
    ASSERT_NE(launch.film, nullptr);
    EXPECT_EQ(launch.film->skip_label()->text(), "TOCCA PER SALTARE");
    EXPECT_TRUE(launch.film->sound().is_playing());
    launch.h.step(10);
    launch.h.tap({540, 960});
    EXPECT_EQ(launch.finished, 1);
    EXPECT_FALSE(launch.film->sound().is_playing());
    EXPECT_EQ(launch.h->state, Game::State::MENU);
    launch.h.step();
    EXPECT_FALSE(launch.h->intro.is_valid());
    EXPECT_FALSE(launch.h->guide.is_valid());
    EXPECT_TRUE(launch.h->menu_root->visible);
    EXPECT_TRUE(launch.h->hud->visible);
    EXPECT_TRUE(launch.h->rider->visible);
    // The next tap belongs to the menu, and the film never finishes twice.
    launch.h.tap({540, 960});
    launch.h.step();
    EXPECT_EQ(launch.h->state, Game::State::PLAYING);
    EXPECT_EQ(launch.finished, 1);
}

TEST(Intro, ALongFrameJumpsPicturesWithoutShowingThoseBetween) {
    TempDir dir;
    Launch launch(dir.path());
    ASSERT_NE(launch.film, nullptr);
    launch.h.step(30);
    const int before = launch.film->_shown;
    launch.h.app().step_frame(0.2);
    EXPECT_GE(launch.film->_shown - before, 4);
    EXPECT_LE(launch.film->_shown - before, 5);
    // The pictures jumped over are dropped: no more than a dozen ahead are ever in flight.
    EXPECT_LE(launch.film->pictures_in_flight(), size_t(Intro::AHEAD));
}

TEST(Intro, MomentsReachTheGameOnceEach) {
    TempDir dir;
    Launch launch(dir.path());
    ASSERT_NE(launch.film, nullptr);
    int stares = 0, mounts = 0, kicks = 0;
    launch.film->stare.connect([&] { ++stares; });
    launch.film->mounted.connect([&] { ++mounts; });
    launch.film->kick.connect([&] { ++kicks; });
    EXPECT_FALSE(launch.h->rider->visible);
    while (launch.film->_shown < Intro::STARE_AT) launch.h.step();
    EXPECT_EQ(stares, 1);
    EXPECT_GT(launch.h->_shake, 1.0);
    while (launch.film->_shown < Intro::KICK_AT) launch.h.step();
    EXPECT_EQ(mounts, 1);
    EXPECT_EQ(kicks, 1);
    EXPECT_TRUE(launch.h->rider->visible); // faded in under the film
    // The game's smoke and glare lie over the film, in its layer (drawn with the interface, sharp
    // at any render scale of the world), at its tail lamp.
    auto* layer = dynamic_cast<eng::CanvasLayer*>(launch.film->parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_GE(layer->layer, launch.h.app().renderer().interface_layer());
    const auto puffs = zelmor::testing::named_children(layer, "intro_puff");
    ASSERT_FALSE(puffs.empty());
    EXPECT_GT(puffs[0]->effective_z(), launch.film->effective_z());
    const eng::Vec2 lamp = launch.film->to_screen(Intro::TAIL_LAMP);
    EXPECT_NEAR(puffs[0]->position.x, lamp.x, 1e-6);
    EXPECT_NEAR(puffs[0]->position.y, lamp.y, 1e-6);
    launch.h.step(60);
    EXPECT_EQ(stares + mounts + kicks, 3);
    // When it ends, its layer goes with it.
    const eng::Handle<eng::Node> held(layer);
    launch.h.step(int(3 * 60));
    EXPECT_EQ(launch.h->state, Game::State::MENU);
    EXPECT_FALSE(held.is_valid());
}

// A film folder holding only a square first picture: the rest are missing.
class IntroFolder : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Image square(1080, 1080, {0.8, 0.2, 0.2, 1});
        ASSERT_TRUE(square.save_jpeg(frames.path() + "/f001.jpg", 80));
        Intro::set_frames_dir(frames.path());
    }
    void TearDown() override { Intro::set_frames_dir(std::string(ZELMOR_SOURCE_DIR) + "/assets/video/frames"); }
    TempDir frames, dir;
};

TEST_F(IntroFolder, ASquarePictureCoversTheViewAndMissingOnesLeaveItThere) {
    Launch launch(dir.path());
    ASSERT_NE(launch.film, nullptr);
    ASSERT_EQ(launch.film->_shown, 1);
    // 1920 / 1080: the picture fills the height and is cut off left and right.
    EXPECT_NEAR(launch.film->picture_scale(), 1.778, 1e-3);
    const eng::Texture* first = launch.film->picture().get();
    launch.h.step(60);
    EXPECT_EQ(launch.film->_shown, 1);
    EXPECT_EQ(launch.film->picture().get(), first);
    // The timing does not suffer: the film still ends after 145/24 s.
    launch.h.step(int(5.2 * 60));
    EXPECT_EQ(launch.finished, 1);
}

TEST_F(IntroFolder, AMissingPictureIsLookedForOnce) {
    ::testing::internal::CaptureStderr();
    {
        Launch launch(dir.path());
        launch.h.step(int(6.1 * 60));
        EXPECT_EQ(launch.finished, 1);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    int reads = 0;
    for (size_t at = err.find("picture unreadable"); at != std::string::npos;
         at = err.find("picture unreadable", at + 1))
        ++reads;
    // Each taken at most once: 2.5 frames of the game a picture of the film were 2.5 reads of it.
    EXPECT_GT(reads, 0);
    EXPECT_LE(reads, Intro::FRAMES - 1) << err.substr(0, 400);
}

TEST(IntroPictures, WithoutTheFirstPictureTheMenuComesAtOnce) {
    TempDir frames, dir;
    Intro::set_frames_dir(frames.path());
    Launch launch(dir.path());
    Intro::set_frames_dir(std::string(ZELMOR_SOURCE_DIR) + "/assets/video/frames");
    EXPECT_EQ(launch.film, nullptr);
    EXPECT_EQ(launch.h->state, Game::State::MENU);
    EXPECT_FALSE(stored(dir.path(), Progress::INTRO_SEEN)) << "the film is still to be seen once it is there";
}

} // namespace
