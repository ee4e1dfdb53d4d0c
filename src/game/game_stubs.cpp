// Steps of the frame loop and the start-up whose subsystems have not landed yet: each is empty
// until its owner replaces it with the real one in the file named after what it does.
#include "game/art/rider.hpp"
#include "game/game.hpp"

namespace zelmor {

void Game::_submit_score(int) {}
void Game::_create_leaderboard() {}
bool Game::_name_entry_open() { return false; }
void Game::_name_entry_press(eng::Vec2) {}
bool Game::_world_board_showing() { return false; }
void Game::_hide_world_board() {}
void Game::_show_world_board(bool) {}
bool Game::_board_hint_showing() { return false; }
void Game::_open_name_entry() {}
void Game::_name_entry_key(const eng::InputEvent&) {}
void Game::_refresh_menu_board() { _set_text(menu_board, "TOCCA QUI PER SCEGLIERE IL NOME E SALVARE I RECORD", 40); }

} // namespace zelmor
