// Where the game makes its sound player and its sound switches; everything else calls the player
// directly.
#include "game/sound/game_sound.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/app.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/log.hpp"
#include "game/save/preferences.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

std::unique_ptr<GameAudio> make_game_audio(eng::App& app, std::unique_ptr<GameSounds> ahead) {
    std::unique_ptr<GameAudio> audio;
    if (ahead) audio = std::make_unique<GameAudio>(*app.audio(), std::move(*ahead));
    else audio = std::make_unique<GameAudio>(*app.audio());
    // A player who turned the sound off finds it off.
    if (Preferences(app.user_data_dir()).muted()) audio->set_muted(true);
    return audio;
}

double stereo_pan(const RoadGeometry& geometry, double x) {
    const double half = geometry.screen.x / 2;
    return std::clamp((x - half) / half, -1.0, 1.0) * STEREO_WIDTH;
}

void dev_sound_switches(eng::App& app, GameAudio& audio) {
    // "recordaudio": everything the mixer sends out, from start-up to the end, into mix.wav in
    // the user data directory (headless too, in game time); tools/loudness reads it.
    if (app.device().has_arg("recordaudio") && app.audio())
        app.audio()->start_recording((std::filesystem::path(app.user_data_dir()) / "mix.wav").string());
    if (!app.device().has_arg("dumpsfx")) return;
    audio.dump_clips(app.user_data_dir());
    app.tree().quit(0);
}

} // namespace zelmor
