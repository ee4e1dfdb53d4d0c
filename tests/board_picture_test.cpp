// The board's screens as drawn: the menu with a name, a rank and the top three, the world board
// with a hundred rows, and the name entry. With ZELMOR_SHOTS set to a directory the pictures
// are kept there to be looked at.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/image.hpp"
#include "game/board/board_list.hpp"
#include "game/board/leaderboard.hpp"
#include "game/board/name_entry.hpp"
#include "support/board_server.hpp"
#include "support/game_harness.hpp"

using zelmor::BoardRow;
using zelmor::testing::GameHarness;
using zelmor::testing::TempDir;

namespace {

class BoardPicture : public ::testing::Test {
protected:
    void SetUp() override { setenv("ZELMOR_BOARD_URL", zelmor::testing::closed_port_url().c_str(), 1); }
    void TearDown() override { unsetenv("ZELMOR_BOARD_URL"); }

    std::unique_ptr<GameHarness> h;
    TempDir scratch;

    void start() {
        h = std::make_unique<GameHarness>(zelmor::testing::HarnessOptions{.draw = true});
        h->finish_startup();
        h->step(20); // past the boot cover's fade
        auto& b = *(*h)->board;
        b.player_name = "ZELDA";
        b.secret = "0f0e0d0c-0b0a-4908-8706-050403020100";
        b.last_rank = 2;
        (*h)->best_score = 48210;
        std::vector<BoardRow> rows;
        const char* names[] = {"ROSCIO", "ZELDA", "ERPIOTTA", "MARCO77", "LALLA", "SORCIO", "GIGGI"};
        for (int i = 0; i < 100; ++i) {
            std::string name = names[i % 7];
            if (i >= 7) name = name.substr(0, 5) + std::to_string(i);
            rows.push_back({name, 1250000 / (i + 1)});
        }
        rows[1].score = 702400;
        b.rows = rows;
        (*h)->_on_board_rows(rows);
        h->step(2);
    }

    eng::Image shot(const std::string& name) {
        const char* keep = std::getenv("ZELMOR_SHOTS");
        const std::string dir = keep && *keep ? keep : scratch.path();
        const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
        EXPECT_TRUE(h->app().save_screenshot(path));
        auto img = eng::Image::load(path);
        EXPECT_TRUE(img.has_value());
        return img ? std::move(*img) : eng::Image(1, 1);
    }

    // How many pixels of a band of rows are bright text (any channel above 0.6).
    static int lit(const eng::Image& img, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width(); x += 2) {
                const eng::Color c = img.get_pixel(x, y);
                n += std::max({c.r, c.g, c.b}) > 0.6;
            }
        return n;
    }
};

TEST_F(BoardPicture, MenuWithNameRankAndTopThree) {
    start();
    const eng::Image img = shot("board-menu");
    EXPECT_GT(lit(img, 1296, 1366), 200) << "the name line";
    EXPECT_GT(lit(img, 1507, 1707), 600) << "the three rows";
    EXPECT_EQ((*h)->menu_top[0]->text(), "1  ROSCIO  1.250.000");
}

TEST_F(BoardPicture, WorldBoardWithAHundredRows) {
    start();
    (*h)->_show_world_board(false);
    h->step(2);
    const eng::Image img = shot("board-world");
    EXPECT_GT(lit(img, 120, 230), 500) << "the title";
    EXPECT_GT(lit(img, 400, 1640), 5000) << "the list";
    // Nothing of the list spills over the title or the footer.
    EXPECT_EQ(lit(img, 0, 100), 0);
    (*h)->board_list->scroll_by(1e6);
    h->step(2);
    const eng::Image end = shot("board-world-end");
    EXPECT_GT(lit(end, 400, 1640), 5000);
}

TEST_F(BoardPicture, NameEntry) {
    start();
    h->tap({540, 0.685 * 1920});
    h->step(2);
    ASSERT_TRUE((*h)->_name_entry_open());
    (*h)->name_entry.get()->failed("NOME GIÀ PRESO");
    h->step(2);
    const eng::Image img = shot("board-name-entry");
    // The OK key is sodium: strong red and green over little blue.
    const eng::Color ok = img.get_pixel(420, 1460);
    EXPECT_GT(ok.r, 0.7);
    EXPECT_LT(ok.b, 0.5);
    // A letter key's face is dark grey; the hint is red.
    const eng::Color face = img.get_pixel(95, 700);
    EXPECT_NEAR(face.r, 0.16, 0.03);
    EXPECT_GT(lit(img, 534, 604), 100);
}

TEST_F(BoardPicture, GameOverHint) {
    start();
    h->tap({540, 960});
    h->step();
    (*h)->distance_score = 1500;
    (*h)->_game_over();
    h->step(30);
    ASSERT_TRUE((*h)->board_hint->visible);
    const eng::Image img = shot("board-game-over");
    // The hint is cyan: blue and green above red.
    eng::Color best{0, 0, 0, 1};
    for (int x = 100; x < 980; ++x) {
        const eng::Color c = img.get_pixel(x, int(0.482 * 1920 + 35));
        if (c.b > best.b) best = c;
    }
    EXPECT_GT(best.b, best.r + 0.2);
}

} // namespace
