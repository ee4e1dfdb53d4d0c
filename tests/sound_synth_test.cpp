// The synthesised sounds: lengths, the 16-bit encoding, the tone and noise recipes, the mix, the
// seams of the three loops and the arpeggio's octave lifts.
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "engine/audio/audio_mixer.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/sound_synth.hpp"
#include "support/audio_signal.hpp"

namespace {

using zelmor::GameAudio;
using zelmor::SoundSynth;

class SynthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mixer = std::make_unique<eng::AudioMixer>();
        mixer->open(true);
        audio = std::make_unique<GameAudio>(*mixer);
    }
    static void TearDownTestSuite() {
        audio.reset();
        mixer.reset();
    }
    static inline std::unique_ptr<eng::AudioMixer> mixer;
    static inline std::unique_ptr<GameAudio> audio;
};

TEST_F(SynthTest, EveryClipHasItsLength) {
    const std::map<std::string, int64_t> frames{
        {"pickup", 2646},    {"shield", 5292}, {"boost", 7056},    {"swerve", 882}, {"horn", 5512},
        {"siren", 29988},    {"crash", 9922},  {"thunder", 26460}, {"graze", 3087}, {"jump", 4410},
        {"backfire", 13671}, {"stare", 11686}, {"rev", 15876}};
    for (const auto& [name, n] : frames) {
        const eng::AudioClip* c = audio->clip(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->frame_count(), n) << name;
        EXPECT_EQ(c->rate(), 22050) << name;
        EXPECT_EQ(c->channels(), 1) << name;
        EXPECT_FALSE(c->loops()) << name;
    }
    EXPECT_EQ(audio->clip("nessuno"), nullptr);
    struct Loop {
        const eng::AudioPlayer& player;
        int64_t frames;
    };
    for (const Loop& l : {Loop{audio->music_player(), 182482}, Loop{audio->engine_player(), 11025},
                          Loop{audio->nitro_player(), 16537}}) {
        const eng::AudioClip& c = l.player.clip();
        EXPECT_EQ(c.frame_count(), l.frames);
        EXPECT_TRUE(c.loops());
        EXPECT_EQ(c.loop_begin(), 0);
        EXPECT_EQ(c.loop_end(), l.frames);
    }
}

TEST(SoundSynth, EncodingClampsThenScalesTo32000AndTruncates) {
    const std::vector<std::pair<double, int16_t>> cases{{1.0, 32000},   {-1.0, -32000}, {1.7, 32000},
                                                        {-5.0, -32000}, {0.5, 16000},   {0.99999, 31999},
                                                        {-0.00004, -1}, {0.00003, 0},   {0.0, 0}};
    SoundSynth::Samples in;
    for (const auto& c : cases) in.push_back(c.first);
    eng::AudioClip clip = SoundSynth::wav(in, false);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(clip.samples()[i], cases[i].second) << cases[i].first;
    EXPECT_DOUBLE_EQ(SoundSynth::samples_of(clip)[0], 1.0);
    EXPECT_DOUBLE_EQ(SoundSynth::samples_of(clip)[4], 0.5);
}

TEST(SoundSynth, ToneSequenceWithASilentGap) {
    // 0.01 s of 1000 Hz, a 0.02 s gap, 0.01 s of 1000 Hz again: 220 + 441 + 220 samples.
    eng::AudioClip c = SoundSynth::tones({{1000, 0.01}, {0, 0.02}, {1000, 0.01}}, 1.0);
    std::vector<double> x = SoundSynth::samples_of(c);
    ASSERT_EQ(x.size(), 882u); // int(22050 * 0.04): one more than the tones write
    for (size_t i = 220; i < 661; ++i) ASSERT_EQ(x[i], 0.0) << i;
    EXPECT_EQ(x[881], 0.0);
    // Each tone starts afresh: at phase 0, at full strength, the same shape both times.
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[661], 0.0);
    for (int k = 1; k < 220; ++k) ASSERT_EQ(x[k], x[661 + k]) << k;
    // Past its 2.5 ms fade-in a tone is the bare recipe.
    const double t = 100.0 / 22050, f = 1000;
    const double want = (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t)) * 0.4 * std::exp(-14 * t);
    EXPECT_NEAR(x[100], want, 1.0 / 32000);
}

