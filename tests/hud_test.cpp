// The HUD through the real game: what shows in which state, its texts, the banner's rules, the
// score's colour, the HUD standing still while paused, and its texts made again whenever
// anything they hang on changes.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/ride/road_events.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Palette;
using zelmor::testing::GameHarness;
using State = Game::State;

namespace {

// Drives the real game through GameHarness and checks what the HUD then shows. Each test builds
// its own harness. Most then start a run, write timers, scores or state straight into the game,
// call _update_hud() by hand and read the labels, bars and buttons back. The chase and pause tests
// go through step() and taps instead, so they also cover when the game itself refreshes the HUD.
struct Shown {
    bool score, best, suppli, mark, multiplier, charge, banner, pause, mute, boost, sbro;
};

// The values are matched to the fields of Shown by position alone, so the order here, in the
// struct and in the table's columns must stay the same. Boost counts as shown only when both bar
// and track are visible.
Shown shown(Game& g) {
    return {g.score_label->visible,      g.best_label->visible,
            g.suppli_label->visible,     g.suppli_mark->visible,
            g.multiplier_label->visible, g.charge_label->visible,
            g.banner_label->visible,     g.pause_button->visible,
            g.mute_button->visible,      g.boost_bar->visible && g.boost_track->visible,
            g.sbro_button->visible};
}

} // namespace

// Between PLAYING and PAUSED only the banner and the SBRO button differ; mute and boost are
// expected in all five states. The banner is hidden here because _update_hud() is called by hand
// in PAUSED; a pause made by a tap leaves it visible, as StandsStillWhilePaused checks.
TEST(Hud, WhatShowsInEachState) {
    struct Row {
        State state;
        Shown expected;
    };
    // With a boost running and a full SBRO charge, so that those elements may show at all.
    //                       score  best   suppli mark   mult   charge banner pause  mute  boost  sbro
    const Row rows[] = {
        {State::INTRO, {false, false, false, false, false, false, false, false, true, true, false}},
        {State::MENU, {false, false, false, false, false, false, false, false, true, true, false}},
        {State::PLAYING, {true, true, true, true, true, true, true, true, true, true, true}},
        {State::PAUSED, {true, true, true, true, true, true, false, true, true, true, false}},
        {State::OVER, {false, false, false, false, false, false, false, false, true, true, false}},
    };
    GameHarness h;
    h.start_run();
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.state));
        // The state is written directly, so no transition code runs and the rows share one run.
        // The power values are set again for each row so that none depends on the row before.
        h->state = row.state;
        h->run().power.boost_timer = 2;
        h->run().power.sbro_charge = 20;
        // A running SBRO countdown would hide the charge label and the button, so it has to be
        // zero for the PLAYING row to show everything.
        h->run().power.sbro_timer = 0;
        h->_update_hud();
        const Shown s = shown(h.game());
        const Shown& e = row.expected;
        EXPECT_EQ(s.score, e.score);
        EXPECT_EQ(s.best, e.best);
        EXPECT_EQ(s.suppli, e.suppli);
        EXPECT_EQ(s.mark, e.mark);
        EXPECT_EQ(s.multiplier, e.multiplier);
        EXPECT_EQ(s.charge, e.charge);
        EXPECT_EQ(s.banner, e.banner);
        EXPECT_EQ(s.pause, e.pause);
        EXPECT_EQ(s.mute, e.mute);
        EXPECT_EQ(s.boost, e.boost);
        EXPECT_EQ(s.sbro, e.sbro);
    }
    // The last row left the game in OVER, so PLAYING is restored to make the empty boost timer the
    // only reason for the bar to be hidden.
    h->state = State::PLAYING;
    h->run().power.boost_timer = 0;
    h->_update_hud();
    EXPECT_FALSE(h->boost_bar->visible) << "no boost, no bar";
}

TEST(Hud, BestLineWithAndWithoutShields) {
    GameHarness h;
    h.start_run();
    h->best_score = 4200;
    // The distance is cut, not rounded: 1234.9 reads 1234 M. The best score is grouped with a dot,
    // 4200 becoming 4.200.
    h->distance = 1234.9;
    h->run().contact.shields = 0;
    h->_update_hud();
    EXPECT_EQ(h->best_label->text(), "BEST 4.200  ·  1234 M");
    EXPECT_LE(*h->best_label->font_size, 38) << "the later fit from 38 decides";
    h->run().contact.shields = 2;
    h->_update_hud();
    EXPECT_EQ(h->best_label->text(), "◈ 2  ·  BEST 4.200  ·  1234 M");
    // The shield prefix makes the line longer, so the width is measured at the size the label
    // really chose: it must fit in 200 px.
    EXPECT_LE(h->labels().style()->font->measure(h->best_label->text(), *h->best_label->font_size), 200.0);
}

