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
    const double t = 5.0 / 22050, f = 1000;
    const double want = (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t)) * 0.4 * std::exp(-14 * t);
    EXPECT_NEAR(x[5], want, 1.0 / 32000);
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
