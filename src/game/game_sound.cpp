// Thin forwards from the game to its sound player; silent until the player exists.
#include "game/game.hpp"

namespace zelmor {

void Game::_create_audio() {}
void Game::play(const std::string&) {}
void Game::_sound_throttle(double) {}
void Game::_sound_paused(bool) {}
bool Game::_sound_toggle_muted() {
    sound_muted_ = !sound_muted_;
    return sound_muted_;
}
void Game::_sound_stop_nitro_now() {}
void Game::_sound_process(double) {}

} // namespace zelmor
