/*
 * Builds each clip as a buffer of doubles at 22050 samples a second and hands it to wav, the one
 * place where samples become 16-bit. The one-shot effects, the engine and the jet fill their
 * buffers directly, sample by sample. The music is added up note by note through add_voice, which
 * takes its waves from saw and square and its fades from edge_gain. mix goes the other way first,
 * decoding two finished clips with samples_of. Filter states, phases and the seeded Rng live
 * within one call, so the order of the random draws is part of the sound: one draw more or fewer
 * changes all the noise after it.
 */
#include "game/sound/sound_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math.hpp"

namespace zelmor {

using eng::TAU;

namespace {

// Also right below zero: -0.25 gives 0.75.
double frac(double x) { return x - std::floor(x); }

// The PolyBLEP residual: what turns a unit step at phase 0 into a band-limited one, spread over
// the sample before and the sample after it.
double blep(double phase, double step) {
    // Just after the wrap the residual climbs from -1 to 0, and just before it from 0 to 1. A saw
    // that would jump from 1 to -1 thus passes through 0 on both sides. The two ranges must not
    // overlap, so step has to stay under 0.5; the highest note here, 783.98 Hz, has a step of
    // about 0.036. A step of 0 takes neither branch, so nothing is divided by it.
    if (phase < step) {
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

// 0.0025 * 22050 is 55.125, which rounds to 55 samples.
constexpr long EDGE_SAMPLES = static_cast<long>(SoundSynth::EDGE * SoundSynth::RATE + 0.5);

} // namespace

eng::AudioClip SoundSynth::wav(const Samples& samples, bool loop) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        double v = std::clamp(samples[i], -1.0, 1.0);
        // std::clamp lets a NaN through, and casting one to an integer is undefined, so it becomes
        // silence first.
        if (std::isnan(v)) v = 0.0;
        out[i] = static_cast<int16_t>(std::trunc(v * FULL_SCALE));
    }
    return eng::AudioClip(std::move(out), RATE, 1,
                          loop ? std::optional<eng::AudioLoop>(eng::AudioLoop{}) : std::nullopt);
}

SoundSynth::Samples SoundSynth::samples_of(const eng::AudioClip& clip) {
    const auto& s = clip.samples();
    Samples out(s.size());
    for (size_t i = 0; i < s.size(); ++i) out[i] = s[i] / FULL_SCALE;
    return out;
}

double SoundSynth::edge_gain(long k, long n, bool fade_in) {
    // Half the note at most, so the two fades of a short note meet in the middle without
    // overlapping. With n = 1 the length is 0, neither branch runs, and the gain stays 1 without a
    // division by zero.
    const long len = std::min(EDGE_SAMPLES, n / 2);
    const long from_end = n - 1 - k;
    double g = 1.0;
    if (fade_in && k < len) g = 0.5 - 0.5 * std::cos(eng::PI * static_cast<double>(k) / len);
    // The last sample has from_end 0 and so gain 0, just as sample 0 has when fading in.
    if (from_end < len) g = std::min(g, 0.5 - 0.5 * std::cos(eng::PI * static_cast<double>(from_end) / len));
    return g;
}

double SoundSynth::saw(double phase, double step) { return 2.0 * phase - 1.0 - blep(phase, step); }

// The rising edge at phase 0 adds the residual; the falling edge at 0.5 subtracts it, with the
// phase shifted by half a cycle so that this edge lands on the wrap blep expects.
double SoundSynth::square(double phase, double step) {
    return (phase < 0.5 ? 1.0 : -1.0) + blep(phase, step) - blep(frac(phase + 0.5), step);
}

eng::AudioClip SoundSynth::tones(const std::vector<Tone>& seq, double level) {
    double total = 0.0;
    for (const Tone& t : seq) total += t.dur;
    // The total is truncated once but each tone on its own, so the tones can fall short of the
    // buffer: two of 0.05 s fill 1102 samples each, 2204 of 2205. The rest stays zero, and the pos
    // check stops any overrun the other way.
    Samples buf(static_cast<size_t>(std::max(0, static_cast<int>(RATE * total))), 0.0);
    size_t pos = 0;
    for (const Tone& tone : seq) {
        const int n = static_cast<int>(RATE * tone.dur);
        for (int k = 0; k < n && pos < buf.size(); ++k, ++pos) {
            // The loop header still moves pos on, so a gap takes up its full time.
            if (tone.freq == 0.0) continue; // a gap: the zeros stay
            // Time restarts with each tone, and with it the phase and the decay, so every tone is
            // struck afresh.
            const double t = static_cast<double>(k) / RATE;
            const double env = std::exp(-14.0 * t);
            const double wave = std::sin(TAU * tone.freq * t) + 0.3 * std::sin(2.0 * TAU * tone.freq * t);
            buf[pos] = wave * 0.4 * env * level * edge_gain(k, n);
        }
    }
    return wav(buf, false);
}

eng::AudioClip SoundSynth::noise(double duration, double level) {
    Samples buf(static_cast<size_t>(std::max(0, static_cast<int>(RATE * duration))));
    eng::Rng rng(7);
    double state = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // A one-pole low-pass that dulls the noise. The weights add up to 1, so state never leaves
        // [-1, 1].
        state = 0.6 * state + 0.4 * rng.randf_range(-1.0, 1.0);
        buf[i] = state * std::exp(-7.0 * t) * 0.8 * level;
    }
    return wav(buf, false);
}

