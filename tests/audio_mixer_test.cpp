// The engine's mixer: resampling, loops, volume, mute, pause and the player lifecycle, rendered
// synchronously through mix_into (the code the device callback runs).
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "support/audio_signal.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SRC = 22050;
constexpr int OUT = 48000;

std::vector<int16_t> sine(double freq, int frames, double amp = 0.5) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(std::lround(amp * 32767.0 * std::sin(2 * PI * freq * i / SRC)));
    return s;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(mixer.open(true, OUT)); }
    std::vector<float> render(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        mixer.mix_into(out.data(), frames);
        return out;
    }
    eng::AudioMixer mixer;
};

TEST_F(MixerTest, ResamplingKeepsTheFrequencyAndKeepsImagesDown) {
    // 1000 Hz for one second is 1000 whole cycles: a clean loop.
    eng::AudioClip clip(sine(1000.0, SRC), SRC, 1, eng::AudioLoop{});
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(clip);
    for (double pitch : {1.0, 1.65, 0.75}) {
        p.set_pitch_scale(pitch);
        p.play();
        render(2048); // let the start settle
        std::vector<float> out = render(OUT / 2);
        const size_t n = out.size() / 2;
        const double f = 1000.0 * pitch;
        const double wanted = test_audio::tone_power(out, 0, n, f, OUT, 2, 0);
        EXPECT_GT(wanted, 0.01) << pitch;
        EXPECT_LT(test_audio::tone_power(out, 0, n, f * 1.1, OUT, 2, 0), wanted * 1e-4) << pitch;
        // The first image of the 22050 Hz source sits at 22050 - f (times the pitch). Linear
        // interpolation leaves it near -53 dB; the cubic must do clearly better.
        const double image = (SRC - 1000.0) * pitch;
        if (image < OUT / 2.0) {
            EXPECT_LT(test_audio::tone_power(out, 0, n, image, OUT, 2, 0), wanted * 1e-6) << pitch;
        }
    }
}

TEST_F(MixerTest, LoopSeamHasNoJumpAndLoopPointsAreHonoured) {
    // 44 whole cycles of 441 Hz between the loop points, loud junk outside them.
    std::vector<int16_t> s(3000, 30000);
    std::vector<int16_t> cycle = sine(441.0, 2200, 0.4);
    std::copy(cycle.begin(), cycle.end(), s.begin() + 400);
    eng::AudioClip clip(s, SRC, 1, eng::AudioLoop{400, 2600});
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(clip);
    p.play(400.0 / SRC);
    std::vector<float> out = render(OUT); // about 22 trips round the loop
    std::vector<float> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    left.erase(left.begin(), left.begin() + mixer.output_delay_frames() + 4); // the start from silence
    const double slope = 2 * PI * 441.0 / OUT * 0.4;
    EXPECT_LT(test_audio::max_step(left), slope * 1.1);
    double peak = 0.0;
    for (float v : left) peak = std::max(peak, std::fabs(static_cast<double>(v)));
    EXPECT_LT(peak, 0.41);
    EXPECT_TRUE(p.is_playing());
}

TEST_F(MixerTest, VolumeInDecibelsAndMuteOfMaster) {
    std::vector<int16_t> dc(SRC, 16384); // half scale, constant
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(eng::AudioClip(dc, SRC, 1, eng::AudioLoop{}));
    p.set_volume_db(-6.0206);
    p.play();
    render(4800);
    std::vector<float> out = render(100);
    EXPECT_NEAR(out[0], 0.25, 1e-3);
    EXPECT_NEAR(out[1], 0.25, 1e-3);

    mixer.set_bus_mute("Master", true);
    EXPECT_TRUE(mixer.is_bus_muted("Master"));
    EXPECT_FALSE(mixer.is_bus_muted("Music"));
    out = render(4800);
    const size_t after = 2 * static_cast<size_t>(mixer.output_delay_frames());
    EXPECT_NEAR(out[0], 0.25, 1e-3);             // what was played before the mute still comes out first
    EXPECT_LT(std::fabs(out[after + 2]), 0.25f); // glides down rather than clicking off
    out = render(100);
    for (float v : out) EXPECT_LT(std::fabs(v), 1e-5f);
    EXPECT_TRUE(p.is_playing()); // mute silences the output, it stops nothing

    mixer.set_bus_mute("Master", false);
    render(4800);
    EXPECT_NEAR(render(10)[0], 0.25, 1e-3);
}

