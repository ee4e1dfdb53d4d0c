// The screens as drawn by the software renderer: the menu, a run with a combo and a boost, a
// pause and the game-over card after a record. Pixels are checked where a fault would show; with
// ZELMOR_SHOTS set to a directory the pictures are also kept there to be looked at.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/image.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Palette;
using zelmor::testing::GameHarness;
using zelmor::testing::TempDir;

namespace {

class ScreensPicture : public ::testing::Test {
protected:
    GameHarness h{{.draw = true}};
    TempDir scratch;

    eng::Image shot(const std::string& name) {
        const char* keep = std::getenv("ZELMOR_SHOTS");
        const std::string dir = keep && *keep ? keep : scratch.path();
        const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
        EXPECT_TRUE(h.app().save_screenshot(path));
        auto img = eng::Image::load(path);
        EXPECT_TRUE(img.has_value());
        return img ? std::move(*img) : eng::Image(1, 1);
    }

    // The brightest pixel (by its largest channel) in a rectangle of the view.
    static eng::Color brightest(const eng::Image& img, int x0, int y0, int x1, int y1) {
        eng::Color best{0, 0, 0, 1};
        double score = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const eng::Color c = img.get_pixel(x, y);
                const double s = std::max({c.r, c.g, c.b});
                if (s > score) score = s, best = c;
            }
        return best;
    }

    void stage_run() {
        h.start_run();
        h.step(20); // past the boot cover's fade
        h->multiplier = 3;
        h->combo = 3;
        h->combo_timer = 5;
        h->boost_timer = 2.6;
        h->suppli = 14;
        h->sbro_charge = 14;
        h->shields = 2;
        h->best_score = 8450;
        h->distance = 1530;
        h->distance_score = 2950;
        h->graze_score = 350;
        h->_start_mission(0);
        h.step(2);
    }
};

} // namespace

TEST_F(ScreensPicture, Menu) {
    h.finish_startup();
    h.step(20); // past the boot cover's fade
    const eng::Image img = shot("menu");
    // The title's letters are pale paper over the darkened road.
    EXPECT_GT(brightest(img, 100, 100, 980, 340).g, 0.6);
    // The invitation is sodium: red above blue.
    const eng::Color invite = brightest(img, 150, 1150, 930, 1240);
    EXPECT_GT(invite.r, invite.b + 0.2);
}

TEST_F(ScreensPicture, RunWithComboAndBoost) {
    stage_run();
    const eng::Image img = shot("run");
    const eng::Color bar = img.get_pixel(360, 1717);
    EXPECT_GT(bar.b, bar.g + 0.15) << "the violet boost bar";
    EXPECT_GT(brightest(img, 76, 130, 260, 220).g, 0.6) << "the score";
    const eng::Color mult = brightest(img, 300, 160, 370, 230);
    EXPECT_GT(mult.b, mult.g + 0.15) << "the violet multiplier";
    EXPECT_GT(brightest(img, 500, 130, 980, 220).r, 0.6) << "the SUPPLÌ count";

    h->sbro_charge = 20;
    h->zelmor_says("MO VE FACCIO VEDÈ IO", Palette::SODIUM);
    h->_float_text("+75", {h->rider->position.x, 1100}, Palette::SODIUM, 64);
    h->announce("SPACCA TUTTO!!", Palette::SODIUM, 96);
    h.step(12);
    const eng::Image ready = shot("run_sbro_ready");
    const eng::Color plate = ready.get_pixel(380, 1525);
    EXPECT_GT(plate.r, plate.g + 0.3) << "the red SBRO plate";
}

TEST_F(ScreensPicture, Pause) {
    stage_run();
    h.tap({860, 1840});
    ASSERT_EQ(h->state, Game::State::PAUSED);
    h.step(12);
    shot("pause");
    EXPECT_EQ(h->pause_button->text(), "▶ RIPRENDI");
}

TEST_F(ScreensPicture, GameOverAfterARecord) {
    stage_run();
    h->best_score = 1200; // beaten by this run
    h->_game_over();
    h.step(40);
    const eng::Image img = shot("over");
    EXPECT_EQ(h->over_title->text(), "RECORD!");
    const eng::Color title = brightest(img, 100, 470, 980, 600);
    EXPECT_GT(title.r, title.b + 0.2) << "a record's title is sodium";
    EXPECT_GT(brightest(img, 100, 720, 980, 900).g, 0.6) << "the score in paper";
}
