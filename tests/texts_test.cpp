// Transient texts through the real game: announcements stacking, the rider's remarks and where
// their bubbles go, and every kind of text leaving on its own.
#include <gtest/gtest.h>

#include "engine/label.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/screens/texts.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Palette;
using zelmor::testing::GameHarness;

namespace {

using zelmor::testing::named_children;

// Floating texts showing `text` (the road makes its own too: the pizzeria's name, pickups).
std::vector<eng::CanvasItem*> floating(Game& g, const std::string& text) {
    // The item found by name is a holder; its first child is the label with the words. Filtering
    // by text keeps the counts free of what the road adds.
    std::vector<eng::CanvasItem*> out;
    for (auto* item : named_children(g.effects().layer, "float_text"))
        if (static_cast<eng::Label*>(item->child(0))->text() == text) out.push_back(item);
    return out;
}

std::vector<eng::Label*> notices(Game& g) {
    std::vector<eng::Label*> out;
    // A notice on its way out can still be among the children, so those already queued for
    // deletion are left out.
    for (auto& c : g.texts().notices->children())
        if (!c->is_queued_for_deletion()) out.push_back(static_cast<eng::Label*>(c.get()));
    return out;
}

} // namespace

// Checks the stack's layout with three notices, then again after the oldest has expired.
TEST(Announce, ThreeInQuickSuccessionStackAndCloseUp) {
    GameHarness h;
    h.start_run();
    h->texts().announce("PRIMO", Palette::SODIUM);
    h.step(30); // half a second later
    // No frame passes between these two, so the second must find its place below one that has not
    // been through a frame yet.
    h->texts().announce("SECONDO", Palette::NEON_CYAN);
    h->texts().announce("SPACCA TUTTO!!", Palette::SODIUM, 96);
    h.step();
    auto list = notices(h.game());
    ASSERT_EQ(list.size(), 3u);
    // The column starts at 576, three tenths down a view 1920 high.
    EXPECT_DOUBLE_EQ(h->texts().notices->global_position().y, 0.3 * 1920);
    EXPECT_DOUBLE_EQ(list[0]->position.y, 0);
    // Each notice starts 6 below the bottom of the one before, so the offsets follow the real
    // heights, not a fixed step.
    EXPECT_DOUBLE_EQ(list[1]->position.y, list[0]->size().y + 6);
    EXPECT_DOUBLE_EQ(list[2]->position.y, list[1]->position.y + list[1]->size().y + 6);
    EXPECT_GE(list[0]->size().y, 66);
    EXPECT_GT(list[2]->size().y, list[1]->size().y) << "the big one is taller";
    EXPECT_DOUBLE_EQ(list[0]->size().x, 1080);
    // The first goes after 1.7 s; the others move up into its place.
    h.step(int(1.25 * 60));
    list = notices(h.game());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->text(), "SECONDO");
    EXPECT_DOUBLE_EQ(list[0]->position.y, 0);
    EXPECT_DOUBLE_EQ(list[1]->position.y, list[0]->size().y + 6);
}

TEST(Remarks, ASecondWithinTheBubblesLifeIsDropped) {
    GameHarness h;
    h.start_run();
    h->texts().zelmor_says("AHÒ!");
    EXPECT_TRUE(h->texts()._saying);
    ASSERT_EQ(named_children(h->effects().layer, "speech_bubble").size(), 1u);
    // These 72 frames and the one after the second remark make 1.22 s, just short of the bubble's
    // 1.24 s; the six further on reach 1.32 s.
    h.step(int(1.2 * 60));
    h->texts().zelmor_says("DE POCO!");
    h.step();
    auto bubbles = named_children(h->effects().layer, "speech_bubble");
    ASSERT_EQ(bubbles.size(), 1u) << "dropped, not queued";
    h.step(6); // past 1.24 s the bubble is gone and the rider may speak again
    EXPECT_TRUE(named_children(h->effects().layer, "speech_bubble").empty());
    EXPECT_FALSE(h->texts()._saying);
    h->texts().zelmor_says("DE POCO!");
    // The count is taken without a step: a bubble exists as soon as the remark is accepted.
    EXPECT_EQ(named_children(h->effects().layer, "speech_bubble").size(), 1u);
}

TEST(Remarks, OutsideARunNothingIsSaid) {
    GameHarness h;
    h.finish_startup();
    // The start-up is done but no run has begun. The flag must stay false too, or the refused
    // remark would block the next one.
    h->texts().zelmor_says("ANVEDI");
    EXPECT_FALSE(h->texts()._saying);
    EXPECT_TRUE(named_children(h->effects().layer, "speech_bubble").empty());
}

