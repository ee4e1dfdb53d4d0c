// Where the game makes its sound player and its sound switches; everything else calls the player
// directly.
#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/audio/audio_mixer.hpp"
#include "engine/log.hpp"
#include "game/game.hpp"
#include "game/save/preferences.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

void Game::_create_audio() {
    if (_sounds_ahead) audio = std::make_unique<GameAudio>(*app_.audio(), std::move(*std::exchange(_sounds_ahead, {})));
    else audio = std::make_unique<GameAudio>(*app_.audio());
    // A player who turned the sound off finds it off.
    if (Preferences(app_.user_data_dir()).muted()) {
        audio->set_muted(true);
        _show_muted(true);
    }
}

double Game::_pan_at(double x) const {
    const double half = geometry_.screen.x / 2;
    return std::clamp((x - half) / half, -1.0, 1.0) * STEREO_WIDTH;
}

void Game::_dev_sound_switches() {
    // "recordaudio": everything the mixer sends out, from start-up to the end, into mix.wav in
    // the user data directory (headless too, in game time); tools/loudness reads it.
    if (has_switch("recordaudio") && app_.audio())
        app_.audio()->start_recording((std::filesystem::path(app_.user_data_dir()) / "mix.wav").string());
    if (!has_switch("dumpsfx")) return;
    audio->dump_clips(app_.user_data_dir());
    app_.tree().quit(0);
}

} // namespace zelmor