TEST(Hud, ChargeCapsAtTwentyAndSbroTakesTheBanner) {
    GameHarness h;
    h.start_run();
    // The cap is on the text: a charge of 27 reads 20/20. The button needs the full 20, so 19 is
    // tested as the nearest value that must hide it.
    h->run().power.sbro_charge = 27;
    h->run().power.sbro_timer = 0;
    h->_update_hud();
    EXPECT_EQ(h->charge_label->text(), "SBRO 20/20");
    EXPECT_TRUE(h->sbro_button->visible);
    h->run().power.sbro_charge = 19;
    h->_update_hud();
    EXPECT_EQ(h->charge_label->text(), "SBRO 19/20");
    EXPECT_FALSE(h->sbro_button->visible);

    h->run().power.sbro_charge = 27;
    // The charge stays at 27, which would show the button by itself, so this proves that the
    // running timer wins. 6.46 is rounded to one decimal and reads 6.5.
    h->run().power.sbro_timer = 6.46;
    h->_update_hud();
    EXPECT_FALSE(h->charge_label->visible);
    EXPECT_FALSE(h->sbro_button->visible);
    EXPECT_EQ(h->banner_label->text(), "SBRO · 6.5 S");
    EXPECT_FALSE(h->banner_rules[0]->visible) << "no rules beside the countdown";
    EXPECT_FALSE(h->banner_rules[1]->visible);
}

TEST(Hud, BannerRulesByTextWidth) {
    struct Row {
        double words;
        double reach; // 0: no rules
    };
    // The rows fit a reach of 480 - words / 2, at most 150, with no rules once that falls to 30. A
    // width of 700 gives 480 - 350 = 130, 899 gives 30.5 and is still drawn, and 900 gives exactly
    // 30 and is not. Below the cap, the left rule therefore starts 34 px from the screen's edge:
    // 540 - 350 - 26 - 130 = 34.
    const Row rows[] = {{300, 150}, {660, 150}, {700, 130}, {880, 40}, {899, 30.5}, {900, 0}, {1000, 0}};
    GameHarness h;
    h.start_run();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        h->_place_banner_rules(row.words);
        auto* left = h->banner_rules[0];
        auto* right = h->banner_rules[1];
        ASSERT_EQ(left->visible, row.reach > 0);
        ASSERT_EQ(right->visible, row.reach > 0);
        // Hidden rules have no promised size or place, so only their visibility is checked.
        if (row.reach == 0) continue;
        EXPECT_DOUBLE_EQ(left->size().x, row.reach);
        EXPECT_DOUBLE_EQ(right->size().x, row.reach);
        EXPECT_DOUBLE_EQ(left->size().y, 3);
        EXPECT_DOUBLE_EQ(left->position.y, 322);
        // 26 px of air between each rule and the text.
        EXPECT_DOUBLE_EQ(left->position.x + row.reach, 540 - row.words / 2 - 26);
        EXPECT_DOUBLE_EQ(right->position.x, 540 + row.words / 2 + 26);
    }
    // In a run the rules measure the place actually shown.
    h->run().power.sbro_timer = 0;
    // The 1000 px row left both rules hidden, so seeing one now shows that _update_hud() places
    // them again from the banner's own text width.
    h->_update_hud();
    ASSERT_FALSE(h->banner_label->text().empty());
    ASSERT_TRUE(h->banner_rules[1]->visible);
    EXPECT_NEAR(h->banner_rules[1]->position.x, 540 + h->banner_label->text_width() / 2 + 26, 1e-6);
}

TEST(Hud, ScoreTurnsRedDuringAPoliceChaseAndBack) {
    GameHarness h;
    h.start_run();
    h->run().contact.graze_score = 5000; // so the chase's drain cannot end the run here
    ASSERT_NE(h->events, nullptr);
    h->events->start(zelmor::RoadEvents::Kind::POLICE);
    // The colour is read only after a step, both when the chase starts and when it finishes; the
    // kind is checked first so that a chase that ended early is not taken for a wrong colour.
    h.step();
    ASSERT_TRUE((h->events->kind == zelmor::RoadEvents::Kind::POLICE));
    EXPECT_EQ(*h->score_label->font_color, Palette::BRAKE);
    h->events->finish();
    h.step();
    ASSERT_FALSE((h->events->kind == zelmor::RoadEvents::Kind::POLICE));
    EXPECT_EQ(*h->score_label->font_color, Palette::PAPER);
}

