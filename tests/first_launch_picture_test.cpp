// The first launch as drawn by the software renderer: film pictures in the game, every guide page,
// the portrait ("face"), and the files of "riderpng" (headless, yet really drawn) and "shot".
// With ZELMOR_SHOTS set to a directory the pictures are also kept there to be looked at.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/image.hpp"
#include "game/art/palette.hpp"
#include "game/art/zelmor_art.hpp"
#include "game/intro/intro.hpp"
#include "game/screens/guide.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Guide;
using zelmor::Intro;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;
using zelmor::testing::TempDir;

namespace {

class FirstLaunchPicture : public ::testing::Test {
protected:
    TempDir scratch;

    eng::Image shot(GameHarness& h, const std::string& name) {
        const char* keep = std::getenv("ZELMOR_SHOTS");
        const std::string dir = keep && *keep ? keep : scratch.path();
        const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
        EXPECT_TRUE(h.app().save_screenshot(path));
        auto img = eng::Image::load(path);
        EXPECT_TRUE(img.has_value());
        return img ? std::move(*img) : eng::Image(1, 1);
    }

    static void run_until_quit(GameHarness& h, int frames) {
        for (int i = 0; i < frames && !h.app().tree().quit_requested(); ++i) h.step();
        EXPECT_TRUE(h.app().tree().quit_requested());
    }
};

TEST_F(FirstLaunchPicture, FilmPicturesCoverTheViewAndTheGameDrawsOverTheKick) {
    GameHarness h({.draw = true, .intro = true});
    h.finish_startup();
    Intro* film = h->intro.get();
    ASSERT_NE(film, nullptr);
    for (int at : {20, 50, Intro::KICK_AT + 3}) {
        while (film->_shown < at) h.step();
        const eng::Image img = shot(h, "film-" + std::to_string(at));
        // No backdrop (black) shows at the corners: the picture covers the whole view, even
        // where the close-up's vignette darkens it to a few 255ths.
        const eng::Color corner = img.get_pixel(2, 2);
        EXPECT_GT(corner.r + corner.g + corner.b, 0.012) << at;
    }
    // Just after the kick the game's red glare lies over the film's tail lamp.
    const eng::Vec2 lamp = film->to_screen(Intro::TAIL_LAMP);
    const eng::Image img = shot(h, "film-kick");
    const eng::Color glare = img.get_pixel(int(lamp.x), int(lamp.y));
    EXPECT_GT(glare.r, 0.8);
    EXPECT_GT(glare.r, glare.b + 0.2);
}

TEST_F(FirstLaunchPicture, EveryGuidePage) {
    GameHarness h({.switches = {"guide"}, .draw = true});
    h.finish_startup();
    h.step(20); // past the boot cover's fade
    for (int page = 0; page < Guide::PAGES; ++page) {
        SCOPED_TRACE(page);
        ASSERT_NE(h->guide.get(), nullptr);
        h.step(2);
        const eng::Image img = shot(h, "guide-page" + std::to_string(page));
        const eng::Color road = img.get_pixel(150, 1330);
        EXPECT_NEAR(road.r, 0.11, 0.02);
        EXPECT_NEAR(road.b, 0.14, 0.02);
        const eng::Color dot = img.get_pixel(472 + 34 * page, 1699);
        EXPECT_GT(dot.r, 0.9);
        EXPECT_GT(dot.g, 0.6);
        const eng::Color other = img.get_pixel(472 + 34 * ((page + 1) % Guide::PAGES), 1699);
        EXPECT_LT(other.r, 0.6);
        h.tap({540, 900});
    }
}

TEST_F(FirstLaunchPicture, Portrait) {
    GameHarness h({.switches = {"face"}, .draw = true});
    h.finish_startup();
    h.step(20);
    const eng::Image img = shot(h, "face");
    EXPECT_FALSE(h->menu_root->visible);
    // The canvas lands at the view's centre less 0.9 of its size, at scale 1.8.
    auto at = [](double x, double y) {
        const eng::Vec2 origin = eng::Vec2{540, 960} - zelmor::ZelmorArt::FACE_SIZE * 0.9;
        return origin + eng::Vec2{zelmor::ZelmorArt::CX + x, y} * 1.8;
    };
    const eng::Vec2 strap = at(-90, 466), beard = at(0, 350), pendant = at(0, 469);
    EXPECT_GT(img.get_pixel(int(strap.x), int(strap.y)).r, 0.8);     // the white vest
    EXPECT_LT(img.get_pixel(int(beard.x), int(beard.y)).r, 0.3);     // the dark beard
    EXPECT_GT(img.get_pixel(int(pendant.x), int(pendant.y)).r, 0.8); // the gold pendant
    EXPECT_LT(img.get_pixel(int(pendant.x), int(pendant.y)).b, 0.5);
}

TEST_F(FirstLaunchPicture, RiderPicturesAreReallyDrawnEvenHeadless) {
    GameHarness h({.switches = {"riderpng"}});
    h.finish_startup();
    run_until_quit(h, 30);
    for (const char* pose : {"zelmor-tmax", "zelmor-impennata"}) {
        SCOPED_TRACE(pose);
        auto img = eng::Image::load(h.user_data() + "/" + pose + ".png");
        ASSERT_TRUE(img.has_value());
        EXPECT_EQ(img->width(), 640);
        EXPECT_EQ(img->height(), 1040);
        EXPECT_EQ(img->get_pixel(2, 2).a, 0.0); // transparent around the rider
        // The rider's body at its origin, not the flat fill of a headless bake.
        const eng::Color body = img->get_pixel(320, 700);
        EXPECT_GT(body.a, 0.9);
        EXPECT_FALSE(std::fabs(body.r - 0.07) < 0.01 && std::fabs(body.b - 0.08) < 0.01);
    }
}

TEST_F(FirstLaunchPicture, ShotWritesThreeScreenshotsAndQuits) {
    GameHarness h({.switches = {"shot"}, .draw = true});
    h.finish_startup();
    run_until_quit(h, 3 * 95);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::filesystem::exists(h.user_data() + "/shot" + std::to_string(i) + ".png"));
}

} // namespace