TEST(SoundSynth, EveryNoiseDrawsTheSameSeededSequence) {
    std::vector<double> a = SoundSynth::samples_of(SoundSynth::noise(0.45, 0.5));
    std::vector<double> b = SoundSynth::samples_of(SoundSynth::noise(1.1, 0.42));
    std::vector<double> again = SoundSynth::samples_of(SoundSynth::noise(0.45, 0.5));
    EXPECT_EQ(a, again);
    double peak = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i] * 0.42 / 0.5, b[i], 2.0 / 32000) << i;
        peak = std::max(peak, std::fabs(a[i]));
    }
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(peak, 0.4); // 0.8 x 0.5 is the ceiling
}

TEST_F(SynthTest, ThunderIsAsLongAsItsTonesAndOnlyTonesSoundPastTheNoise) {
    std::vector<double> thunder = SoundSynth::samples_of(*audio->clip("thunder"));
    std::vector<double> tones = SoundSynth::samples_of(SoundSynth::tones({{48, 0.5}, {36, 0.7}}, 0.5));
    ASSERT_EQ(thunder.size(), tones.size());
    const size_t noise_end = static_cast<size_t>(22050 * 1.1);
    for (size_t i = noise_end; i < thunder.size(); ++i) ASSERT_NEAR(thunder[i], tones[i], 1.0 / 32000) << i;
    EXPECT_GT(std::fabs(thunder[100] - tones[100]), 1e-4); // the noise is there before
}

TEST(SoundSynth, MixClampsTheSum) {
    eng::AudioClip a = SoundSynth::wav({0.9, 0.9, -0.9}, false);
    eng::AudioClip b = SoundSynth::wav({0.5, -0.5}, false);
    EXPECT_EQ(SoundSynth::mix(a, b).samples(), (std::vector<int16_t>{32000, 12800, -28800}));
}

TEST_F(SynthTest, BoomIsSaturatedAndBelowFullScale) {
    std::vector<double> x = SoundSynth::samples_of(*audio->clip("backfire"));
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.94);
    EXPECT_GT(peak, 0.7);
    EXPECT_LT(std::fabs(x.back()), 0.05); // it dies away before it ends
}

TEST_F(SynthTest, LoopsJoinAtTheirSeams) {
    // The step from the last sample back to the first is no bigger than a step inside the loop.
    for (const eng::AudioPlayer* p : {&audio->music_player(), &audio->engine_player(), &audio->nitro_player()}) {
        std::vector<double> x = SoundSynth::samples_of(p->clip());
        const double seam = std::fabs(x.front() - x.back());
        EXPECT_LE(seam, test_audio::max_step(x)) << p->clip().frame_count();
    }
    // Sine parts of the engine and jet hold whole cycles, so the loop's own body continues: the
    // music's peak is normalised to 0.9 at most.
    std::vector<double> music = SoundSynth::samples_of(audio->music_player().clip());
    double peak = 0.0;
    for (double v : music) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.9 + 1.0 / 32000);
}

TEST_F(SynthTest, ArpeggioLiftsAnOctaveAtPositions12And15Only) {
    std::vector<double> x = SoundSynth::samples_of(audio->music_player().clip());
    const double sixteenth = 60.0 / 116 / 4;
    const double up[4][2] = {{261.63, 329.63}, {220.0, 349.23}, {246.94, 391.99}, {207.65, 329.63}};
    for (int bar = 0; bar < 4; ++bar) {
        for (int pos = 11; pos < 16; ++pos) {
            const size_t begin = static_cast<size_t>((bar * 16 + pos) * sixteenth * 22050) + 10;
            const size_t count = static_cast<size_t>(0.09 * 22050);
            const double f = up[bar][pos % 2];
            // The first bar's bass (A2, a square) has strong lines on every multiple of E4 itself,
            // so its last position says nothing either way.
            if (bar == 0 && pos == 15) continue;
            // A sawtooth at f has its strongest line at f; lifted to 2f, nothing sounds at f.
            const double at_f = test_audio::tone_power(x, begin, count, f, 22050);
            const double at_2f = test_audio::tone_power(x, begin, count, 2 * f, 22050);
            const bool lifted = at_f < at_2f;
            EXPECT_EQ(lifted, pos == 12 || pos == 15) << "bar " << bar + 1 << " position " << pos;
        }
    }
}

} // namespace

