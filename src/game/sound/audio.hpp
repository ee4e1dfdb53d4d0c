// GameAudio: every sound of the game. Builds the effect clips and the music, engine and jet loops
// once at start-up, plays effects by name on a pool of six players, and drives the three loops.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_mixer.hpp"

namespace zelmor {

// Every clip of the game as synthesised (and the voice as read), before any player holds one.
struct GameSounds {
    std::map<std::string, eng::AudioClip> clips;
    eng::AudioClip music, engine, jet;
};

class GameAudio {
public:
    static constexpr int RATE = 22050;
    static constexpr int SFX_PLAYERS = 6;
    // The level of the whole output: a minute of riding reaches about -16 LUFS, the loudness of
    // mobile games, while the master limiter keeps true peaks under -1 dBTP. Every clip keeps its
    // level relative to the others.
    static constexpr double MASTER_DB = 7.0;
    // Voicing for a phone's speaker (see AudioMixer::set_small_speaker_voicing): the bass and the
    // engine's rumble, which lie under what it plays, partly give way to their harmonics, which it
    // does play. The recipes stay as they are; after a 300 Hz high-pass (a small speaker's stand-in)
    // a minute of riding keeps all but about 3 LU of its loudness.
    static constexpr double LOW_CUT = 0.6, LOW_HARMONICS = 2.5;
    // Under the intro film the music steps back, so that the film's own quiet opening is heard.
    static constexpr double MUSIC_DUCK_DB = -14.0, MUSIC_RETURN = 0.8;
    static constexpr double MUSIC_GAIN = 0.26;
    static constexpr double ENGINE_GAIN = 0.22;
    static constexpr double NITRO_SILENT_DB = -60.0;
    static constexpr double NITRO_ON_DB = -9.0;
    static constexpr double NITRO_FADE_IN = 0.25;
    static constexpr double NITRO_FADE_OUT = 0.35;
    static constexpr double PITCH_LOW = 0.75;
    static constexpr double PITCH_RANGE = 0.9;
    // The clips the "dumpsfx" switch writes, in its order.
    static constexpr std::array<const char*, 6> DUMPED_CLIPS{"backfire", "graze", "jump", "crash", "thunder", "boost"};

    // Synthesises everything (a fraction of a second) and starts the music and the engine.
    explicit GameAudio(eng::AudioMixer& mixer);
    // The same with the sounds made already (on another thread, while the window opened).
    GameAudio(eng::AudioMixer& mixer, GameSounds sounds);
    // The synthesis alone, on any thread: the same sounds on every call.
    static GameSounds synthesise();
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    // Starts the named effect on the next pool player, at pan (-1 left, 1 right) where it happens;
    // nothing while muted or for an unknown name.
    void play(const std::string& name, double pan = 0.0);
    // The clip of that name, or nullptr.
    const eng::AudioClip* clip(const std::string& name) const;

    void set_muted(bool on);
    bool toggle_muted();
    bool muted() const { return _muted; }

    // Holds or resumes the music, engine and nitro loops where they are; effects play on.
    void set_paused(bool paused);
    // t = 0 at base speed, 1 at top speed; the engine revs from 0.75 to 1.65.
    void set_throttle(double t);
    void set_nitro(bool on);
    // The music under something to be heard (the intro film), or back at its level.
    void set_music_ducked(bool on);
    // Where the scooter is between the sides: its engine and its nitro follow it.
    void set_engine_pan(double pan);
    void stop_nitro_now();

    // Once a frame, in every state (paused too): runs the nitro's and the music's fades.
    void process(double delta);

    // Writes the DUMPED_CLIPS that exist as dir/sfx-<name>.wav; returns how many were written.
    int dump_clips(const std::string& dir) const;

    // Read-only views for tests and developer tools.
    int sfx_index() const { return _sfx_index; }
    const eng::AudioPlayer& sfx_player(int i) const { return _sfx.at(static_cast<size_t>(i)); }
    const eng::AudioPlayer& music_player() const { return _music; }
    const eng::AudioPlayer& engine_player() const { return _engine; }
    const eng::AudioPlayer& nitro_player() const { return _nitro; }
    bool nitro_fading() const { return _nitro_fade.has_value(); }

private:
    // A volume animation of the nitro player, linear in decibels.
    struct Fade {
        double from_db = 0.0, to_db = 0.0, duration = 0.0, elapsed = 0.0;
        bool stop_at_end = false;
    };

    static void _load_voice(GameSounds& sounds);
    // Moves a fade on; true when it has ended with a stop to make.
    static bool _run_fade(std::optional<Fade>& fade, eng::AudioPlayer& player, double delta);
    void _start_loops(GameSounds& sounds);

    eng::AudioMixer& _mixer;
    eng::AudioPlayer _music, _nitro, _engine;
    std::array<eng::AudioPlayer, SFX_PLAYERS> _sfx;
    int _sfx_index = 0;
    bool _muted = false;
    std::map<std::string, eng::AudioClip> _clips;
    std::optional<Fade> _nitro_fade, _music_fade;
};

} // namespace zelmor
