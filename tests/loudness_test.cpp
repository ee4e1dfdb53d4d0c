// The loudness meter against the figures broadcasters calibrate with, and the mixer's recording
// read back through it.
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "engine/audio/audio_codec.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/loudness.hpp"
#include "support/scratch_files.hpp"

namespace {

constexpr double PI = 3.14159265358979323846;

// Stereo, the same sine in both channels.
std::vector<float> stereo_sine(double freq, double dbfs, double seconds, double phase = 0, int rate = 48000) {
    const double amp = std::pow(10.0, dbfs / 20.0);
    std::vector<float> s(static_cast<size_t>(seconds * rate) * 2);
    for (size_t i = 0; i < s.size() / 2; ++i)
        s[2 * i] = s[2 * i + 1] = float(amp * std::sin(2 * PI * freq * i / rate + phase));
    return s;
}

eng::Loudness measure(const std::vector<float>& s, int rate = 48000) {
    eng::LoudnessMeter m(rate, 2);
    m.add(s.data(), s.size() / 2);
    return m.result();
}

} // namespace

TEST(Loudness, CalibrationTonesGatingAndTruePeaks) {
    // A 1 kHz tone at -23 dBFS in both channels reads -23 LUFS (EBU Tech 3341), at any rate.
    for (int rate : {48000, 44100, 22050}) {
        const auto l = measure(stereo_sine(1000, -23, 20, 0, rate), rate);
        EXPECT_NEAR(l.integrated_lufs, -23.0, 0.1) << rate;
        EXPECT_NEAR(l.seconds, 20.0, 1e-9);
    }
    // Quiet stretches below the gates do not drag the figure down.
    auto tone = stereo_sine(1000, -23, 10);
    auto hush = stereo_sine(1000, -90, 10);
    tone.insert(tone.end(), hush.begin(), hush.end());
    EXPECT_NEAR(measure(tone).integrated_lufs, -23.0, 0.1);
    EXPECT_EQ(measure(hush).integrated_lufs, -70.0) << "nothing above the absolute gate";
    // A quarter of the rate sampled at 45 degrees: the samples miss the crests by 3 dB, the
    // true peak finds them.
    const auto l = measure(stereo_sine(12000, -6.0206, 2, PI / 4));
    EXPECT_NEAR(l.sample_peak_dbfs, -9.03, 0.05);
    EXPECT_NEAR(l.true_peak_dbtp, -6.02, 0.5);
}

TEST(Loudness, TheMixersRecordingIsTheOutput) {
    test::TempDir dir;
    const std::string path = (std::filesystem::path(dir.path()) / "mix.wav").string();
    eng::AudioMixer mixer;
    mixer.open(true, 48000);
    std::vector<int16_t> s(22050);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(0.1 * 32767 * std::sin(2 * PI * 1000 * i / 22050.0)));
    eng::AudioPlayer p = mixer.create_player();
    p.set_clip(eng::AudioClip(s, 22050, 1, eng::AudioLoop{}));
    p.play();
    ASSERT_TRUE(mixer.start_recording(path));
    EXPECT_TRUE(mixer.recording());
    for (int i = 0; i < 120; ++i) mixer.update(1.0 / 60); // two seconds, headless, in game time
    mixer.stop_recording();
    EXPECT_FALSE(mixer.recording());
    const eng::AudioClip back = eng::load_audio_file(path);
    ASSERT_EQ(back.channels(), 2);
    EXPECT_EQ(back.rate(), 48000);
    EXPECT_NEAR(back.length(), 2.0, 0.01);
    // 0.1 of full scale is -20 dBFS: -20 LUFS for a 1 kHz tone in both channels.
    EXPECT_NEAR(eng::measure_loudness(back).integrated_lufs, -20.0, 0.2);
    EXPECT_FALSE(mixer.start_recording((std::filesystem::path(dir.path()) / "no" / "such.wav").string()));
}