TEST(Hud, MultiplierSitsRightOfTheScoreAndDimsAtOne) {
    GameHarness h;
    h.start_run();
    h->run().contact.multiplier = 3;
    h->_update_hud();
    EXPECT_EQ(h->multiplier_label->text(), "×3");
    EXPECT_EQ(*h->multiplier_label->font_color, Palette::NEON_VIOLET);
    // The place follows the width of the score as drawn: a score 200 px wide puts the multiplier
    // at 76 + 200 + 24 = 300.
    EXPECT_DOUBLE_EQ(h->multiplier_label->position.x, 76 + h->score_label->text_width() + 24);
    EXPECT_DOUBLE_EQ(h->multiplier_label->position.y, 120 + 34);
    h->run().contact.multiplier = 1;
    h->_update_hud();
    // At a multiplier of one only the alpha is compared, so the hue is left open.
    EXPECT_DOUBLE_EQ(h->multiplier_label->font_color->a, 0.42);
}

TEST(Hud, StandsStillWhilePaused) {
    GameHarness h;
    h.start_run();
    h->run().power.boost_timer = 3;
    h.step(10);
    h.tap({860, 1840}); // the pause button
    ASSERT_EQ(h->state, State::PAUSED);
    EXPECT_EQ(h->pause_button->text(), "▶ RIPRENDI");
    // The texts and the bar's width are taken after the pause tap, so any refresh made by the tap
    // itself is already in them.
    const std::string score = h->score_label->text();
    const std::string best = h->best_label->text();
    const double bar = h->boost_bar->size().x;
    // Both values feed the HUD: a shield alone would add its prefix to the best line. Thirty
    // paused steps must still leave the texts as they were, and the score may move only after the
    // second tap.
    h->run().contact.graze_score += 500;
    h->run().contact.shields = 1;
    h.step(30);
    EXPECT_EQ(h->score_label->text(), score);
    EXPECT_EQ(h->best_label->text(), best);
    EXPECT_DOUBLE_EQ(h->boost_bar->size().x, bar);
    EXPECT_TRUE(h->banner_label->visible) << "the banner is left as it was";
    h.tap({860, 1840});
    h.step();
    EXPECT_NE(h->score_label->text(), score);
}

TEST(Hud, RootShowsAtSeventyEightPercent) {
    GameHarness h;
    h.finish_startup();
    EXPECT_DOUBLE_EQ(h->hud_root->modulate.a, 0.78);
    // The menu and game-over roots must hang under the node whose alpha is checked above.
    EXPECT_EQ(h->menu_root->parent(), h->hud_root);
    EXPECT_EQ(h->over_root->parent(), h->hud_root);
}

TEST(Hud, MissionLineDuringARunOnly) {
    GameHarness h;
    h.start_run();
    h->_start_mission(0);
    h->_update_hud();
    ASSERT_TRUE(h->mission_label->visible);
    // No step runs between the update and this line, so the distance is the one the label was made
    // from. The next check is needed because two empty texts would also be equal.
    EXPECT_EQ(h->mission_label->text(), h->mission_run.hud_line(h->distance));
    EXPECT_FALSE(h->mission_label->text().empty());
    // Between the banner (300 to 370) and the announcements (from 576).
    EXPECT_GE(h->mission_label->position.y, 370);
    EXPECT_LE(h->mission_label->position.y + h->mission_label->size().y, 576);
    h->state = Game::State::OVER;
    h->_update_hud();
    EXPECT_FALSE(h->mission_label->visible);
}

TEST(Hud, TextsLeftAloneWhileTheirNumbersHoldAreMadeAgainWhenAnythingElseMoves) {
    GameHarness h;
    h.start_run();
    h->_start_mission(0);
    h->run().power.sbro_timer = 0;
    h->_update_hud();
    // The order matters further down: before[2] is the suppli text and before.back() the mission
    // line.
    eng::Label* labels[] = {h->score_label,  h->best_label,   h->suppli_label, h->multiplier_label,
                            h->charge_label, h->banner_label, h->mission_label};
    std::vector<std::string> before;
    for (eng::Label* l : labels) before.push_back(l->text());
    // Other code wrote over the texts and the sizes: the numbers have not moved, the HUD still
    // shows what they say.
    for (eng::Label* l : labels) {
        l->set_text("?");
        l->font_size = 7;
    }
    h->_update_hud();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(labels[i]->text(), before[i]) << i;
        EXPECT_GT(*labels[i]->font_size, 7) << i;
    }
    // The language changes under unchanged numbers: the texts follow it.
    setenv("LANGUAGE", "en", 1);
    eng::init_translations("zelmor", ZELMOR_LOCALE_DIR);
    h->_update_hud();
    const std::string english = h->mission_label->text();
    zelmor::testing::use_italian_texts();
    eng::init_translations("zelmor", ZELMOR_LOCALE_DIR);
    EXPECT_NE(english, before.back()) << "the English mission line";
    h->_update_hud();
    EXPECT_EQ(h->mission_label->text(), before.back());
    // A count that moves shows at once.
    h->run().power.suppli += 1;
    h->_update_hud();
    EXPECT_NE(h->suppli_label->text(), before[2]);
}