eng::AudioClip SoundSynth::boom() {
    Samples buf(static_cast<size_t>(static_cast<int>(RATE * 0.62)));
    eng::Rng rng(91);
    double phase = 0.0, crack = 0.0, rumble = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double f = 20.0 + 88.0 * std::exp(-13.0 * t);
        // The pitch falls from 108 Hz towards 20 Hz, so the phase is summed step by step to follow
        // it. It is left unwrapped because the octave below uses half of it: wrapping at TAU would
        // flip that sine's sign at each wrap.
        phase += TAU * f / RATE;
        const double body = std::sin(phase) * std::exp(-5.4 * t) + 0.55 * std::sin(phase * 0.5) * std::exp(-4.4 * t);
        crack = 0.3 * crack + 0.7 * rng.randf_range(-1.0, 1.0);
        const double snap = crack * std::exp(-190.0 * t) * 0.42;
        // Crack and rumble draw in turn from the same generator, so swapping the two changes both.
        rumble = 0.965 * rumble + 0.035 * rng.randf_range(-1.0, 1.0);
        const double tail = rumble * std::exp(-5.5 * t) * 0.75;
        const double v = (body * 1.05 + snap + tail) * 0.9;
        // tanh rounds off the peaks instead of cutting them, and keeps the clip under 0.94.
        buf[i] = std::tanh(v * 1.9) * 0.94;
    }
    return wav(buf, false);
}

eng::AudioClip SoundSynth::mix(const eng::AudioClip& a, const eng::AudioClip& b) {
    Samples sa = samples_of(a), sb = samples_of(b);
    Samples out(std::max(sa.size(), sb.size()), 0.0);
    for (size_t i = 0; i < out.size(); ++i) {
        // Summed as doubles, where 0.7 + 0.6 can reach 1.3 before it is clamped to 1; 16-bit
        // values could overflow.
        double v = (i < sa.size() ? sa[i] : 0.0) + (i < sb.size() ? sb[i] : 0.0);
        out[i] = std::clamp(v, -1.0, 1.0);
    }
    return wav(out, false);
}

void SoundSynth::add_voice(Samples& buf, Voice voice, double start, double length, double freq, double amp,
                           eng::Rng& rng) {
    const long first = static_cast<long>(start * RATE);
    const long n = static_cast<long>(length * RATE);
    for (long k = 0; k < n; ++k) {
        const long idx = first + k;
        // A note that runs past the buffer is cut off, not wrapped to the start of the loop.
        // Skipped samples draw nothing from rng.
        if (idx < 0 || idx >= static_cast<long>(buf.size())) continue;
        const double t = static_cast<double>(k) / RATE;
        const double phase = frac(freq * t), step = freq / RATE;
        double v = 0.0;
        switch (voice) {
        case Voice::BASS:
            v = (square(phase, step) * 0.7 + std::sin(TAU * freq * t) * 0.3) * std::exp(-3.2 * t) * edge_gain(k, n);
            break;
        case Voice::ARP: v = saw(phase, step) * std::exp(-11.0 * t) * edge_gain(k, n); break;
        case Voice::KICK:
            // The momentary factor multiplies f*t itself, which gives the falling thump. It rises
            // from zero on its own; only its end is faded.
            v = std::sin(TAU * freq * (1.0 + 5.0 * std::exp(-34.0 * t)) * t) * std::exp(-15.0 * t) *
                edge_gain(k, n, false);
            break;
        case Voice::HAT: v = rng.randf_range(-1.0, 1.0) * std::exp(-90.0 * t); break;
        }
        // Adds to what earlier notes left. The clamp acts after each addition, so once a sum
        // passes 1 the clipped part is lost to later notes.
        buf[idx] = std::clamp(buf[idx] + v * amp, -1.0, 1.0);
    }
}

