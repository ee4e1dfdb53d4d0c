// Sound files: WAV in every PCM layout we accept, Ogg Vorbis, the 16-bit writer, and input that
// is broken in the ways files break.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/audio/audio_codec.hpp"
#include "support/audio_signal.hpp"

namespace {

// A WAV header around raw data of the given encoding.
std::vector<uint8_t> wav_of(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data) {
    // Encoding no samples yields a bare header, which is then patched in place at the standard WAV
    // offsets, so this relies on encode_wav writing a 16-byte fmt chunk with the data chunk
    // straight after it.
    std::vector<int16_t> none;
    std::vector<uint8_t> out = eng::encode_wav(none, rate, 1);
    auto put16 = [&](size_t at, int v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(20, format);
    put16(22, channels);
    put16(32, channels * bits / 8);
    put16(34, bits);
    const uint32_t n = static_cast<uint32_t>(data.size());
    // The data size is stored low byte first, and the raw bytes must then follow at offset 44,
    // right behind it.
    for (int i = 0; i < 4; ++i) out[40 + i] = static_cast<uint8_t>(n >> (8 * i));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(AudioCodec, SixteenBitRoundTripMonoAndStereo) {
    // Holds both ends of the 16-bit range, so a clamp or sign slip shows up; eight values make 8
    // mono frames or 4 stereo ones.
    std::vector<int16_t> s{0, 1, -1, 32767, -32768, 12345, -222, 7};
    for (int ch : {1, 2}) {
        eng::AudioClip c = eng::decode_wav(eng::encode_wav(s, 22050, ch));
        EXPECT_EQ(c.channels(), ch);
        EXPECT_EQ(c.rate(), 22050);
        EXPECT_EQ(c.frame_count(), static_cast<int64_t>(s.size()) / ch);
        EXPECT_EQ(c.samples(), s);
    }
    // The process id in the name keeps test runs going on at the same time off each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("zelmor-wav-" + std::to_string(::getpid()) + ".wav");
    ASSERT_TRUE(eng::write_wav(path.string(), s, 44100));
    eng::AudioClip c = eng::load_audio_file(path.string());
    EXPECT_EQ(c.rate(), 44100);
    EXPECT_EQ(c.samples(), s);
    std::filesystem::remove(path);
    EXPECT_FALSE(eng::write_wav("/nonexistent-dir/x.wav", s, 22050));
}

TEST(AudioCodec, OtherEncodingsBecomeSixteenBit) {
    // The half scales to 0.5 * 32767 = 16383.5 and rounds to 16384; -1.5 is out of range and must
    // clamp to -1, giving -32767, not wrap round.
    float f[2] = {0.5f, -1.5f};
    std::vector<uint8_t> fl(8);
    // Copies the floats in the machine's own byte order, which matches the WAV layout on
    // little-endian hosts only.
    std::memcpy(fl.data(), f, 8);
    struct Case {
        int format, bits;
        std::vector<uint8_t> data;
        std::vector<int16_t> want;
    };
    // Eight-bit WAV is unsigned around 0x80, so 0xFF becomes 127 * 256 = 32512 and 0x00 becomes
    // -128 * 256 = -32768. The wider integers are little-endian and keep their top two bytes: 00
    // 34 12 gives 0x1234.
    const Case cases[] = {
        {1, 8, {0x80, 0xFF, 0x00}, {0, 32512, -32768}},
        {1, 24, {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        {1, 32, {0x00, 0x00, 0x34, 0x12}, {0x1234}},
        {3, 32, fl, {16384, -32767}},
    };
    for (const Case& c : cases) {
        eng::AudioClip clip = eng::decode_wav(wav_of(c.format, 1, 8000, c.bits, c.data));
        EXPECT_EQ(clip.samples(), c.want) << c.format << "/" << c.bits;
    }
    // Four channels keep the first two.
    std::vector<uint8_t> quad{1, 0, 2, 0, 3, 0, 4, 0};
    // The eight bytes are a single frame of samples 1, 2, 3, 4, so two channels of one sample each
    // remain.
    eng::AudioClip q = eng::decode_wav(wav_of(1, 4, 8000, 16, quad));
    EXPECT_EQ(q.channels(), 2);
    EXPECT_EQ(q.samples(), (std::vector<int16_t>{1, 2}));
}

TEST(AudioCodec, BrokenFilesGiveEmptyClips) {
    std::vector<uint8_t> good = eng::encode_wav({100, 200, 300, 400}, 22050, 1);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3); // a file cut short keeps what it has
    // Five of the eight data bytes are left: two whole samples, and the odd byte is dropped
    // although the header still promises all eight.
    EXPECT_EQ(eng::decode_wav(truncated).samples(), (std::vector<int16_t>{100, 200}));

    std::vector<std::vector<uint8_t>> bad{
        {},
        {'R', 'I', 'F', 'F'},
        std::vector<uint8_t>(good.begin(), good.begin() + 30), // fmt chunk cut off
        wav_of(2, 1, 8000, 16, {0, 0}),                        // ADPCM
        wav_of(1, 0, 8000, 16, {0, 0}),                        // no channels
        wav_of(1, 1, 8000, 12, {0, 0}),                        // odd width
    };
    std::vector<uint8_t> huge = good;
    huge[40] = huge[41] = huge[42] = huge[43] = 0xFF; // data chunk claims 4 GB
    // The claimed size is cut to the bytes really there, 8 bytes or four mono frames, rather than
    // trusted for reading or allocating.
    EXPECT_EQ(eng::decode_wav(huge).frame_count(), 4);
    std::vector<uint8_t> no_rate = good;
    // Bytes 24 to 27 hold the sample rate; a rate of zero must be refused even though the samples
    // themselves are intact.
    no_rate[24] = no_rate[25] = no_rate[26] = no_rate[27] = 0;
    bad.push_back(no_rate);
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_TRUE(eng::decode_wav(bad[i]).empty()) << i;
    // A sound WAV handed to the wrong decoder, and below it a missing path, both come back as an
    // empty clip.
    EXPECT_TRUE(eng::decode_ogg(good).empty());
    EXPECT_TRUE(eng::load_audio_file("/nonexistent/sound.ogg").empty());
}

TEST(AudioCodec, OggVorbisDecodesBothChannels) {
    // 0.25 s at 22050 Hz: 440 Hz on the left, 660 Hz on the right.
    eng::AudioClip c = eng::load_audio_file(std::string(ZELMOR_SOURCE_DIR) + "/tests/data/tone.ogg");
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.channels(), 2);
    EXPECT_EQ(c.rate(), 22050);
    // A quarter second is 0.25 * 22050 = 5512.5 frames, hence the small tolerance.
    EXPECT_NEAR(static_cast<double>(c.frame_count()), 5512, 2);
    const auto& s = c.samples();
    const double l440 = test_audio::tone_power(s, 500, 4000, 440, 22050, 2, 0);
    const double l660 = test_audio::tone_power(s, 500, 4000, 660, 22050, 2, 0);
    const double r660 = test_audio::tone_power(s, 500, 4000, 660, 22050, 2, 1);
    // A factor of 100 in power is 20 dB; swapped sides or a mix of both into one would fail here
    // or on the next line.
    EXPECT_GT(l440, 100 * l660);
    EXPECT_GT(r660, 100 * test_audio::tone_power(s, 500, 4000, 440, 22050, 2, 1));
}

} // namespace