TEST_F(MixerTest, OneShotEndsPauseHoldsAndStopCuts) {
    eng::AudioPlayer p = mixer.create_player();
    EXPECT_FALSE(p.is_playing());
    p.play(); // no clip: nothing to play
    EXPECT_FALSE(p.is_playing());
    p.set_clip(eng::AudioClip(sine(500.0, SRC / 10), SRC, 1)); // 0.1 s
    p.play();
    EXPECT_TRUE(p.is_playing());
    EXPECT_DOUBLE_EQ(p.playback_position(), 0.0);
    render(OUT / 20);
    EXPECT_NEAR(p.playback_position(), 0.05, 1e-3);

    p.set_stream_paused(true);
    render(OUT / 100); // the short fade-out
    const double held = p.playback_position();
    std::vector<float> out = render(OUT / 20);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    EXPECT_DOUBLE_EQ(p.playback_position(), held);
    EXPECT_TRUE(p.is_playing());

    p.set_stream_paused(false);
    render(OUT / 10);
    EXPECT_FALSE(p.is_playing()); // ran out
    EXPECT_DOUBLE_EQ(p.playback_position(), 0.0);

    p.play(0.0205); // a crest of the sine
    EXPECT_NEAR(p.playback_position(), 0.0205, 1e-9);
    p.stop();
    EXPECT_FALSE(p.is_playing());
    out = render(OUT / 100);
    EXPECT_GT(std::fabs(out[2 * static_cast<size_t>(mixer.output_delay_frames())]), 0.4f); // the cut fades out ...
    for (float v : render(100)) EXPECT_EQ(v, 0.0f);                                        // ... and is gone
}

TEST_F(MixerTest, CutOffVoiceFadesInsteadOfClicking) {
    // A full-scale square cut off at its peak: the output must fall in small steps.
    std::vector<int16_t> sq(SRC);
    for (int i = 0; i < SRC; ++i) sq[i] = (i / 50) % 2 ? -20000 : 20000;
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(eng::AudioClip(sq, SRC, 1, eng::AudioLoop{}));
    p.play();
    std::vector<float> before = render(1000);
    p.play(); // restart: the old sound is cut off
    std::vector<float> after = render(1000);
    std::vector<float> seam(before.end() - 20, before.end());
    seam.insert(seam.end(), after.begin(), after.begin() + 20);
    // The restart itself lands on the clip's own first sample, so allow one square edge.
    EXPECT_LT(test_audio::max_step(seam, 2, 0), 20000.0 / 32768.0 + 0.05);
}

TEST_F(MixerTest, StereoClipsKeepTheirSidesAndPlayersAreChecked) {
    std::vector<int16_t> lr;
    for (int i = 0; i < 1000; ++i) {
        lr.push_back(8192);
        lr.push_back(-8192);
    }
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(eng::AudioClip(lr, SRC, 2, eng::AudioLoop{}));
    p.play();
    render(100);
    std::vector<float> out = render(10);
    EXPECT_NEAR(out[0], 0.25, 1e-3);
    EXPECT_NEAR(out[1], -0.25, 1e-3);

    eng::AudioPlayer moved = std::move(p);
    EXPECT_FALSE(p.valid()); // NOLINT(bugprone-use-after-move): a moved-from player is inert
    p.play();
    EXPECT_TRUE(moved.is_playing());
    moved = eng::AudioPlayer();
    for (float v : render(2000)) (void)v;
    for (float v : render(10)) EXPECT_EQ(v, 0.0f); // released players fall silent

    std::vector<eng::AudioPlayer> all;
    for (int i = 0; i < eng::AudioMixer::MAX_PLAYERS; ++i) all.push_back(mixer.create_player());
    EXPECT_TRUE(all.back().valid());
    EXPECT_FALSE(mixer.create_player().valid());
    all.pop_back();
    EXPECT_TRUE(mixer.create_player().valid());
}

