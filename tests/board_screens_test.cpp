// The world board as the player meets it: the name entry's keys and its claim against the real
// server (stored in the settings file, failures in red), the submit at the game over with its
// rank, the menu's lines, the world board's list and its scrolling, the hint line.
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include "engine/config_file.hpp"
#include "engine/input.hpp"
#include "engine/label.hpp"
#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/board/board_list.hpp"
#include "game/board/leaderboard.hpp"
#include "game/board/name_entry.hpp"
#include "support/board_server.hpp"
#include "support/game_harness.hpp"

using zelmor::BoardRow;
using zelmor::Game;
using zelmor::Leaderboard;
using zelmor::NameEntry;
using zelmor::Palette;
using zelmor::testing::BoardServer;
using zelmor::testing::closed_port_url;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;

namespace {

// Given to the board next to a name when a test needs a named player without making a claim. The
// reclaim test also searches the settings file for this exact text.
const char* const DUMMY_SECRET = "0f0e0d0c-0b0a-4908-8706-050403020100";

// Frames at about eight times real speed until the condition holds (or 15 s of real time).
template <class Pred> bool step_until(GameHarness& h, Pred pred) {
    // The limit is in real time because replies arrive over real sockets. The steady clock keeps a
    // change of the system time from shortening or stretching it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The condition is tested before the first frame, so one that already holds returns true
    // without advancing the game.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        h.step();
        // The sleep lets the server's reply arrive between frames. At 2 ms a frame, a game frame
        // of about 16 ms gives the eightfold speed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Keys are looked up by their label, so tests need no coordinates of their own and follow a change
// of the layout.
eng::Vec2 centre_of(NameEntry& entry, const std::string& key) {
    for (const NameEntry::Key& k : entry.keys())
        if (k.text == key) return k.rect.position + k.rect.size * 0.5;
    // ADD_FAILURE marks the test as failed but goes on, since a fatal assertion cannot be used in
    // a function that returns a value. The caller then taps at (0, 0).
    ADD_FAILURE() << "no key " << key;
    return {};
}

// The entry must be open, as its pointer is dereferenced for each key. The string is split into
// bytes, so it suits ASCII labels of one character, not DELETE, OK or LEAVE.
void type(GameHarness& h, const std::string& keys) {
    for (char c : keys) {
        h.tap(centre_of(*h->name_entry.get(), std::string(1, c)));
        h.step();
    }
}

// Looks through the notices present at this moment and compares the whole text. Children that are
// not labels are skipped by the cast.
bool announced(GameHarness& h, const std::string& text) {
    for (auto& c : h->texts().notices->children())
        if (auto* l = dynamic_cast<eng::Label*>(c.get()); l && l->text() == text) return true;
    return false;
}

// A game on the test board of a server of its own (both addresses point at it).
class BoardGame : public ::testing::Test {
protected:
    // Declared before the harness, so it is destroyed after it: the game is gone before the server
    // it talks to.
    BoardServer server;
    std::unique_ptr<GameHarness> h;

    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine that cannot start the
        // server reports a skip with the reason, not a failure.
        if (!server.running()) GTEST_SKIP() << server.error();
        // Has to be set before start() builds the harness, because the game takes its board
        // address from the environment while starting.
        setenv("ZELMOR_BOARD_URL", server.url().c_str(), 1);
    }
    void TearDown() override { unsetenv("ZELMOR_BOARD_URL"); }

    // A fatal assertion in this helper, as in the two below, leaves just the helper; the test body
    // would carry on.
    void start(HarnessOptions o = {}) {
        h = std::make_unique<GameHarness>(o);
        h->finish_startup();
        (*h)->board->hosts[1] = server.url();
        // The start-up sends a request of its own. Waiting for it to end means the next busy
        // period belongs to the test.
        ASSERT_TRUE(step_until(*h, [&] { return !(*h)->board->_busy; }));
    }

    void open_entry() {
        // The menu's name line, at y = 0.685 × 1920 = 1315.2. The game must still be in the menu.
        h->tap({540, 0.685 * 1920});
        h->step();
        ASSERT_TRUE((*h)->_name_entry_open());
    }

    // Someone else holds the name on the same board.
    void claimed_elsewhere(const std::string& name) {
        auto* other = (*h)->make_child<Leaderboard>(h->app().http());
        // Both the addresses and the game key must match the player's board; with another key the
        // name would be taken on a different board and the player's claim would not collide.
        other->hosts = (*h)->board->hosts;
        other->game_key = (*h)->board->game_key;
        other->claim(name);
        ASSERT_TRUE(step_until(*h, [&] { return !other->_busy; }));
        // The board also goes idle after a refused or failed claim, so success has to be checked
        // apart from _busy.
        ASSERT_TRUE(other->has_name());
    }

    // Reads the file from disk at each call, so the tests see what was really written and not what
    // the game holds in memory.
    std::string settings() const { return ::test::read_file(h->user_data() + "/zelmor.cfg"); }
};

TEST_F(BoardGame, AClaimFromTheNameEntryIsStoredAndShown) {
    start();
    open_entry();
    // A raw pointer, good just while the entry is open. After the wait for its closing below it
    // must not be used again.
    NameEntry* entry = (*h)->name_entry.get();
    type(*h, "ZELDA");
    h->tap(centre_of(*entry, NameEntry::OK));
    // Read at once: on loopback the reply can land in the very next frame, which closes (and
    // frees) the entry.
    EXPECT_EQ(entry->_hint->text(), "STO CHIEDENDO AR SERVER...");
    EXPECT_EQ(entry->_hint->font_color, Palette::NEON_CYAN);
    h->step();
    ASSERT_TRUE(step_until(*h, [&] { return !(*h)->_name_entry_open(); }));
    EXPECT_EQ((*h)->board->player_name, "ZELDA");
    const std::string file = settings();
    EXPECT_NE(file.find("playerTestName=\"ZELDA\""), std::string::npos) << file;
    // The stored secret must be the one the board holds now; a name saved with any other could not
    // be shown to belong to this player.
    EXPECT_NE(file.find("playerTestSecret=\"" + (*h)->board->secret + "\""), std::string::npos) << file;
    // One more frame lets the menu rewrite its line. With no rank and no best score yet, the line
    // ends after the name.
    h->step();
    EXPECT_EQ((*h)->menu_board->text(), "TU: ZELDA");

    // The next launch finds it.
    const std::string data = h->user_data();
    // The first game is still alive here, so the name must have been written at the claim and not
    // at shutdown.
    GameHarness again({.user_data = data});
    again.finish_startup();
    EXPECT_EQ(again->board->player_name, "ZELDA");
    EXPECT_TRUE(again->board->has_name());
}

TEST_F(BoardGame, AFailedClaimIsShownInRedAndTheEntryStaysOpen) {
    start();
    // The name has to be taken before the player asks for it, or the server would grant it.
    claimed_elsewhere("PRESO");
    open_entry();
    NameEntry* entry = (*h)->name_entry.get();
    type(*h, "PRESO");
    h->tap(centre_of(*entry, NameEntry::OK));
    // The entry pointer can be read throughout this wait because a refused claim leaves the entry
    // open.
    ASSERT_TRUE(step_until(*h, [&] { return entry->_hint->text() == "NOME GIÀ PRESO"; }));
    EXPECT_EQ(entry->_hint->font_color, Palette::BRAKE);
    EXPECT_TRUE((*h)->_name_entry_open());
    EXPECT_FALSE((*h)->board->has_name());
    // A refused name must leave no trace in the file, or the next launch would start with a name
    // the player does not own.
    EXPECT_EQ(settings().find("playerTestName"), std::string::npos);

    // Nobody answering: the same, with its own message.
    (*h)->board->hosts = {closed_port_url(), closed_port_url()};
    // Deleting one letter turns PRESO into PRES, and X makes it PRESX: still above the
    // three-letter minimum, so OK sends a claim instead of warning.
    h->tap(centre_of(*entry, NameEntry::DELETE));
    type(*h, "X");
    h->tap(centre_of(*entry, NameEntry::OK));
    ASSERT_TRUE(step_until(*h, [&] { return entry->_hint->text() == "SERVER NON RAGGIUNGIBILE"; }));
    EXPECT_EQ(entry->_hint->font_color, Palette::BRAKE);
}

TEST_F(BoardGame, LeavingDuringAClaimStillStoresItsSuccess) {
    start();
    open_entry();
    type(*h, "FUGGO");
    h->tap(centre_of(*(*h)->name_entry.get(), NameEntry::OK));
    // Tapped with no frame after OK, so the entry is left while the claim is still out.
    h->tap(centre_of(*(*h)->name_entry.get(), NameEntry::LEAVE));
    h->step();
    EXPECT_FALSE((*h)->_name_entry_open());
    // The entry is already closed, so the result must be stored by something that outlives it.
    ASSERT_TRUE(step_until(*h, [&] { return (*h)->board->has_name(); }));
    h->step();
    EXPECT_NE(settings().find("playerTestName=\"FUGGO\""), std::string::npos);
    EXPECT_EQ((*h)->menu_board->text(), "TU: FUGGO");
}

TEST_F(BoardGame, ARunsScoreIsSubmittedAndItsRankAnnounced) {
    start();
    open_entry();
    type(*h, "CORRO");
    h->tap(centre_of(*(*h)->name_entry.get(), NameEntry::OK));
    ASSERT_TRUE(step_until(*h, [&] { return (*h)->board->has_name(); }));
    // Holding the name does not mean the traffic is over. The run starts once no request is out,
    // so the later rank comes from the submit at the game over.
    ASSERT_TRUE(step_until(*h, [&] { return !(*h)->board->_busy; }));

    h->tap({540, 960});
    h->step();
    ASSERT_EQ((*h)->state, Game::State::PLAYING);
    (*h)->distance_score = 5000;
    (*h)->_game_over();
    // Each test has a server of its own, so the single score on it must rank first.
    ASSERT_TRUE(step_until(*h, [&] { return (*h)->board->last_rank == 1; }));
    h->step();
    EXPECT_TRUE(announced(*h, "SEI #1 NEL MONDO"));
    EXPECT_EQ((*h)->board_you->text(), "SEI #1");
    // The name is padded to eight places and followed by two spaces: CORRO takes three of padding,
    // hence five spaces before the score.
    EXPECT_EQ((*h)->board_list->text(), "▸  1.  CORRO     5.000\n");
    // The hint on the game-over screen opens the world board.
    EXPECT_TRUE((*h)->board_hint->visible);
    EXPECT_EQ((*h)->board_hint->text(), "SEI #1 NEL MONDO · TOCCA PER LA CLASSIFICA");
    // y = 960 lies in the hint's band on the game-over card. The same point started the run from
    // the menu, so what a tap does depends on the screen.
    h->tap({540, 0.5 * 1920});
    h->step();
    EXPECT_TRUE((*h)->_world_board_showing());
    EXPECT_FALSE((*h)->board_hint->visible);
    h->tap({540, 1000});
    h->step();
    EXPECT_FALSE((*h)->_world_board_showing()) << "a tap anywhere hides it";
    EXPECT_EQ((*h)->state, Game::State::OVER) << "and does nothing else";
}

TEST_F(BoardGame, TheRenewedSecretOfAQuietReclaimReachesTheSettingsFile) {
    ::test::TempDir data;
    {
        // The settings are written before the game starts, as if an earlier launch had claimed the
        // name. The fresh server has no record of it.
        eng::ConfigFile cfg;
        cfg.set_string("progress", "playerTestName", "PERSO");
        cfg.set_string("progress", "playerTestSecret", DUMMY_SECRET);
        ASSERT_TRUE(cfg.save(data.path() + "/zelmor.cfg"));
    }
    start({.user_data = data.path()});
    // The name counts as held from the file alone, before the server has confirmed anything.
    ASSERT_TRUE((*h)->board->has_name());
    h->tap({540, 960});
    h->step();
    (*h)->distance_score = 300;
    (*h)->_game_over();
    // A rank above zero shows that the score got through, which here takes a new claim of the name
    // first.
    ASSERT_TRUE(step_until(*h, [&] { return (*h)->board->last_rank > 0; }));
    EXPECT_NE((*h)->board->secret, DUMMY_SECRET);
    const std::string file = settings();
    EXPECT_NE(file.find("playerTestSecret=\"" + (*h)->board->secret + "\""), std::string::npos) << file;
    // Searching the whole file proves the old secret was replaced and not left beside the new one.
    EXPECT_EQ(file.find(DUMMY_SECRET), std::string::npos);
}

// ---- without a server: the screens' own rules

class BoardScreens : public ::testing::Test {
protected:
    // Nothing listens at this address, so requests fail and these tests need no server. Replies
    // are imitated by setting the board's fields or calling the game's handler.
    void SetUp() override { setenv("ZELMOR_BOARD_URL", closed_port_url().c_str(), 1); }
    void TearDown() override { unsetenv("ZELMOR_BOARD_URL"); }
};

TEST(BoardQuit, QuittingWithARequestOutEndsAtOnce) {
    zelmor::testing::SilentServer silent;
    setenv("ZELMOR_BOARD_URL", silent.url().c_str(), 1);
    // Held by pointer so that the game's destruction can be started and timed at a chosen moment.
    // The silent server is declared first and outlives it.
    auto h = std::make_unique<GameHarness>();
    h->finish_startup();
    (*h)->board->hosts[1] = silent.url();
    ASSERT_TRUE((*h)->board->_busy) << "the start-up's read waits for its 8 s";
    h->step(3);
    const auto before = std::chrono::steady_clock::now();
    h.reset();
    // Four seconds is half the request's 8 s wait: a shutdown that sat out the request would fail,
    // while a slow machine still has room.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
    unsetenv("ZELMOR_BOARD_URL");
}

TEST_F(BoardScreens, Thousands) {
    // The cases sit on the edges of the grouping: 999 and 1000 around the first separator, 100000
    // where a full leading group must not get one in front, and -1234 where the sign stays outside
    // the groups.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},        {1000, "1.000"},
        {12345, "12.345"}, {100000, "100.000"}, {1234567, "1.234.567"},
        {-1234, "-1.234"},
    };
    for (auto [n, text] : cases) EXPECT_EQ(Game::_thousands(n), text) << n;
}