TEST(Remarks, BubbleIsPushedInsideTheScreenEdgeAndStaysPut) {
    GameHarness h;
    h.start_run();
    for (double rider_x : {5.0, 1075.0}) {
        SCOPED_TRACE(rider_x);
        // Only 21 frames pass between the two rounds, less than a bubble's life, so without this
        // reset the second remark would be dropped.
        h->texts()._saying = false;
        h->effects().layer->queue_free_children();
        h.step();
        h->rider->position.x = rider_x;
        h->texts().zelmor_says("STAMME A SENTÌ");
        auto bubbles = named_children(h->effects().layer, "speech_bubble");
        ASSERT_EQ(bubbles.size(), 1u);
        auto* b = bubbles[0];
        auto* text = static_cast<eng::Label*>(b->child(0));
        const double w = text->size().x;
        // The bubble is as wide as the text measured at size 38 plus 56, and its position is its
        // horizontal middle, so the edges lie half a width to either side.
        EXPECT_NEAR(w, h->labels().style()->font->measure("STAMME A SENTÌ", 38) + 56, 1e-9);
        const double left = b->position.x - w / 2, right = b->position.x + w / 2;
        // Centred on a rider at 5 or 1075 the bubble would cross the edge of the 1080 wide view.
        // It has to stop with its near edge at 20 or 1060.
        if (rider_x < 540) EXPECT_DOUBLE_EQ(left, 20);
        else EXPECT_DOUBLE_EQ(right, 1080 - 20);
        EXPECT_DOUBLE_EQ(b->position.y, h->rider->position.y - 250);
        EXPECT_EQ(b->z_index, 33);
        // The height is kept before stepping, since the rider's own position may change meanwhile.
        const double y = b->position.y;
        h.step(20); // the road scrolls, the bubble does not
        EXPECT_DOUBLE_EQ(b->position.y, y);
    }
}

TEST(Remarks, MaybeSaysFollowsItsChance) {
    GameHarness h;
    h.start_run();
    // Chances of 0 and 1 make the outcome certain whatever the seed. Which of the three remarks
    // comes is still a draw, so the test accepts each of them.
    h->texts().zelmor_maybe_says({"AHAHA!", "VISTO?", "DAJE!"}, 0.0);
    EXPECT_FALSE(h->texts()._saying);
    h->texts().zelmor_maybe_says({"AHAHA!", "VISTO?", "DAJE!"}, 1.0, Palette::SODIUM);
    auto bubbles = named_children(h->effects().layer, "speech_bubble");
    ASSERT_EQ(bubbles.size(), 1u);
    const std::string said = static_cast<eng::Label*>(bubbles[0]->child(0))->text();
    EXPECT_TRUE(said == "AHAHA!" || said == "VISTO?" || said == "DAJE!") << said;
}

// Starts one text of each kind in the same frame, then steps just past each lifetime in turn, from
// the shortest to the longest.
TEST(TransientTexts, EachLeavesOnItsOwn) {
    GameHarness h;
    h.start_run();
    // An empty road: no pizzeria name, no SUPPLÌ to collect, no waves.
    h->effects().layer->queue_free_children();
    h->_clear_props();
    h->run().waves.spawn_accumulator = -1e12;
    h->texts().flash_penalty("ARRESTATO");
    EXPECT_GE(h->_shake, 30.0) << "a penalty shakes hard";
    h->texts().float_text("PROVA", {540, 800}, Palette::SODIUM, 44);
    h->texts().announce("PAUSA", Palette::NEON_CYAN);
    h->texts().zelmor_says("DAJE!");
    auto flashes = named_children(h->hud_root, "penalty_flash");
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_NEAR(flashes[0]->position.y, 0.62 * 1920, 1e-9);
    auto floats = floating(h.game(), "PROVA");
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0]->z_index, 40);
    // No frame has run yet, so this is the scale the text starts from before it grows.
    EXPECT_DOUBLE_EQ(floats[0]->scale.x, 0.45);
    // Only the size of the tilt is bounded, at 8 degrees to either side.
    EXPECT_LE(std::abs(floats[0]->rotation), 8 * eng::PI / 180);

    // The steps add up to 43, 61, 76 and 103 frames, or 0.72, 1.02, 1.27 and 1.72 s: each one just
    // beyond the lifetime named in the check that follows it.
    h.step(int(0.72 * 60));
    EXPECT_TRUE(named_children(h->hud_root, "penalty_flash").empty()) << "flash: 0.7 s";
    h.step(int(0.3 * 60));
    EXPECT_TRUE(floating(h.game(), "PROVA").empty()) << "floating text: 1.0 s";
    h.step(int(0.25 * 60));
    EXPECT_TRUE(named_children(h->effects().layer, "speech_bubble").empty()) << "bubble: 1.24 s";
    h.step(int(0.45 * 60));
    EXPECT_TRUE(notices(h.game()).empty()) << "announcement: 1.7 s";
}

