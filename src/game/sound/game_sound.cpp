// Thin forwards from the game to its sound player.
#include "engine/audio/audio_mixer.hpp"
#include "engine/log.hpp"
#include "game/game.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

void Game::_create_audio() {
    if (app_.audio()) audio = std::make_shared<GameAudio>(*app_.audio());
}
void Game::play(const std::string& clip) {
    if (audio) audio->play(clip);
}
void Game::_sound_throttle(double t) {
    if (audio) audio->set_throttle(t);
}
void Game::_sound_paused(bool paused) {
    if (audio) audio->set_paused(paused);
}
bool Game::_sound_toggle_muted() { return audio ? audio->toggle_muted() : false; }
void Game::_sound_nitro(bool on) {
    if (audio) audio->set_nitro(on);
}
void Game::_sound_stop_nitro_now() {
    if (audio) audio->stop_nitro_now();
}
void Game::_sound_process(double delta) {
    if (audio) audio->process(delta);
}

void Game::_dev_sound_switches() {
    if (!has_switch("dumpsfx")) return;
    if (audio) audio->dump_clips(app_.user_data_dir());
    app_.tree().quit(0);
}

} // namespace zelmor
