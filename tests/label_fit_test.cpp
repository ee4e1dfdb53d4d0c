// Text fitting: labels shrink in steps of 2 until their line fits, never below 14.
#include <gtest/gtest.h>

#include "support/game_harness.hpp"

using zelmor::testing::GameHarness;

// Each fit call is handed the base size 96 again, so one label can be refitted with longer and
// longer text, and the result depends on the text and not on the size left by the call before.
TEST(Fit, ShrinksToTheWidthAndStops) {
    GameHarness h;
    h.finish_startup();
    auto* parent = h->hud_root;
    auto* l = parent->add_child(h->labels().make_label(96, {1, 1, 1}));
    h->labels().stretch(l, 100, 120);
    l->set_text("CORTO");
    h->labels().fit(l, 96);
    EXPECT_EQ(*l->font_size, 96) << "fits at its base size";
    l->set_text("UNA RIGA LUNGHISSIMA CHE NON ENTRA NELLO SCHERMO A QUESTA DIMENSIONE");
    h->labels().fit(l, 96);
    int s = *l->font_size;
    EXPECT_LT(s, 96);
    EXPECT_EQ(s % 2, 0);
    EXPECT_LE(h->labels().style()->font->measure(l->text(), s), 1040);
    // One step larger must overflow, which proves the fit stopped at the first size that went in
    // and did not shrink too far.
    EXPECT_GT(h->labels().style()->font->measure(l->text(), s + 2), 1040);
    l->set_text(std::string(400, 'W'));
    h->labels().fit(l, 96);
    EXPECT_EQ(*l->font_size, 14) << "never below 14";
}

TEST(Fit, BoxesAndTheTwoHundredPixelFloor) {
    GameHarness h;
    h.finish_startup();
    auto* boxed = h->hud_root->add_child(h->labels().make_label(60, {1, 1, 1}));
    boxed->set_box({0, 0}, {480, 80});
    boxed->set_text("TESTO DA FAR STARE NEL RIQUADRO STRETTO");
    h->labels().fit(boxed, 60);
    // The usable width is the box less 40: 480 - 40 = 440.
    EXPECT_LE(h->labels().style()->font->measure(boxed->text(), *boxed->font_size), 440);
    auto* narrow = h->hud_root->add_child(h->labels().make_label(60, {1, 1, 1}));
    narrow->set_box({0, 0}, {100, 80});
    narrow->set_text("TESTO DA FAR STARE");
    h->labels().fit(narrow, 60);
    // Here 100 - 40 would leave only 60, so the 200 floor takes over and the text may run past its
    // box.
    EXPECT_LE(h->labels().style()->font->measure(narrow->text(), *narrow->font_size), 200);
    EXPECT_GT(h->labels().style()->font->measure(narrow->text(), *narrow->font_size + 2), 200);
}

TEST(SetText, TheSameTextIsNotRefitted) {
    GameHarness h;
    h.finish_startup();
    auto* l = h->hud_root->add_child(h->labels().make_label(80, {1, 1, 1}));
    h->labels().set_text(l, "PAUSA", 80);
    // A size set by hand works as a marker: a refit starting from 80 would overwrite the 30.
    l->font_size = 30;
    h->labels().set_text(l, "PAUSA", 80);
    EXPECT_EQ(*l->font_size, 30);
}