TEST_F(MixerTest, APanPlacesAMonoClipBetweenTheSidesAtEqualPowerAndGlidesThere) {
    // A steady level, so each side's gain reads straight off a sample; low enough that the
    // limiter never acts, even where a cut-off sound's tail meets the next.
    eng::AudioClip flat(std::vector<int16_t>(SRC, 8192), SRC, 1, eng::AudioLoop{});
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(flat);
    struct Case {
        double pan, left, right;
    } cases[] = {{0.0, 0.25, 0.25}, {-1.0, 0.3536, 0.0}, {1.0, 0.0, 0.3536}, {0.5, 0.1353, 0.3266}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        p.set_pan(c.pan);
        p.play();
        render(2000);
        const std::vector<float> out = render(4);
        EXPECT_NEAR(out[0], c.left, 1e-3);
        EXPECT_NEAR(out[1], c.right, 1e-3);
        EXPECT_NEAR(out[0] * out[0] + out[1] * out[1], 0.125, 1e-3) << "the power of the middle";
    }
    EXPECT_DOUBLE_EQ(p.pan(), 0.5);
    // From one side to the other while it sounds: no jump between neighbouring samples.
    p.set_pan(-1.0);
    const std::vector<float> glide = render(2000);
    EXPECT_LT(test_audio::max_step(glide, 2, 0), 0.01);
    EXPECT_LT(test_audio::max_step(glide, 2, 1), 0.01);
    EXPECT_NEAR(glide[2 * 1999], 0.3536, 1e-3);
    p.set_pan(7.0);
    EXPECT_DOUBLE_EQ(p.pan(), 1.0);
}

TEST_F(MixerTest, SmallSpeakerVoicingTradesTheLowBandForItsHarmonicsAndLeavesTheRest) {
    // A 60 Hz rumble and a 1 kHz tone, each whole cycles in the second, played with the voicing
    // off and on; the left side is measured over the last half second.
    struct Heard {
        double rumble, fifth, tone;
    };
    auto hear = [this](double cut, double harmonics) {
        mixer.set_small_speaker_voicing(cut, harmonics);
        std::vector<int16_t> mixed(SRC);
        const std::vector<int16_t> low = sine(60.0, SRC, 0.3), high = sine(1000.0, SRC, 0.1);
        for (int i = 0; i < SRC; ++i) mixed[size_t(i)] = int16_t(low[size_t(i)] + high[size_t(i)]);
        eng::AudioPlayer p = mixer.create_player();
        p.set_clip(eng::AudioClip(mixed, SRC, 1, eng::AudioLoop{}));
        p.play();
        render(OUT / 2);
        const std::vector<float> out = render(OUT / 2);
        auto power = [&out](double f) { return test_audio::tone_power(out, 0, OUT / 2, f, OUT, 2, 0); };
        return Heard{power(60), power(300), power(1000)};
    };
    const Heard plain = hear(0, 0), voiced = hear(0.6, 2.5);
    auto db = [](double a, double b) { return 10 * std::log10(a / b); };
    EXPECT_LT(db(voiced.rumble, plain.rumble), -3.0) << "the band a phone cannot play gives way";
    EXPECT_GT(db(voiced.fifth, plain.fifth), 20.0) << "its harmonics come in";
    EXPECT_GT(voiced.fifth, voiced.rumble * 0.01) << "loud enough to be heard for it";
    EXPECT_NEAR(db(voiced.tone, plain.tone), 0.0, 0.5) << "what lies above is left alone";
}

TEST_F(MixerTest, HeadlessUpdateRunsPlayersInGameTime) {
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(eng::AudioClip(sine(300.0, SRC / 2), SRC, 1)); // 0.5 s
    p.set_pitch_scale(2.0);
    p.play();
    for (int i = 0; i < 10; ++i) mixer.update(1.0 / 60.0);
    EXPECT_NEAR(p.playback_position(), 2.0 * 10.0 / 60.0, 1e-3);
    for (int i = 0; i < 10; ++i) mixer.update(1.0 / 60.0);
    EXPECT_FALSE(p.is_playing());
}