TEST(SoundSynth, ToneBoundariesNeverStepFurtherThanTheWaveItself) {
    struct Recipe {
        const char* name;
        std::vector<SoundSynth::Tone> tones;
        double level;
    };
    const Recipe recipes[] = {
        {"pickup", {{880, 0.05}, {1320, 0.07}}, 0.35},
        {"shield", {{520, 0.06}, {780, 0.06}, {1040, 0.12}}, 0.35},
        {"boost", {{300, 0.06}, {600, 0.06}, {900, 0.06}, {1200, 0.14}}, 0.4},
        {"swerve", {{420, 0.04}}, 0.2},
        {"horn", {{392, 0.09}, {330, 0.16}}, 0.3},
        {"siren", {{660, 0.34}, {494, 0.34}, {660, 0.34}, {494, 0.34}}, 0.3},
        {"graze", {{1175, 0.035}, {1568, 0.035}, {1976, 0.07}}, 0.26},
        {"jump", {{660, 0.05}, {990, 0.05}, {1320, 0.1}}, 0.32},
        {"stare", {{146, 0.18}, {110, 0.35}}, 0.4},
    };
    for (const Recipe& r : recipes) {
        const std::vector<double> x = SoundSynth::samples_of(SoundSynth::tones(r.tones, r.level));
        size_t at = 0;
        double before = 0; // the slope of the tone ending at `at`
        for (size_t i = 0; i <= r.tones.size(); ++i) {
            // The steepest the recipe itself moves in a sample (the fundamental plus 30 % of the
            // octave, 0.4 x level at most), plus what the fade adds.
            const double peak = 0.4 * r.level * 1.3;
            const double after =
                i < r.tones.size() ? 0.4 * r.level * 2 * M_PI * r.tones[i].freq * 1.6 / 22050 + peak * 0.03 : 0;
            const double allowed = std::max(before, after) + 2.0 / 32000;
            for (size_t k = at > 60 ? at - 60 : 1; k < std::min(x.size(), at + 60); ++k)
                ASSERT_LE(std::fabs(x[k] - x[k - 1]), allowed) << r.name << " tone " << i << ", sample " << k;
            if (i == r.tones.size()) break;
            at += static_cast<size_t>(22050 * r.tones[i].dur);
            before = after;
        }
        EXPECT_LT(std::fabs(x.back()), 2.0 / 32000) << r.name << " ends at rest";
        EXPECT_EQ(x.front(), 0.0) << r.name;
    }
}

TEST(SoundSynth, SquareAndSawtoothFoldBackFarLessThanTheirNaiveForms) {
    // One long note of each at the arpeggio's highest pitch and at the bass's; every harmonic
    // above 11025 Hz folds back, and where it lands under 5 kHz (among what a player hears most)
    // it must sit far below the fundamental.
    for (auto voice : {SoundSynth::Voice::ARP, SoundSynth::Voice::BASS})
        for (double f : {783.98, 349.23, 110.0}) {
            SoundSynth::Samples x(22050, 0.0), naive(22050, 0.0);
            eng::Rng rng(1);
            SoundSynth::add_voice(x, voice, 0, 1.0, f, 1.0, rng);
            for (size_t k = 0; k < naive.size(); ++k) {
                const double t = k / 22050.0, ph = f * t - std::floor(f * t);
                naive[k] = voice == SoundSynth::Voice::ARP
                               ? (2 * ph - 1) * std::exp(-11 * t)
                               : ((ph < 0.5 ? 1 : -1) * 0.7 + std::sin(2 * M_PI * f * t) * 0.3) * std::exp(-3.2 * t);
            }
            const size_t n = 5512; // the first quarter second
            const double fundamental = test_audio::tone_power(x, 0, n, f, 22050);
            EXPECT_NEAR(fundamental, test_audio::tone_power(naive, 0, n, f, 22050), 0.05 * fundamental)
                << "the same level";
            double worst = 0, worst_naive = 0;
            for (int k = 1; k * f < 3 * 22050; ++k) {
                const double h = k * f, alias = std::fabs(h - 22050 * std::round(h / 22050));
                if (h < 11025 || alias > 5000) continue;
                bool on_a_harmonic = false;
                for (int j = 1; j * f < 11025; ++j) on_a_harmonic = on_a_harmonic || std::fabs(j * f - alias) < 30;
                if (on_a_harmonic) continue;
                worst = std::max(worst, test_audio::tone_power(x, 0, n, alias, 22050) / fundamental);
                worst_naive = std::max(worst_naive, test_audio::tone_power(naive, 0, n, alias, 22050) / fundamental);
            }
            const char* what = voice == SoundSynth::Voice::ARP ? "saw" : "square";
            EXPECT_LT(10 * std::log10(worst), -48) << what << " at " << f;
            EXPECT_LT(worst, worst_naive / 100) << what << " at " << f << ": 20 dB under the naive wave";
        }
}
