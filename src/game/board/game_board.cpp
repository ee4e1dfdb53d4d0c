// Game and the world board's client: creating it on the right board, submitting runs, the
// name-claim flow with the name entry, and the input the board screens take first.
#include <cmath>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/translate.hpp"
#include "game/app_info.hpp"
#include "game/art/palette.hpp"
#include "game/board/board_list.hpp"
#include "game/board/leaderboard.hpp"
#include "game/board/name_entry.hpp"
#include "game/game.hpp"

namespace zelmor {

namespace {

std::string name_key(const eng::Device& device) { return "player" + Leaderboard::name_slot(device) + "Name"; }
std::string secret_key(const eng::Device& device) { return "player" + Leaderboard::name_slot(device) + "Secret"; }

// A stored text; anything else under the key counts as absent.
std::string text_of(const eng::ConfigValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

} // namespace

void Game::_create_leaderboard() {
    board = make_child<Leaderboard>(app_.http());
    const Leaderboard::Addresses addresses = Leaderboard::default_addresses();
    board->hosts = addresses.hosts;
    if (!addresses.problem.empty()) {
        // The player named a board: nothing goes to the build's own addresses instead. An address
        // with a user name or password in it is not repeated into the log.
        const std::string named = app_info().env("BOARD_URL");
        const std::string shown = named.find('@') == std::string::npos ? " \"" + named + "\"" : "";
        eng::log_warning("ZELMOR_BOARD_URL%s non usabile: %s; la classifica resta scollegata", shown.c_str(),
                         addresses.problem.c_str());
    }
    board->game_key = Leaderboard::env_key(app_.device());
    eng::log_line("BOARD %s (%s)", board->game_key.c_str(), app_.device().model_name().c_str());
    board->player_name = text_of(_load_value(name_key(app_.device()), std::string()));
    board->secret = text_of(_load_value(secret_key(app_.device()), std::string()));
    board->top_result.connect([this](const std::vector<BoardRow>& rows) { _on_board_rows(rows); });
    board->score_result.connect([this](int rank, const std::vector<BoardRow>& rows) { _on_board_score(rank, rows); });
    board->secret_renewed.connect([this] { _store_board_name(); });
    _build_board();
    board->fetch_top(100, true);
}

void Game::_store_board_name() {
    // The developer check's name is its own, never the player's.
    if (!board || has_switch("boardtest")) return;
    _save_value(name_key(app_.device()), board->player_name);
    _save_value(secret_key(app_.device()), board->secret);
}

void Game::_submit_score(int score) {
    if (!board || !board->has_name()) return;
    if (board->ranks_runs()) _submit_ranked_run(score); // with its run (ride/game_ranked_run.cpp)
    else board->submit(score);
}

bool Game::_name_entry_open() { return name_entry.is_valid(); }

void Game::_name_entry_press(eng::Vec2 position) {
    if (NameEntry* entry = name_entry.get()) entry->press(position);
}

void Game::_open_name_entry() {
    if (name_entry || !board || !hud) return;
    if (!_hearing_names) {
        _hearing_names = true;
        board->name_result.connect([this](bool ok, const std::string& reason) { _on_name_result(ok, reason); });
    }
    // On the layer itself, above the HUD and without its see-through fade, as the world board.
    auto* entry = hud->make_child<NameEntry>();
    entry->setup(geometry_.screen, board->player_name);
    name_entry = entry;
    entry->cancelled.connect([this] { _close_name_entry(); });
    entry->confirmed.connect([this](const std::string& name) {
        if (NameEntry* e = name_entry.get()) e->waiting(eng::tr("STO CHIEDENDO AR SERVER..."));
        board->claim(name);
    });
}

void Game::_close_name_entry() {
    if (NameEntry* entry = name_entry.get()) entry->queue_free();
    name_entry.reset();
}

void Game::_on_name_result(bool ok, const std::string& reason) {
    if (!ok) {
        if (NameEntry* entry = name_entry.get()) entry->failed(reason);
        else texts_->announce(reason, Palette::BRAKE);
        return;
    }
    _store_board_name();
    _close_name_entry();
    _refresh_menu_board();
    board->fetch_top(100, true);
}

bool Game::_world_board_showing() { return board_root && board_root->visible; }

void Game::_hide_world_board() {
    if (board_root) board_root->visible = false;
}

void Game::_show_world_board(bool forced) {
    if (!board_root || !board) return;
    board_root->visible = true;
    if (board_list) board_list->scroll_to(0);
    board->fetch_top(100, forced);
}

void Game::_name_entry_key(const eng::InputEvent& e) {
    NameEntry* entry = name_entry.get();
    if (!entry || e.type != eng::InputEvent::Type::PAD_DOWN) return;
    eng::InputEvent key;
    key.type = eng::InputEvent::Type::KEY_DOWN;
    if (e.pad == eng::PadButton::A) key.key = eng::Key::ENTER;
    else if (e.pad == eng::PadButton::B) key.key = eng::Key::ESCAPE;
    else return;
    entry->key(key);
}

bool Game::_board_input(const eng::InputEvent& e) {
    using Type = eng::InputEvent::Type;
    if (NameEntry* entry = name_entry.get()) {
        // The keyboard belongs to the name entry while it is open (taps still come through _tap's
        // routing, as on a phone).
        if (e.type == Type::KEY_DOWN || e.type == Type::TEXT) {
            entry->key(e);
            return true;
        }
        return false;
    }
    if (!_world_board_showing() || !board_list) return false;
    switch (e.type) {
    case Type::PRESS: _board_drag_y = e.position.y; return false;
    case Type::MOTION:
        if (_touch_active) {
            board_list->scroll_by(_board_drag_y - e.position.y);
            _board_drag_y = e.position.y;
        }
        return true;
    case Type::WHEEL: board_list->scroll_by(-e.wheel * board_list->line_step() * 3); return true;
    case Type::KEY_DOWN:
        if (e.key == eng::Key::UP) board_list->scroll_by(-board_list->line_step());
        else if (e.key == eng::Key::DOWN) board_list->scroll_by(board_list->line_step());
        else if (e.key == eng::Key::SPACE || e.key == eng::Key::ENTER || e.key == eng::Key::ESCAPE) _hide_world_board();
        else return false;
        return true;
    default: return false;
    }
}

} // namespace zelmor
