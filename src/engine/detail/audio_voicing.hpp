// The master bus's voicing for small speakers: a phone plays little below 300 Hz, where a bass
// line or an engine's rumble lives. Part of the low band is taken out (headroom the limiter no
// longer spends on what few speakers play) and its harmonics, which a small speaker does play,
// are added in its place: the ear hears the missing fundamental in them. Off (the sound passes
// untouched) until set. Internal to the mixer.
#pragma once

namespace eng::detail {

class BassVoicing {
public:
    static constexpr double LOW_BAND_HZ = 160.0; // the band a small speaker loses
    static constexpr double HARMONICS_FROM_HZ = 220.0;
    static constexpr double HARMONICS_TO_HZ = 2400.0;

    void configure(int rate);
    // cut: the share of the low band taken out (0 none, 1 all of it); harmonics: the level of the
    // low band's harmonics added back, relative to the band.
    void set(float cut, float harmonics);
    bool active() const { return cut_ > 0.0f || harmonics_ > 0.0f; }
    // Voices interleaved stereo in place.
    void process(float* stereo, int frames);

private:
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float z1 = 0, z2 = 0;
        float run(float x) {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    static Biquad _low_pass(double hz, int rate);
    static Biquad _high_pass(double hz, int rate);

    struct Side {
        Biquad band, above[2], below;
        float envelope = 0.0f;
    };
    Side sides_[2];
    float attack_ = 0.0f, release_ = 0.0f;
    float cut_ = 0.0f, harmonics_ = 0.0f;
};

} // namespace eng::detail
