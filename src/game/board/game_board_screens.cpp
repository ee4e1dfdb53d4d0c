// The world board's screens: the full-screen board with its scrolling list, the menu's board
// lines, the hint on the pause and game-over screens, and the rows as they arrive.
#include <cstdio>
#include <functional>

#include "engine/log.hpp"
#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/board/board_list.hpp"
#include "game/board/leaderboard.hpp"
#include "game/game.hpp"

namespace zelmor {

using eng::Color;

namespace {

// A label that asks its owner every frame (also while the run is paused) whether to show.
class WatchedLabel : public eng::Label {
public:
    std::function<void()> watch;
    void process(double) override {
        if (watch) watch();
    }
};

} // namespace

std::string Game::_thousands(std::int64_t n) {
    // The separator is the language's own (a comma in English): the catalogue says how two groups
    // of digits are joined.
    const std::string separator = eng::tr_fill("%s.%s", {"", ""});
    // Through unsigned, so the most negative number has a magnitude too.
    const std::uint64_t magnitude = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out.push_back(digits[i]);
    }
    return n < 0 ? "-" + out : out;
}

std::string Game::_board_row_line(int position, const BoardRow& row, const std::string& player) {
    const bool mine = !player.empty() && row.name == player;
    char head[32];
    std::snprintf(head, sizeof head, "%s%2d.  %-9s ", mine ? "▸ " : "   ", position, row.name.c_str());
    return head + _thousands(row.score) + "\n";
}

void Game::_build_board() {
    if (!hud || !hud_root || board_root) return;
    // The hint under the score of the pause and game-over screens (built first: the board covers it).
    auto hint = std::make_unique<WatchedLabel>();
    hint->font_size = 44;
    hint->font_color = Palette::NEON_CYAN;
    hint->watch = [this] { _update_board_hint(); };
    hint->name = "board_hint";
    hint->visible = false;
    board_hint = hud_root->add_child(std::move(hint));
    labels_.stretch(board_hint, 0.482 * geometry_.screen.y, 70);
    board_hint->h_align = eng::HAlign::CENTER;
    // Over everything of the HUD, and not faded with it: a full screen of its own.
    auto* card = hud->make_child<eng::CanvasItem>("board_root");
    card->visible = false;
    card->make_child<eng::ColorRect>(geometry_.screen, Color{0, 0, 0, 0.88});
    const bool public_board = Leaderboard::env_key(app_.device()) == Leaderboard::GAME;
    auto line = [this, card](const std::string& text, int size, Color colour, double y, double height) {
        eng::Label* l = _card_line(card, size, colour, y, height);
        labels_.set_text(l, text, size);
        return l;
    };
    line(public_board ? "CLASSIFICA MONDIALE" : "CLASSIFICA · MONDO DI PROVA", 96, Palette::SODIUM, 0.06, 120)->name =
        "board_title";
    line("PUNTI · MIGLIOR CORSA", 40, Palette::PAPER.with_alpha(0.7), 0.06 + 110 / geometry_.screen.y, 60);
    board_list = card->make_child<BoardList>(0.2 * geometry_.screen.y, 0.66 * geometry_.screen.y, geometry_.screen.x,
                                             46, Palette::PAPER);
    board_list->set_text(eng::tr(_board_empty_text()));
    board_you = line("", 48, Palette::NEON_CYAN, 0.87, 70);
    board_you->name = "board_you";
    line("TOCCA PER TORNARE", 56, Palette::SODIUM, 0.93, 80);
    board_root = card;
}

bool Game::_board_hint_showing() { return board_hint && board_hint->visible; }

void Game::_update_board_hint() {
    if (!board_hint || !board) return;
    const bool shown = board->has_name() && !_world_board_showing() && !_name_entry_open() &&
                       (state == State::PAUSED || state == State::OVER);
    board_hint->visible = shown;
    if (!shown) return;
    if (state == State::OVER && board->last_rank > 0)
        labels_.set_text(
            board_hint, eng::tr_fill("SEI #%d NEL MONDO · TOCCA PER LA CLASSIFICA", {std::to_string(board->last_rank)}),
            44);
    else labels_.set_text(board_hint, "CLASSIFICA MONDIALE · TOCCA QUI", 44);
}

void Game::_refresh_menu_board() {
    if (!menu_board) return;
    if (!board || !board->has_name()) {
        labels_.set_text(menu_board, "TOCCA QUI PER SCEGLIERE IL NOME E SALVARE I RECORD", 40);
        return;
    }
    std::string text = eng::tr_fill("TU: %s", {board->player_name});
    if (Leaderboard::is_tester(board->player_name)) text += eng::tr("  ·  COLLAUDO, NON SEI IN CLASSIFICA");
    else if (board->last_rank > 0) text += eng::tr_fill("  ·  #%d", {std::to_string(board->last_rank)});
    if (best_score > 0) text += eng::tr_fill("  ·  %s", {_thousands(best_score)});
    labels_.set_text(menu_board, text, 44);
}

void Game::_refresh_menu_top() {
    if (!board) return;
    for (size_t i = 0; i < 3; ++i) {
        if (!menu_top[i]) continue;
        std::string text;
        if (i < board->rows.size())
            text = eng::tr_fill("%d  %s  %s",
                                {std::to_string(i + 1), board->rows[i].name, _thousands(board->rows[i].score)});
        labels_.set_text(menu_top[i], text, 44);
    }
    if (menu_first) {
        menu_first->visible = board->last_rank == 1 && board->has_name();
        labels_.set_text(menu_first, "SEI IL PRIMO AL MONDO!!", 56);
    }
}

const char* Game::_board_empty_text() const {
    // A board that could not be reached is not an empty one.
    if (!board || !board->reached) return "STO CHIEDENDO AR SERVER...";
    return *board->reached ? "NESSUNO IN CLASSIFICA, ANCORA" : "SERVER NON RAGGIUNGIBILE";
}

void Game::_on_board_rows(const std::vector<BoardRow>& rows) {
    _refresh_menu_top();
    eng::log_line("BOARD %d righe da %s", int(rows.size()), board->game_key.c_str());
    if (board_list) {
        std::string text;
        for (size_t i = 0; i < rows.size(); ++i) text += _board_row_line(int(i) + 1, rows[i], board->player_name);
        board_list->set_text(rows.empty() ? eng::tr(_board_empty_text()) : text);
    }
    if (board_you)
        labels_.set_text(board_you,
                         board->last_rank > 0 ? eng::tr_fill("SEI #%d", {std::to_string(board->last_rank)}) : "", 48);
    _refresh_menu_board();
}

void Game::_on_board_score(int rank, const std::vector<BoardRow>& rows) {
    texts_->announce(eng::tr_fill("SEI #%d NEL MONDO", {std::to_string(rank)}), Palette::SODIUM);
    _on_board_rows(rows);
}

} // namespace zelmor