// Where a text of the moment covers the view at its largest, from its own laid-out width.
struct Span {
    // Horizontal edges in view coordinates.
    double left, right;
};
// The holder's position is the middle of the text. The width gets 12 on each side and is taken at
// the largest scale, 1.18: a text 400 wide reaches 424 x 1.18 / 2, about 250, to either side. The
// label's scale of the moment is not used, so the result holds from the first frame.
Span float_span(eng::CanvasItem* holder) {
    auto* l = static_cast<eng::Label*>(holder->child(0));
    const double half = (l->text_width() + 2 * 12) * 1.18 / 2;
    return {holder->position.x - half, holder->position.x + half};
}

TEST(TransientTexts, LongTextsStayInsideTheViewInBothLanguages) {
    GameHarness h;
    h.start_run();
    h->effects().layer->queue_free_children();
    h->_clear_props();
    h->run().waves.spawn_accumulator = -1e12;
    h.step();
    struct Case {
        const char* text;
        double x;
        int size;
    } cases[] = {
        {"TRANSENNA SPACCATA! ×2", 240, 52},
        {"TRANSENNA SPACCATA! ×2", 840, 52},
        {"BARRIER SMASHED! ×2", 240, 52},
        {"SCUDO ROTTO · SEI SCOPERTO", 1000, 48},
        {"+75", 60, 44},
    };
    // The strings are handed over as they stand, so Italian and English lengths are both tried
    // without changing the game's language.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The last case's text must be gone first, or it would be counted too and could push the
        // new one aside.
        h->effects().layer->queue_free_children();
        h.step();
        h->texts().float_text(c.text, {c.x, 1000}, Palette::SODIUM, c.size);
        auto items = named_children(h->effects().layer, "float_text");
        ASSERT_EQ(items.size(), 1u);
        const Span s = float_span(items[0]);
        // The margin is 40 on both sides; the tiny allowance is for rounding, as a text pushed
        // inwards may end exactly on it.
        EXPECT_GE(s.left, 40 - 1e-6);
        EXPECT_LE(s.right, 1080 - 40 + 1e-6);
        // Moving every long text to the middle would pass the two checks above; this one asks that
        // a text wanted at 840 stays in the right half.
        if (c.x == 840) { EXPECT_GT(items[0]->position.x, 540) << "shifted in, not centred"; }
    }
    // An unlock's line wider than the view at 52 comes smaller, and whole.
    h->texts().announce("SBLOCCATO: FIAMME SUL CASCO COL TURBO", Palette::SODIUM);
    h.step();
    // The newest notice is the last child.
    auto* line = notices(h.game()).back();
    EXPECT_LT(*line->font_size, 52);
    // With 10 on each side of the text, the line has to fit the 1000 left between the margins.
    EXPECT_LE(line->text_width() + 2 * 10, 1080 - 2 * 40);
    // A penalty's line at the top of its swell.
    h->texts().flash_penalty("INCIDENTE! TE NE SEI LIBERATO", Palette::NEON_CYAN);
    auto flashes = named_children(h->hud_root, "penalty_flash");
    ASSERT_EQ(flashes.size(), 1u);
    auto* flash = static_cast<eng::Label*>(flashes[0]);
    // Half a second in, the flash is at its full scale of 1.3 and still within its 0.7 s.
    h.step(int(0.5 * 60));
    // Position is the left edge of the scaled box, so the flash has to move left as it swells: a
    // box 1080 wide becomes 1404 at 1.3 and needs its edge at -162 to stay centred on 540.
    const double middle = flash->position.x + flash->size().x * flash->scale.x / 2;
    const double half = flash->text_width() * flash->scale.x / 2;
    EXPECT_NEAR(flash->scale.x, 1.3, 0.01);
    EXPECT_NEAR(middle, 540, 1);
    // With the middle held at 540, the left margin speaks for the right one as well.
    EXPECT_GE(middle - half, 40 - 1e-6);
}

