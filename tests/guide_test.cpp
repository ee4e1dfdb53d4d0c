// The how-to-play guide through the real game: leafing with swipes, taps and keys, its ends, the
// looser swipe rule while it is open, the hints, and "guideSeen" stored only at its end.
#include <cmath>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/canvas_item.hpp"
#include "game/save/progress.hpp"
#include "game/screens/guide.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::Guide;
using zelmor::Progress;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;
using zelmor::testing::TempDir;

namespace {

class GuideTest : public ::testing::Test {
protected:
    void open(std::vector<std::string> switches = {"guide"}) {
        h = std::make_unique<GameHarness>(HarnessOptions{.switches = std::move(switches), .user_data = dir.path()});
        h->finish_startup();
    }
    Guide* guide() { return (*h)->guide.get(); }
    int page() { return guide() ? guide()->_page : -1; }
    void swipe(double dx, double dy = 0) {
        h->swipe({540, 900}, {540 + dx, 900 + dy});
        h->step();
    }
    void tap() {
        h->tap({540, 900});
        h->step();
    }
    bool seen() const { return Progress(dir.path()).load_bool(Progress::GUIDE_SEEN); }

    TempDir dir;
    std::unique_ptr<GameHarness> h;
};

TEST_F(GuideTest, SwipesLeafThroughThePagesAndStopAtBothEnds) {
    open();
    ASSERT_NE(guide(), nullptr);
    EXPECT_FALSE((*h)->menu_root->visible);
    EXPECT_FALSE((*h)->hud->visible);
    swipe(+200);
    EXPECT_EQ(page(), 0);
    for (int expected = 1; expected <= 4; ++expected) {
        swipe(-200);
        EXPECT_EQ(page(), expected);
    }
    swipe(-200);
    EXPECT_EQ(page(), 4);
    swipe(+200);
    EXPECT_EQ(page(), 3);
    // 70 px sideways and 200 px down is still a swipe here: the vertical travel does not matter.
    swipe(+70, 200);
    EXPECT_EQ(page(), 2);
    // A drag too short to be a swipe and too long to be a tap is neither.
    swipe(+50, 80);
    EXPECT_EQ(page(), 2);
    EXPECT_EQ((*h)->state, Game::State::MENU); // touches never reached the menu
    EXPECT_FALSE(seen());
}

TEST_F(GuideTest, TapsGoForwardAndTheLastOneShowsTheMenu) {
    open();
    // Drawn with the interface, sharp at any render scale of the world, and gone with the guide.
    const eng::Node* layer = guide()->parent();
    ASSERT_NE(dynamic_cast<const eng::CanvasLayer*>(layer), nullptr);
    EXPECT_GE(static_cast<const eng::CanvasLayer*>(layer)->layer, h->app().renderer().interface_layer());
    const eng::Handle<eng::Node> held(const_cast<eng::Node*>(layer));
    const char* titles[] = {"CAMBIARE CORSIA", "SALTARE", "LA SCHIVATA", "SEMINARE LA VOLANTE", "LO SBRO"};
    for (int p = 0; p < Guide::PAGES; ++p) {
        ASSERT_EQ(page(), p);
        EXPECT_EQ(guide()->title()->text(), titles[p]);
        EXPECT_EQ(guide()->hint()->text(), p == 4 ? "TOCCA PER INIZIARE" : "SCORRI PER CONTINUARE");
        EXPECT_FALSE(seen());
        tap();
    }
    EXPECT_EQ(guide(), nullptr);
    EXPECT_FALSE(held.is_valid()) << "its layer goes with it";
    EXPECT_TRUE(seen());
    EXPECT_TRUE((*h)->menu_root->visible);
    EXPECT_DOUBLE_EQ((*h)->menu_root->modulate.a, 1.0);
    EXPECT_TRUE((*h)->hud->visible);
    EXPECT_EQ((*h)->state, Game::State::MENU);
    tap(); // now the menu's
    EXPECT_EQ((*h)->state, Game::State::PLAYING);
}

TEST_F(GuideTest, ArrowKeysTurnPagesAndEnterTaps) {
    open();
    h->key(eng::Key::RIGHT);
    h->key(eng::Key::RIGHT);
    EXPECT_EQ(page(), 2);
    h->key(eng::Key::LEFT);
    EXPECT_EQ(page(), 1);
    h->key(eng::Key::ENTER);
    h->key(eng::Key::SPACE);
    EXPECT_EQ(page(), 3);
    EXPECT_EQ((*h)->state, Game::State::MENU);
}

TEST_F(GuideTest, ClosedHalfwayItComesBackOnTheNextLaunch) {
    open();
    tap();
    tap();
    ASSERT_EQ(page(), 2);
    h.reset(); // the game closes on page 2
    EXPECT_FALSE(seen());
    // The next launch plays the film (which stored itself as seen) and then the guide again.
    h = std::make_unique<GameHarness>(HarnessOptions{.user_data = dir.path(), .intro = true});
    h->finish_startup();
    ASSERT_EQ((*h)->state, Game::State::INTRO);
    h->step(int(6.2 * 60));
    EXPECT_EQ(page(), 0);
}

TEST_F(GuideTest, TheSwitchTapsItsCountsAndOpensOnlyWhileUnread) {
    open({"guide", "2"});
    EXPECT_EQ(page(), 2);
    h.reset();
    open({"guide", "9"}); // four taps to the last page, the fifth closes it; the rest are not taken
    EXPECT_EQ(guide(), nullptr);
    EXPECT_TRUE(seen());
    EXPECT_TRUE((*h)->menu_root->visible);
    h.reset();
    open(); // read once: never again
    EXPECT_EQ(guide(), nullptr);
}

TEST_F(GuideTest, PagesPlaceTheirPiecesAndArrows) {
    open();
    struct Expect {
        size_t pieces;
        bool extra;
        size_t marks;
    };
    const Expect pages[] = {{1, false, 0}, {2, false, 0}, {2, false, 0}, {3, true, 2}, {4, true, 0}};
    for (int p = 0; p < Guide::PAGES; ++p) {
        SCOPED_TRACE(p);
        size_t live = 0;
        for (auto& c : guide()->pieces()->children()) live += c->is_queued_for_deletion() ? 0 : 1;
        EXPECT_EQ(live, pages[p].pieces);
        EXPECT_GE(guide()->_arrow.size(), 21u);
        EXPECT_EQ(!guide()->_extra.empty(), pages[p].extra);
        EXPECT_EQ(guide()->_marks.size(), pages[p].marks);
        if (p < 4) tap();
    }
    // The curve leaves and arrives straight up; the hop bows to the right by 120 px halfway.
    const auto c = Guide::curve({259.2, 1150.4}, {820.8, 542.4});
    ASSERT_EQ(c.size(), 25u);
    EXPECT_LT(std::fabs(c[1].x - c[0].x), 0.1 * (c[0].y - c[1].y));
    EXPECT_LT(std::fabs(c[24].x - c[23].x), 0.1 * (c[23].y - c[24].y));
    const auto hop = Guide::hop({540, 1150}, {540, 482});
    ASSERT_EQ(hop.size(), 21u);
    EXPECT_NEAR(hop[10].x, 660, 1e-9);
    EXPECT_NEAR(guide()->lane_x(0), 259.2, 1e-9);
    EXPECT_NEAR(guide()->lane_x(2), 820.8, 1e-9);
}

} // namespace