TEST_F(BoardScreens, ScoresAreSeparatedTheLanguagesWayOnEveryScreen) {
    GameHarness h;
    h.finish_startup();
    setenv("LANGUAGE", "en", 1);
    // The translations are loaded again after LANGUAGE changes, so that the game's texts and its
    // thousands separator both switch to English.
    eng::init_translations("zelmor", ZELMOR_LOCALE_DIR);
    EXPECT_EQ(Game::_thousands(987654321), "987,654,321");
    EXPECT_EQ(Game::_thousands(-1234), "-1,234");
    h->board->player_name = "ZELDA";
    h->board->secret = DUMMY_SECRET;
    h->best_score = 1215000;
    h.step();
    // The text is copied while the menu is still showing, because the run started next takes the
    // game to another screen.
    const std::string menu = h->menu_board->text();
    h->_start_run();
    // Set above the best score of 1,215,000 on purpose: the best label must go on showing the old
    // record while the run lasts.
    h->run().contact.graze_score = 1231580;
    h.step();
    const std::string score = h->score_label->text(), best = h->best_label->text();
    // The language belongs to the whole process, so Italian is restored before the comparisons;
    // later tests expect Italian texts.
    zelmor::testing::use_italian_texts();
    eng::init_translations("zelmor", ZELMOR_LOCALE_DIR);
    EXPECT_EQ(menu, "YOU: ZELDA  ·  1,215,000");
    EXPECT_EQ(score, "1,231,580");
    // rfind with position 0 tests for a prefix, so whatever follows the number in the label is
    // left open.
    EXPECT_EQ(best.rfind("BEST 1,215,000", 0), 0u) << best;
}