eng::AudioClip SoundSynth::music_loop() {
    constexpr double BPM = 116.0;
    const double beat = 60.0 / BPM;
    const double sixteenth = beat / 4.0;
    struct Chord {
        double root, up1, up2;
    };
    static constexpr std::array<Chord, 4> BARS{{
        {110.0, 261.63, 329.63}, // A minor
        {87.31, 220.0, 349.23},  // F major
        {98.0, 246.94, 391.99},  // G major
        {82.41, 207.65, 329.63}, // E major
    }};
    static constexpr std::array<int, 6> BASS_AT{0, 2, 4, 8, 10, 14};
    static constexpr std::array<int, 2> KICK_AT{0, 8};
    static constexpr std::array<int, 4> HAT_AT{2, 6, 10, 14};

    // Four bars of four beats: 16 * 60 / 116 is about 8.28 s, or 182482 samples. The last notes
    // end before that, so none is cut where the loop closes.
    Samples buf(static_cast<size_t>(static_cast<int>(RATE * 16.0 * beat)), 0.0);
    eng::Rng rng(5);
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& c = BARS[bar];
        // Start time of sixteenth p of this bar: bar 1, p = 8 is the 24th sixteenth, about 3.10 s.
        auto at = [&](int p) { return (bar * 16 + p) * sixteenth; };
        for (int p : BASS_AT) add_voice(buf, Voice::BASS, at(p), 0.44 * beat, c.root, 0.26, rng);
        for (int p = 0; p < 16; ++p) {
            double f = (p % 2 == 0) ? c.up1 : c.up2;
            if (p == 12 || p == 15) f *= 2.0; // the lift on the last quarter of the bar
            add_voice(buf, Voice::ARP, at(p), 0.2 * beat, f, 0.085, rng);
        }
        for (int p : KICK_AT) add_voice(buf, Voice::KICK, at(p), 0.15, 58.0, 0.45, rng);
        for (int p : HAT_AT) add_voice(buf, Voice::HAT, at(p), 0.045, 0.0, 0.1, rng);
    }
    double peak = 0.0;
    for (double s : buf) peak = std::max(peak, std::fabs(s));
    // Scales the whole loop at once, so the voices keep their balance. Notes of one voice do not
    // overlap, and the four amplitudes add up to 0.895, so a louder voice can bring this into
    // play.
    if (peak > 0.9)
        for (double& s : buf) s *= 0.9 / peak;
    return wav(buf, true);
}

eng::AudioClip SoundSynth::engine_loop() {
    Samples buf(static_cast<size_t>(static_cast<int>(RATE * 0.5)));
    eng::Rng rng(11);
    double state = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double rumble = std::sin(TAU * 62.0 * t) * 0.5 + std::sin(TAU * 93.0 * t) * 0.25;
        state = 0.85 * state + 0.15 * rng.randf_range(-1.0, 1.0);
        // At most 0.375 from the sines and 0.25 from the noise, so the clamp in wav is not
        // reached.
        buf[i] = rumble * 0.5 + state * 0.25;
    }
    return wav(buf, true);
}

eng::AudioClip SoundSynth::jet_loop() {
    // In 0.75 s the sines at 48, 72, 24 and 4 Hz make 36, 54, 18 and 3 whole cycles, so they meet
    // their own start when the clip loops. A new frequency or length must keep that product whole;
    // 50 Hz would stop at 37.5 cycles.
    Samples buf(static_cast<size_t>(static_cast<int>(RATE * 0.75)));
    eng::Rng rng(29);
    double state = 0.0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double body =
            std::sin(TAU * 48.0 * t) * 0.55 + std::sin(TAU * 72.0 * t) * 0.28 + std::sin(TAU * 24.0 * t) * 0.34;
        const double wobble = 1.0 + 0.1 * std::sin(TAU * 4.0 * t);
        state = 0.93 * state + 0.07 * rng.randf_range(-1.0, 1.0);
        buf[i] = std::tanh((body * wobble + state * 0.22) * 1.15) * 0.55;
    }
    return wav(buf, true);
}

} // namespace zelmor
