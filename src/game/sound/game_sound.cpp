// Where the game makes its sound player; everything else calls the player directly.
#include "engine/audio/audio_mixer.hpp"
#include "engine/log.hpp"
#include "game/game.hpp"
#include "game/save/preferences.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

void Game::_create_audio() {
    audio = std::make_unique<GameAudio>(*app_.audio());
    // A player who turned the sound off finds it off.
    if (Preferences(app_.user_data_dir()).muted()) {
        audio->set_muted(true);
        _show_muted(true);
    }
}

void Game::_dev_sound_switches() {
    if (!has_switch("dumpsfx")) return;
    audio->dump_clips(app_.user_data_dir());
    app_.tree().quit(0);
}

} // namespace zelmor