TEST_F(BoardScreens, RowLinesAreMarkedAndPadded) {
    // The position takes at least two places, so 100 pushes its line one to the right, and the
    // mark replaces two leading spaces. An empty name still fills its eight places, which gives
    // twelve spaces between "3." and the 0.
    struct Case {
        int position;
        BoardRow row;
        const char* player;
        const char* line;
    } cases[] = {
        {1, {"ZELDA", 12345}, "ZELDA", "▸  1.  ZELDA     12.345\n"},
        {2, {"ALTRO", 999}, "ZELDA", "    2.  ALTRO     999\n"},
        {100, {"ABCDEFGH", 7}, "", "   100.  ABCDEFGH  7\n"},
        {3, {"", 0}, "", "    3.            0\n"}, // nobody without a name is marked
    };
    for (const Case& c : cases) EXPECT_EQ(Game::_board_row_line(c.position, c.row, c.player), c.line) << c.line;
}

TEST_F(BoardScreens, TheNameEntryKeys) {
    NameEntry entry;
    // The starting name goes through the same filter as typed text: letters are raised to capitals
    // and the hyphen is dropped.
    entry.setup({1080, 1920}, "ab-c");
    EXPECT_EQ(entry.typed, "ABC");
    // 26 letters, 10 digits and the three command keys make 39.
    ASSERT_EQ(entry.keys().size(), 39u);
    auto rect = [&](const std::string& key) {
        for (const auto& k : entry.keys())
            if (k.text == key) return k.rect;
        // An unknown key gives an empty rectangle at the origin, which the position checks below
        // would reject.
        return eng::Rect2{};
    };
    EXPECT_NEAR(rect("A").position.y, 633.6, 0.01);
    EXPECT_NEAR(rect("4").position.y, 1283.6, 0.01);
    // Seven columns share the width: 1080 / 7 = 154.29, less a gap of 12, leaves 142.29.
    EXPECT_NEAR(rect("A").size.x, 1080.0 / 7 - 12, 0.01);
    // The three command keys are evenly spaced: 71.28, 388.8 and 706.32 are 317.52 apart.
    EXPECT_NEAR(rect(NameEntry::DELETE).position.x, 71.28, 0.01);
    EXPECT_NEAR(rect(NameEntry::OK).position.x, 388.8, 0.01);
    EXPECT_NEAR(rect(NameEntry::LEAVE).position.x, 706.32, 0.01);
    EXPECT_NEAR(rect(NameEntry::OK).position.y, 1443.6, 0.01);

    std::vector<std::string> confirmed;
    int cancelled = 0;
    // The entry reports its outcome through signals, so here it runs without a game, and the test
    // counts what it emits.
    entry.confirmed.connect([&](const std::string& n) { confirmed.push_back(n); });
    entry.cancelled.connect([&] { ++cancelled; });
    auto press = [&](const std::string& key) { entry.press(rect(key).position + rect(key).size * 0.5); };
    // A ninth character is not taken.
    for (const char* k : {"D", "E", "F", "G", "H", "I"}) press(k);
    EXPECT_EQ(entry.typed, "ABCDEFGH");
    EXPECT_EQ(entry._field->text(), "ABCDEFGH");
    // Two characters: OK warns until the next key.
    for (int i = 0; i < 6; ++i) press(NameEntry::DELETE);
    press(NameEntry::OK);
    EXPECT_TRUE(confirmed.empty());
    EXPECT_EQ(entry._hint->text(), "SERVONO ALMENO 3 LETTERE");
    EXPECT_EQ(entry._hint->font_color, Palette::BRAKE);
    press("Z");
    EXPECT_EQ(entry._hint->text(), "");
    press(NameEntry::OK);
    // Exactly one name is expected, which also proves that the OK pressed with two letters emitted
    // nothing.
    EXPECT_EQ(confirmed, (std::vector<std::string>{"ABZ"}));
    // Deleting everything shows the empty field's mark; a tap 5 px outside a key still hits it.
    for (int i = 0; i < 4; ++i) press(NameEntry::DELETE);
    // Four deletions meet three letters, so the last one falls on an empty name and must do no
    // harm.
    EXPECT_EQ(entry._field->text(), "_");
    // The gap between keys is 12 px, so 5 px outside is less than half of it and the tap still
    // belongs to B, not to a neighbour.
    entry.press(rect("B").position - eng::Vec2{5, 5});
    EXPECT_EQ(entry.typed, "B");
    entry.press({540, 1900}); // on no key
    EXPECT_EQ(entry.typed, "B");
    press(NameEntry::LEAVE);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(BoardScreens, TheNameEntryTakesThePhysicalKeyboard) {
    GameHarness h;
    h.finish_startup();
    // Otherwise the claim sent by Enter further down could meet a request already out.
    ASSERT_TRUE(step_until(h, [&] { return !h->board->_busy; })); // the start-up's read
    h.tap({540, 0.685 * 1920});
    h.step();
    NameEntry* entry = h->name_entry.get();
    ASSERT_TRUE(entry);
    auto text = [&](char32_t c) {
        eng::InputEvent e;
        e.type = eng::InputEvent::Type::TEXT;
        e.character = c;
        h.app().inject(e);
    };
    // Lower case is raised, while the hyphen and the space are dropped, so seven characters leave
    // ROMA9.
    for (char32_t c : {U'r', U'o', U'-', U'm', U' ', U'a', U'9'}) text(c);
    EXPECT_EQ(entry->typed, "ROMA9");
    h.key(eng::Key::BACKSPACE);
    EXPECT_EQ(entry->typed, "ROMA");
    h.key(eng::Key::SPACE); // no wheelie, no run under the panel
    EXPECT_EQ(h->state, Game::State::MENU);
    h.key(eng::Key::ENTER);
    // Read without a frame in between, before the refusal from the closed port can replace the
    // text.
    EXPECT_EQ(entry->_hint->text(), "STO CHIEDENDO AR SERVER...");
    h.key(eng::Key::ESCAPE);
    h.step();
    EXPECT_FALSE(h->_name_entry_open());
}

TEST_F(BoardScreens, MenuLines) {
    GameHarness h;
    h.finish_startup();
    Leaderboard& b = *h->board;
    EXPECT_EQ(h->menu_board->text(), "TOCCA QUI PER SCEGLIERE IL NOME E SALVARE I RECORD");
    b.player_name = "ZZTOP";
    b.secret = DUMMY_SECRET;
    h->best_score = 4321;
    h.step();
    // This name, unlike ZELDA below, gets the notice that it is not in the ranking, where a rank
    // would otherwise stand.
    EXPECT_EQ(h->menu_board->text(), "TU: ZZTOP  ·  COLLAUDO, NON SEI IN CLASSIFICA  ·  4.321");
    b.player_name = "ZELDA";
    b.last_rank = 1;
    b.rows = {{"ZELDA", 12345}, {"ALTRO", 999}};
    // Called directly, in place of a reply from the server, to fill the menu's top lines and the
    // list.
    h->_on_board_rows(b.rows);
    h.step();
    EXPECT_EQ(h->menu_board->text(), "TU: ZELDA  ·  #1  ·  4.321");
    EXPECT_EQ(h->menu_top[0]->text(), "1  ZELDA  12.345");
    EXPECT_EQ(h->menu_top[1]->text(), "2  ALTRO  999");
    // With two rows the third line must be empty, not left with an earlier text.
    EXPECT_EQ(h->menu_top[2]->text(), "");
    EXPECT_TRUE(h->menu_first->visible);
    b.last_rank = 2;
    // The flag separates a board with nobody on it from one that could not be reached; both have
    // no rows, but the list words them differently.
    b.reached = true; // a board that answered with no rows
    h->_on_board_rows({});
    EXPECT_FALSE(h->menu_first->visible);
    EXPECT_EQ(h->board_list->text(), "NESSUNO IN CLASSIFICA, ANCORA");
    EXPECT_EQ(h->board_you->text(), "SEI #2");
}

// Space, Enter, Up and the pad's A are the screen's own action (start, ride again), wherever the
// pointer last tapped: a click on a band of the menu or the game-over card must not stick to them.
TEST_F(BoardScreens, KeysAndButtonsTapForTheScreenNotForTheLastClick) {
    const auto pad_a = [](GameHarness& h) {
        eng::InputEvent e;
        e.type = eng::InputEvent::Type::PAD_DOWN;
        e.pad = eng::PadButton::A;
        h.app().inject(e);
        h.step();
    };
    const auto space = [](GameHarness& h) {
        h.key(eng::Key::SPACE);
        h.step();
    };
    // The two lambdas have different types, so std::function gives them a common one for the loop.
    // Each scene builds its own game, so no earlier tap carries over.
    for (const auto& press : {std::function<void(GameHarness&)>(space), std::function<void(GameHarness&)>(pad_a)}) {
        {
            GameHarness h;
            h.finish_startup();
            h.tap({540, 0.685 * 1920}); // the name line
            h.step();
            ASSERT_TRUE(h->_name_entry_open());
            h.key(eng::Key::ESCAPE);
            // Half a second or so passes between the Escape and the press, so the press is judged
            // on the menu with the panel gone.
            h.step(30);
            ASSERT_FALSE(h->_name_entry_open());
            press(h);
            EXPECT_FALSE(h->_name_entry_open());
            EXPECT_EQ(h->state, Game::State::PLAYING);
        }
        {
            GameHarness h;
            h.finish_startup();
            h.tap({900, 0.95 * 1920}); // "VEDI I PRIMI 100"
            h.step();
            ASSERT_TRUE(h->_world_board_showing());
            h.key(eng::Key::ESCAPE);
            h.step();
            ASSERT_FALSE(h->_world_board_showing());
            press(h);
            EXPECT_FALSE(h->_world_board_showing());
            EXPECT_EQ(h->state, Game::State::PLAYING);
        }
        {
            ::test::TempDir data;
            eng::ConfigFile cfg;
            // With a name stored, the player already counts as named when the game-over card
            // appears.
            cfg.set_string("progress", "playerTestName", "ZELDA");
            cfg.set_string("progress", "playerTestSecret", DUMMY_SECRET);
            ASSERT_TRUE(cfg.save(data.path() + "/zelmor.cfg"));
            GameHarness h({.user_data = data.path()});
            h.finish_startup();
            // This tap leaves the pointer at y = 960. If the key reused that place on the
            // game-over card, it would open the world board instead of riding again.
            h.tap({540, 0.5 * 1920}); // starts the run, in the hint's band of the game-over card
            h.step();
            ASSERT_EQ(h->state, Game::State::PLAYING);
            h->_game_over();
            h.step(60);
            ASSERT_TRUE(h->board_hint->visible);
            press(h);
            EXPECT_FALSE(h->_world_board_showing());
            EXPECT_EQ(h->state, Game::State::PLAYING) << "ride again";
        }
    }
}

TEST(BoardStartup, ABoardAddressTheGameCannotUseIsSaid) {
    // One address has a scheme the game does not accept, the other has none at all.
    for (const char* named : {"https://board.example.org:7779", "board.example.org:7779"}) {
        setenv("ZELMOR_BOARD_URL", named, 1);
        ::testing::internal::CaptureStderr();
        {
            // The inner scope ends the game before the captured output is collected, so its
            // shutdown messages are included.
            GameHarness h;
            h.finish_startup();
            // Both addresses are emptied: the game does not fall back on another board when the
            // named one cannot be used.
            EXPECT_EQ(h->board->hosts, (std::array<std::string, 2>{"", ""})) << named;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("ZELMOR_BOARD_URL \"" + std::string(named) + "\" non usabile"), std::string::npos) << said;
    }
    unsetenv("ZELMOR_BOARD_URL");
}

// An empty list says why: the board has nobody yet, cannot be reached, or has not answered yet.
TEST(BoardList, AnUnreachableBoardIsNotAnEmptyOne) {
    const auto list_text = [](GameHarness& h) {
        h.tap({900, 0.95 * 1920}); // "VEDI I PRIMI 100"
        h.step();
        // EXPECT and not ASSERT, since the lambda returns a text and a fatal assertion needs a
        // void function.
        EXPECT_TRUE(h->_world_board_showing());
        EXPECT_TRUE(step_until(h, [&] { return !h->board->_busy; }));
        h.step();
        return h->board_list->text();
    };
    {
        setenv("ZELMOR_BOARD_URL", closed_port_url().c_str(), 1);
        GameHarness h;
        h.finish_startup();
        EXPECT_EQ(list_text(h), "SERVER NON RAGGIUNGIBILE");
    }
    {
        zelmor::testing::SilentServer silent;
        setenv("ZELMOR_BOARD_URL", silent.url().c_str(), 1);
        GameHarness h;
        h.finish_startup();
        // list_text() is not used here because it waits for the board to go idle, and this scene
        // is about the text shown before that.
        h.tap({900, 0.95 * 1920});
        h.step();
        EXPECT_EQ(h->board_list->text(), "STO CHIEDENDO AR SERVER...") << "the start-up's read is still out";
    }
    {
        BoardServer server;
        // A plain condition instead of GTEST_SKIP, which would return at once, mark the whole test
        // as skipped and pass over the unsetenv at the end.
        if (server.running()) {
            setenv("ZELMOR_BOARD_URL", server.url().c_str(), 1);
            GameHarness h;
            h.finish_startup();
            EXPECT_EQ(list_text(h), "NESSUNO IN CLASSIFICA, ANCORA") << "a fresh board";
        }
    }
    unsetenv("ZELMOR_BOARD_URL");
}

TEST_F(BoardScreens, TheTitleSaysWhichBoard) {
    for (auto [switches, title] : {std::pair{std::vector<std::string>{}, "CLASSIFICA · MONDO DI PROVA"},
                                   std::pair{std::vector<std::string>{"realboard"}, "CLASSIFICA MONDIALE"}}) {
        GameHarness h({.switches = switches});
        h.finish_startup();
        auto titles = zelmor::testing::named_children(h->board_root, "board_title");
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(static_cast<eng::Label*>(titles[0])->text(), title);
        // The title and the key must change together, or scores would go to a board other than the
        // one named on the screen.
        EXPECT_EQ(h->board->game_key, switches.empty() ? "zelmor-test" : "zelmor");
    }
}

TEST_F(BoardScreens, TheListScrollsInsideItsBand) {
    GameHarness h;
    h.finish_startup();
    std::vector<BoardRow> rows;
    // Scores fall by 37 a row, from 100000 to 96337, so the rows are already in ranking order.
    for (int i = 0; i < 100; ++i) rows.push_back({"GIOCA" + std::to_string(i), 100000 - i * 37});
    h->board->rows = rows;
    h->_on_board_rows(rows);
    h.tap({540, 1800}); // the "VEDI I PRIMI 100" line
    h.step();
    ASSERT_TRUE(h->_world_board_showing());
    zelmor::BoardList& list = *h->board_list;
    ASSERT_EQ(list.line_count(), 100u);
    auto shown = list.shown_lines();
    // Checked fatally because front() on an empty list would be undefined behaviour.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0u);
    EXPECT_LT(shown.size(), 100u) << "a hundred lines do not fit the band";

    // The wheel, then a drag upwards, move it on; it stops at the last line.
    eng::InputEvent wheel;
    wheel.type = eng::InputEvent::Type::WHEEL;
    wheel.wheel = -1;
    h.app().inject(wheel);
    // A negative wheel step moves towards the later lines, and it takes effect on the event
    // itself, without a frame.
    EXPECT_GT(list.shown_lines().front(), 0u);
    const double before = list.scroll();
    h.press({540, 1400});
    eng::InputEvent move;
    move.type = eng::InputEvent::Type::MOTION;
    move.position = {540, 900};
    h.app().inject(move);
    h.release({540, 900});
    h.step();
    // The list follows the finger one to one: from y = 1400 to 900 is 500 px further on.
    EXPECT_NEAR(list.scroll(), before + 500, 0.01);
    EXPECT_TRUE(h->_world_board_showing()) << "a drag is no tap";
    // Far beyond the end, so the scroll must be clamped to its maximum, with the last line (index
    // 99) in view.
    list.scroll_by(1e6);
    EXPECT_EQ(list.shown_lines().back(), 99u);
    EXPECT_DOUBLE_EQ(list.scroll(), list.max_scroll());
}

} // namespace