TEST(TransientTexts, ANewFloatingTextDoesNotLandOnOneStillShowing) {
    GameHarness h;
    h.start_run();
    h->effects().layer->queue_free_children();
    h->_clear_props();
    h->run().waves.spawn_accumulator = -1e12;
    h.step();
    h->texts().float_text("TRANSENNA SPACCATA! ×2", {300, 1200}, Palette::SODIUM, 52);
    // Six frames on, the first text is still showing when the second is asked for, only 10 higher
    // and 30 to the right.
    h.step(6);
    h->texts().float_text("DAJEEEEEE!", {330, 1190}, Palette::NEON_VIOLET, 44);
    auto items = named_children(h->effects().layer, "float_text");
    ASSERT_EQ(items.size(), 2u);
    const Span a = float_span(items[0]), b = float_span(items[1]);
    // Makes sure the two overlap horizontally; if they did not, the vertical distance below would
    // prove nothing.
    ASSERT_TRUE(a.left < b.right && b.left < a.right) << "side by side they would meet";
    auto* la = static_cast<eng::Label*>(items[0]->child(0));
    auto* lb = static_cast<eng::Label*>(items[1]->child(0));
    // Half of both font sizes plus 12 above and below each text: at sizes 52 and 44 that is 48 +
    // 24 = 72.
    const double half_heights = (*la->font_size + *lb->font_size) / 2.0 + 2 * 12;
    EXPECT_GE(items[0]->position.y - items[1]->position.y, half_heights) << "the new one above";
    // The rider's remark on the jump lands clear of the jump's text too.
    h->rider->position.x = 300;
    // This text is asked for 300 above the rider and the bubble belongs 250 above him, so left
    // alone they would be 50 apart and overlap.
    h->texts().float_text("BUCA SALTATA! ×3", h->rider->position + eng::Vec2{0, -300}, Palette::SODIUM, 52);
    h->texts().zelmor_says("VISTO?");
    auto bubbles = named_children(h->effects().layer, "speech_bubble");
    ASSERT_EQ(bubbles.size(), 1u);
    const double bubble_half_w = static_cast<eng::Label*>(bubbles[0]->child(0))->size().x / 2;
    // Apart now, and still apart while the texts rise and the bubble holds still.
    for (int frames : {0, 15, 15}) {
        h.step(frames);
        for (auto* text : named_children(h->effects().layer, "float_text")) {
            auto* l = static_cast<eng::Label*>(text->child(0));
            if (text->modulate.a < 0.2) continue; // as good as gone
            const Span s = float_span(text);
            // Half the text's height at its largest: (52 + 24) x 1.18 / 2 is about 45. With the
            // bubble's own 33 the middles must be some 78 apart.
            const double half_h = (*l->font_size + 2 * 12) * 1.18 / 2;
            const bool apart_x =
                s.right <= bubbles[0]->position.x - bubble_half_w || s.left >= bubbles[0]->position.x + bubble_half_w;
            const bool apart_y = std::abs(text->position.y - bubbles[0]->position.y) >= half_h + 66 / 2.0;
            // Being clear on one axis is enough, since two boxes overlap only if they meet on
            // both.
            EXPECT_TRUE(apart_x || apart_y) << l->text() << " after " << frames;
        }
    }
}

// The texts on a host of the test's own: the one who speaks is whoever the host names, and a
// penalty flash shakes the view through it.
TEST(Texts, SpeakWithTheHostsSpeakerAndShakeThroughIt) {
    GameHarness h;
    h.finish_startup();
    // Stands in for the game: it names the speaker, or nobody while `who` is null, and records
    // each shake instead of moving the view.
    struct Host : zelmor::TextsHost {
        const eng::CanvasItem* who = nullptr;
        std::vector<double> shakes;
        const eng::CanvasItem* speaker() const override { return who; }
        void shake(double strength) override { shakes.push_back(strength); }
    } host;
    auto* layer = h->make_child<eng::CanvasItem>("test_layer");
    // The texts go on asking this host, as the change of `who` below shows, so it is declared
    // before them and outlives them.
    zelmor::Texts texts(host, *layer, h->labels(), h.app().random(), h->geometry());
    // One layer serves for effects, notices and flashes alike, so every lookup below searches the
    // same place.
    texts.set_effects(layer);
    texts.make_notices(layer);

    texts.zelmor_says("AHÒ!");
    EXPECT_TRUE(named_children(layer, "speech_bubble").empty()) << "nobody to speak";
    auto* speaker = layer->make_child<eng::CanvasItem>("speaker");
    speaker->position = {300, 1500};
    host.who = speaker;
    texts.zelmor_says("AHÒ!");
    auto bubbles = named_children(layer, "speech_bubble");
    ASSERT_EQ(bubbles.size(), 1u);
    // At 300 this short remark fits without being pushed, so it sits exactly over the speaker.
    EXPECT_DOUBLE_EQ(bubbles[0]->position.x, 300);
    EXPECT_DOUBLE_EQ(bubbles[0]->position.y, 1500 - 250);

    texts.flash_penalty("ARRESTATO");
    // Exactly one shake of 30, received by the host.
    EXPECT_EQ(host.shakes, std::vector<double>{30});
    EXPECT_EQ(named_children(layer, "penalty_flash").size(), 1u);
    h.step(2 * 60 + 5); // the remark's time is over: the speaker may speak again
    EXPECT_FALSE(texts._saying);
    layer->queue_free();
    h.step();
}