TEST(MixerSilent, SkippingTheMixKeepsEveryPlayerWhereMixingWouldHaveIt) {
    // The same script on a mixer that mixes for nobody and on one that only moves its players on:
    // a one-shot that ends, a loop that wraps many times, a paused stream and a pitch change.
    eng::AudioMixer mixing, skipping;
    ASSERT_FALSE(mixing.open(true, OUT));
    ASSERT_FALSE(skipping.open(true, OUT));
    mixing.set_mix_without_device(true);
    struct Pair {
        eng::AudioPlayer a, b;
    };
    std::vector<Pair> players;
    auto both = [&](auto&& f) {
        for (auto& p : players) f(p.a), f(p.b);
    };
    const eng::AudioClip shot(sine(300.0, SRC / 3), SRC, 1);
    const eng::AudioClip loop(sine(440.0, SRC / 7), SRC, 1, eng::AudioLoop{SRC / 50, -1});
    for (int i = 0; i < 3; ++i) players.push_back({mixing.create_player(), skipping.create_player()});
    players[0].a.set_clip(shot), players[0].b.set_clip(shot);
    for (int i = 1; i < 3; ++i) players[i].a.set_clip(loop), players[i].b.set_clip(loop);
    both([](eng::AudioPlayer& p) { p.play(); });
    for (int frame = 0; frame < 600; ++frame) {
        if (frame == 40) players[2].a.set_stream_paused(true), players[2].b.set_stream_paused(true);
        if (frame == 90) players[2].a.set_stream_paused(false), players[2].b.set_stream_paused(false);
        if (frame == 120) players[1].a.set_pitch_scale(1.37), players[1].b.set_pitch_scale(1.37);
        mixing.update(1.0 / 60.0);
        skipping.update(1.0 / 60.0);
        for (auto& p : players) {
            ASSERT_EQ(p.a.is_playing(), p.b.is_playing()) << "frame " << frame;
            // Rounding may put one cursor a hair before the loop's end and the other at its start:
            // the same place of the loop.
            const double loop_len = double(loop.loop_end() - loop.loop_begin()) / SRC;
            double apart = std::fabs(p.a.playback_position() - p.b.playback_position());
            if (p.a.clip().loops()) apart = std::min(apart, std::fabs(apart - loop_len));
            ASSERT_LT(apart, 1e-6) << "frame " << frame;
        }
    }
    EXPECT_FALSE(players[0].b.is_playing());
    EXPECT_TRUE(players[1].b.is_playing());
}

TEST(MixerDevice, RunsOnTheDummyDriverAndClosesCleanly) {
    // CTest sets SDL_AUDIODRIVER=dummy; a machine with no driver at all must still work silently.
    eng::AudioMixer mixer;
    const bool device = mixer.open(false);
    EXPECT_EQ(device, mixer.has_device());
    EXPECT_GT(mixer.output_rate(), 0);
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(eng::AudioClip(sine(440.0, SRC), SRC, 1, eng::AudioLoop{}));
    p.set_volume_db(-12.0);
    p.play();
    EXPECT_TRUE(p.is_playing());
    for (int i = 0; i < 3000; ++i) { // more commands than the queue holds at once
        p.set_clip(eng::AudioClip(sine(440.0, 64), SRC, 1));
        p.play();
    }
    mixer.update(1.0 / 60.0);
    p.stop();
    mixer.close();
    EXPECT_FALSE(mixer.has_device());
    EXPECT_FALSE(p.is_playing());
}

} // namespace

TEST_F(MixerTest, MasterLevelRaisesEverythingAndTheLimiterHoldsItsCeiling) {
    std::vector<int16_t> dc(SRC, 8192); // a quarter of full scale
    eng::AudioPlayer quiet = mixer.create_player();
    quiet.set_clip(eng::AudioClip(dc, SRC, 1, eng::AudioLoop{}));
    quiet.play();
    mixer.set_master_volume_db(6.0206);
    EXPECT_DOUBLE_EQ(mixer.master_volume_db(), 6.0206);
    render(4800);
    EXPECT_NEAR(render(10)[0], 0.5, 1e-3) << "under the ceiling the level is all there is";
    // Two full-scale sines and the quarter, doubled: far over full scale before the limiter.
    std::vector<eng::AudioPlayer> loud;
    for (double f : {97.0, 131.0}) {
        loud.push_back(mixer.create_player());
        loud.back().set_clip(eng::AudioClip(sine(f, SRC, 1.0), SRC, 1, eng::AudioLoop{}));
        loud.back().play();
    }
    std::vector<float> out = render(OUT);
    double peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(static_cast<double>(v)));
    EXPECT_LE(peak, 0.8414 + 1e-6) << "-1.5 dBFS";
    EXPECT_GT(peak, 0.8) << "limited, not muted";
    std::vector<float> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    // The gain moves in ramps, never in steps: no sample jumps further than the loud sum itself
    // could move (2 x 1.0 x 2 pi x 131 Hz / 48 kHz, doubled).
    EXPECT_LT(test_audio::max_step(left), 2 * 2 * 2 * PI * 131.0 / OUT);
}
