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

    // The fades at the edges of tones and notes: 2.5 ms.
    static constexpr double EDGE = 0.0025;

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

    // Each tone fades in and out over EDGE seconds (within its own length), so that neither its
    // start nor its cut-off clicks; in between it is the bare recipe.
    static eng::AudioClip tones(const std::vector<Tone>& seq, double level);
    static eng::AudioClip noise(double duration, double level);
    static eng::AudioClip boom();
    // As long as the longer of the two; each sample the clamped sum of what exists there.
    static eng::AudioClip mix(const eng::AudioClip& a, const eng::AudioClip& b);

    static eng::AudioClip music_loop();
    static eng::AudioClip engine_loop();
    static eng::AudioClip jet_loop();
    // Adds one note of a music voice into buf (start and length in seconds); the hat draws its
    // noise from rng. The square and sawtooth are band-limited (PolyBLEP), so their harmonics
    // above 11 kHz do not fold back as aliases; bass and arpeggio notes fade in and out over EDGE,
    // the kick fades out.
    static void add_voice(Samples& buf, Voice voice, double start, double length, double freq, double amp,
                          eng::Rng& rng);
    // The gain of sample k of n under the edge fades (a half cosine up, and down to the last sample).
    static double edge_gain(long k, long n, bool fade_in = true);
    // One sample of the band-limited waves at phase (0..1) moving on by step per sample.
    static double saw(double phase, double step);
    static double square(double phase, double step);
};

} // namespace zelmor
