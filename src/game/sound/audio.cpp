/*
 * Builds the game's sounds in code, apart from one voice clip read from disk, and plays them
 * through the mixer. Three players hold the music, engine and nitro loops, while a rotating pool
 * of players takes the one-shot effects, looked up by name. Volume changes that take time are only
 * recorded by the setters as fades. They advance in process, which has to be called regularly with
 * the elapsed seconds or a fading nitro never reaches silence and stops.
 */
#include "game/sound/audio.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/audio_codec.hpp"
#include "engine/log.hpp"
#include "game/app_info.hpp"
#include "game/sound/sound_synth.hpp"

namespace zelmor {

namespace {

using Tone = SoundSynth::Tone;

// A gain of 1 gives 0 dB and 0.5 about -6 dB; a gain of 0 gives minus infinity.
double linear_to_db(double gain) { return 20.0 * std::log10(gain); }

} // namespace

// synthesise runs before any member is initialised, so neither it nor _load_voice may rely on the
// object's state.
GameAudio::GameAudio(eng::AudioMixer& mixer) : GameAudio(mixer, synthesise()) {}

GameAudio::GameAudio(eng::AudioMixer& mixer, GameSounds sounds) : _mixer(mixer) {
    _mixer.set_master_volume_db(MASTER_DB);
    _mixer.set_small_speaker_voicing(LOW_CUT, LOW_HARMONICS);
    _music = _mixer.create_player();
    _nitro = _mixer.create_player();
    _engine = _mixer.create_player();
    for (auto& p : _sfx) p = _mixer.create_player();
    _start_loops(sounds);
    _clips = std::move(sounds.clips);
}

GameSounds GameAudio::synthesise() {
    GameSounds sounds;
    auto& clips = sounds.clips;
    clips["pickup"] = SoundSynth::tones({{880, 0.05}, {1320, 0.07}}, 0.35);
    clips["shield"] = SoundSynth::tones({{520, 0.06}, {780, 0.06}, {1040, 0.12}}, 0.35);
    clips["boost"] = SoundSynth::tones({{300, 0.06}, {600, 0.06}, {900, 0.06}, {1200, 0.14}}, 0.4);
    clips["swerve"] = SoundSynth::tones({{420, 0.04}}, 0.2);
    clips["horn"] = SoundSynth::tones({{392, 0.09}, {330, 0.16}}, 0.3);
    clips["siren"] = SoundSynth::tones({{660, 0.34}, {494, 0.34}, {660, 0.34}, {494, 0.34}}, 0.3);
    clips["crash"] = SoundSynth::noise(0.45, 0.5);
    _load_voice(sounds);
    clips["thunder"] = SoundSynth::mix(SoundSynth::noise(1.1, 0.42), SoundSynth::tones({{48, 0.5}, {36, 0.7}}, 0.5));
    clips["graze"] = SoundSynth::tones({{1175, 0.035}, {1568, 0.035}, {1976, 0.07}}, 0.26);
    clips["jump"] = SoundSynth::tones({{660, 0.05}, {990, 0.05}, {1320, 0.1}}, 0.32);
    clips["backfire"] = SoundSynth::boom();
    // The intro film's two unsignalled moments; ready for whoever decides to send them.
    clips["stare"] = SoundSynth::tones({{146, 0.18}, {110, 0.35}}, 0.4);
    clips["rev"] = SoundSynth::mix(SoundSynth::noise(0.22, 0.35),
                                   SoundSynth::tones({{70, 0.14}, {95, 0.12}, {140, 0.16}, {110, 0.3}}, 0.45));
    sounds.music = SoundSynth::music_loop();
    sounds.engine = SoundSynth::engine_loop();
    sounds.jet = SoundSynth::jet_loop();
    return sounds;
}

// On any failure the "sbro" entry is simply left out, and play then finds no such name and stays
// silent.
void GameAudio::_load_voice(GameSounds& sounds) {
    const std::string path = asset_path("audio/sbro.wav");
    if (!game_files_found()) return; // said once at launch
    if (!std::filesystem::exists(path)) {
        eng::log_line("Voce \"sbro\" assente: %s", path.c_str());
        return;
    }
    eng::AudioClip voice = eng::load_audio_file(path);
    if (voice.empty()) {
        eng::log_line("Voce \"sbro\" non leggibile: %s", path.c_str());
        return;
    }
    sounds.clips["sbro"] = std::move(voice);
}

// Music and engine start sounding here, the engine at the pitch of zero throttle. The nitro loop
// is only loaded, at its silent level, until set_nitro starts it.
void GameAudio::_start_loops(GameSounds& sounds) {
    _music.set_clip(sounds.music);
    _music.set_volume_db(linear_to_db(MUSIC_GAIN));
    _music.play();
    _engine.set_clip(sounds.engine);
    _engine.set_volume_db(linear_to_db(ENGINE_GAIN));
    _engine.set_pitch_scale(PITCH_LOW);
    _engine.play();
    _nitro.set_clip(sounds.jet);
    _nitro.set_volume_db(NITRO_SILENT_DB);
}

// The pool is used in turn, so once every player has had a sound the next call takes over the one
// started longest ago, even if it is still sounding. While muted an effect is dropped, not
// postponed.
void GameAudio::play(const std::string& name, double pan) {
    if (_muted) return;
    auto it = _clips.find(name);
    if (it == _clips.end()) return;
    eng::AudioPlayer& player = _sfx[static_cast<size_t>(_sfx_index)];
    _sfx_index = (_sfx_index + 1) % SFX_PLAYERS;
    player.set_clip(it->second);
    player.set_pan(pan);
    player.play();
}

const eng::AudioClip* GameAudio::clip(const std::string& name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : &it->second;
}

// The loops are not stopped, only silenced at the bus.
void GameAudio::set_muted(bool on) {
    _muted = on;
    _mixer.set_bus_mute("Master", on);
}

bool GameAudio::toggle_muted() {
    set_muted(!_muted);
    return _muted;
}

void GameAudio::set_paused(bool paused) {
    _music.set_stream_paused(paused);
    _engine.set_stream_paused(paused);
    _nitro.set_stream_paused(paused);
}

void GameAudio::set_throttle(double t) {
    // std::clamp would let a NaN through to the pitch.
    if (std::isnan(t)) return;
    _engine.set_pitch_scale(PITCH_LOW + std::clamp(t, 0.0, 1.0) * PITCH_RANGE);
}

// The fade starts from the present volume, so reversing it midway makes no jump. Each call
// restarts the fade's clock.
void GameAudio::set_nitro(bool on) {
    if (on && !_nitro.is_playing()) _nitro.play();
    // A new fade replaces the running one, and with it the stop a fade-out had pending.
    _nitro_fade =
        Fade{_nitro.volume_db(), on ? NITRO_ON_DB : NITRO_SILENT_DB, on ? NITRO_FADE_IN : NITRO_FADE_OUT, 0.0, !on};
}

void GameAudio::set_engine_pan(double pan) {
    _engine.set_pan(pan);
    _nitro.set_pan(pan);
}

void GameAudio::stop_nitro_now() {
    // Left in place, the old fade would go on setting the volume at the next process.
    _nitro_fade.reset();
    _nitro.stop();
    _nitro.set_volume_db(NITRO_SILENT_DB);
}

void GameAudio::set_music_ducked(bool on) {
    const double to = linear_to_db(MUSIC_GAIN) + (on ? MUSIC_DUCK_DB : 0.0);
    // Down at once, under what is about to be heard; back up gently.
    if (on) {
        // A return still running would otherwise lift the music again while it should stay low.
        _music_fade.reset();
        _music.set_volume_db(to);
    } else {
        _music_fade = Fade{_music.volume_db(), to, MUSIC_RETURN, 0.0, false};
    }
}

// Moves linearly in decibels: from -40 to -10 over 0.5 s, 0.25 s in, k is 0.5 and the volume -25.
// Returns true only on the step that completes a fade marked to stop its player. A zero duration
// completes at once.
bool GameAudio::_run_fade(std::optional<Fade>& fade, eng::AudioPlayer& player, double delta) {
    if (!fade) return false;
    Fade& f = *fade;
    f.elapsed += std::max(0.0, delta);
    const double k = f.duration > 0.0 ? std::min(1.0, f.elapsed / f.duration) : 1.0;
    player.set_volume_db(f.from_db + (f.to_db - f.from_db) * k);
    if (k < 1.0) return false;
    // Copied out first, since f refers into the optional that reset empties.
    const bool stop = f.stop_at_end;
    fade.reset();
    return stop;
}

void GameAudio::process(double delta) {
    if (_run_fade(_nitro_fade, _nitro, delta)) _nitro.stop();
    // Music fades are never made with the stop flag, so the result can be ignored.
    _run_fade(_music_fade, _music, delta);
}

// Returns how many files were written; absent clips and failed writes are skipped without being
// counted.
int GameAudio::dump_clips(const std::string& dir) const {
    int written = 0;
    for (const char* name : DUMPED_CLIPS) {
        const eng::AudioClip* c = clip(name);
        if (c == nullptr) continue;
        const std::string path = (std::filesystem::path(dir) / ("sfx-" + std::string(name) + ".wav")).string();
        if (!eng::write_wav(path, c->samples(), c->rate(), c->channels())) continue;
        eng::log_line("SFX %s", path.c_str());
        ++written;
    }
    return written;
}

} // namespace zelmor
