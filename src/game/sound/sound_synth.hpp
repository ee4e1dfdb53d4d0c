// The recipes behind every synthesised sound of the game: tone sequences, noise bursts, the
// exhaust boom, mixes and the three loops, and the 16-bit encoding they all share. Stateless:
// the same call gives the same samples on every start, because each noise source has its own seed.
#pragma once

#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/rng.hpp"

namespace zelmor {

class SoundSynth {
public:
    static constexpr int RATE = 22050;
    // Full scale of the encoding: a little under 32767, so a clamped 1.0 never wraps.
    static constexpr double FULL_SCALE = 32000.0;

    using Samples = std::vector<double>;
    struct Tone {
        double freq; // Hz; 0 is a silent gap
        double dur;  // s
    };
    enum class Voice { BASS, ARP, KICK, HAT };

    // Clamped to [-1, 1], times 32000, truncated toward zero; mono 16-bit at RATE. A looping clip
    // loops over the whole buffer.
    static eng::AudioClip wav(const Samples& samples, bool loop);
    // Every stored value divided by 32000.
    static Samples samples_of(const eng::AudioClip& clip);

    static eng::AudioClip tones(const std::vector<Tone>& seq, double level);
    static eng::AudioClip noise(double duration, double level);
    static eng::AudioClip boom();
    // As long as the longer of the two; each sample the clamped sum of what exists there.
    static eng::AudioClip mix(const eng::AudioClip& a, const eng::AudioClip& b);

    static eng::AudioClip music_loop();
    static eng::AudioClip engine_loop();
    static eng::AudioClip jet_loop();
    // Adds one note of a music voice into buf (start and length in seconds); the hat draws its
    // noise from rng.
    static void add_voice(Samples& buf, Voice voice, double start, double length, double freq, double amp,
                          eng::Rng& rng);
};

} // namespace zelmor
