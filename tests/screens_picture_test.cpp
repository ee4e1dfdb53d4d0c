// The screens as drawn by the software renderer: the menu, a run with a combo and a boost, a
// pause and the game-over card after a record. Pixels are checked where a fault would show; with
// ZELMOR_SHOTS set to a directory the pictures are also kept there to be looked at.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/image.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/ride/prop.hpp"
#include "game/save/progress.hpp"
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

    eng::Image shot(const std::string& name) { return shot(h, name); }
    eng::Image shot(GameHarness& g, const std::string& name) {
        const char* keep = std::getenv("ZELMOR_SHOTS");
        const std::string dir = keep && *keep ? keep : scratch.path();
        const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
        EXPECT_TRUE(g.app().save_screenshot(path));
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

    // Pixels of the paper-white score in the band where the card shows it.
    static int paper_pixels(const eng::Image& img) {
        int n = 0;
        for (int y = 700; y < 925; ++y)
            for (int x = 100; x < 980; ++x) {
                const eng::Color c = img.get_pixel(x, y);
                if (std::min({c.r, c.g, c.b}) > 0.6 && c.r - c.b < 0.25) ++n;
            }
        return n;
    }

    // A record's game-over card, optionally reached while the pothole prompt was up and with the
    // three unlocks announced.
    static void stage_game_over(GameHarness& g, bool crowded) {
        stage_run(g);
        g->best_score = 1200; // beaten by this run
        if (crowded) {
            auto* hole = g->world->make_child<zelmor::Prop>(zelmor::Prop::Kind::POTHOLE);
            hole->lane = g->lane;
            hole->position = {g->lane_x(g->lane), g->rider->position.y - 600};
            g->props.emplace_back(hole);
            g->_update_tutorial();
            EXPECT_TRUE(g->tutorial_target.is_valid()) << "the prompt is up";
        }
        g->_game_over();
        if (crowded)
            for (auto unlock : zelmor::Progress::UNLOCKS)
                g->texts().announce(zelmor::Progress::unlock_notice(unlock), Palette::SODIUM);
        g.step(40);
    }

    void stage_run() { stage_run(h); }
    static void stage_run(GameHarness& h) {
        h.start_run();
        h.step(20); // past the boot cover's fade
        h->run().contact.multiplier = 3;
        h->run().contact.combo = 3;
        h->run().contact.combo_timer = 5;
        h->run().power.boost_timer = 2.6;
        h->run().power.suppli = 14;
        h->run().power.sbro_charge = 14;
        h->run().contact.shields = 2;
        h->best_score = 8450;
        h->distance = 1530;
        h->distance_score = 2950;
        h->run().contact.graze_score = 350;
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

    h->run().power.sbro_charge = 20;
    h->texts().zelmor_says("MO VE FACCIO VEDÈ IO", Palette::SODIUM);
    h->texts().float_text("+75", {h->rider->position.x, 1100}, Palette::SODIUM, 64);
    h->texts().announce("SPACCA TUTTO!!", Palette::SODIUM, 96);
    h.step(12);
    const eng::Image ready = shot("run_sbro_ready");
    const eng::Color plate = ready.get_pixel(380, 1525);
    EXPECT_GT(plate.r, plate.g + 0.3) << "the red SBRO plate";
}

TEST_F(ScreensPicture, Pause) {
    stage_run();
    h->texts().float_text("+75", {540, 1100}, Palette::SODIUM, 64);
    h.step(20);
    eng::Handle<eng::CanvasItem> pop;
    for (auto& c : h->effects().layer->children())
        if (c->name == "float_text") pop = eng::Handle<eng::CanvasItem>(static_cast<eng::CanvasItem*>(c.get()));
    ASSERT_TRUE(pop);
    h.tap({860, 1840});
    ASSERT_EQ(h->state, Game::State::PAUSED);
    h.step(12);
    const eng::Image paused = shot("pause");
    EXPECT_EQ(h->pause_button->text(), "▶ RIPRENDI");
    const eng::Vec2 held_at = pop->position;
    const double held_alpha = pop->modulate.a;
    // Long after "PAUSA" has faded the view stays dimmed and the pause mark stays in the middle;
    // the pop-up has not faded meanwhile. Resuming lifts the veil and the pop-up goes on.
    h.step(180);
    EXPECT_EQ(h->texts().notices->children().size(), 0u);
    const eng::Image later = shot("pause_later");
    EXPECT_TRUE(h->pause_veil->visible);
    const eng::Color bar = later.get_pixel(540 - 36, 768), gap = later.get_pixel(455, 768);
    EXPECT_GT(bar.g, 0.45) << "a cyan bar of the pause mark";
    EXPECT_GT(bar.b, bar.r + 0.2);
    EXPECT_LT(gap.g, 0.25) << "the dark disc between the bars";
    ASSERT_TRUE(pop) << "still there";
    EXPECT_EQ(pop->position, held_at);
    EXPECT_DOUBLE_EQ(pop->modulate.a, held_alpha);
    EXPECT_GT(held_alpha, 0.5);
    h.tap({860, 1840});
    h.step(1);
    EXPECT_FALSE(h->pause_veil->visible);
    h.step(60);
    EXPECT_FALSE(pop) << "gone once its time has run";
    const eng::Image playing = shot("pause_resumed");
    // The kerb's edge line, the same road in the three pictures (the road stands still while paused).
    const double dim = later.get_pixel(30, 1000).g, lit = playing.get_pixel(30, 1000).g;
    EXPECT_NEAR(paused.get_pixel(30, 1000).g, dim, 0.02);
    EXPECT_LT(dim, 0.8 * lit);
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

TEST_F(ScreensPicture, NothingCoversTheScoreWhenTheRunEndsDuringThePromptWithThreeUnlocks) {
    {
        GameHarness clean{{.draw = true}}; // the same card with nothing on it, for comparison
        stage_game_over(clean, false);
        const int alone = paper_pixels(shot(clean, "over_clean"));
        stage_game_over(h, true);
        const eng::Image img = shot("over_crowded");
        EXPECT_NEAR(paper_pixels(img), alone, 0.03 * alone) << "the score shows whole";
        EXPECT_LT(brightest(img, 100, 470, 980, 925).b, 0.55) << "no cyan prompt over the title or the score";
    }
    // The prompt and the three announcements lie clear of the card's title, score, detail line
    // and invitation (boxes in view coordinates).
    std::vector<eng::Rect2> texts;
    for (eng::Label* l : {h->over_title, h->over_score, h->over_detail}) texts.push_back({l->position, l->size()});
    texts.push_back({{0, 0.8 * 1920}, {1080, 110}});
    std::vector<eng::Rect2> added;
    for (auto& c : h->texts().notices->children())
        if (auto* l = dynamic_cast<eng::Label*>(c.get()))
            added.push_back({h->texts().notices->position + l->position, l->size()});
    EXPECT_EQ(added.size(), 3u);
    for (auto& c : h->hud_root->children())
        if (c->name == "tutorial")
            for (auto& inner : c->children())
                if (auto* l = dynamic_cast<eng::Label*>(inner.get()))
                    added.push_back({static_cast<eng::CanvasItem*>(c.get())->position + l->position, l->size()});
    EXPECT_EQ(added.size(), 4u);
    for (const auto& a : added)
        for (const auto& t : texts)
            EXPECT_FALSE(a.intersects(t))
                << "a text at y " << a.position.y << " covers the card's line at y " << t.position.y;
}
