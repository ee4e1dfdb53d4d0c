/*
 * Streams interleaved float samples into a WAV file whose length is unknown until the end. Opening
 * writes a header for zero frames to reserve its 58 bytes, each write appends samples and counts
 * frames, and closing writes the header again with the final sizes. A non-null file_ marks a
 * running recording; write and close do nothing without one.
 */
#include "engine/detail/audio_recorder.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/log.hpp"

namespace eng {

namespace {

// Low byte first, as RIFF wants, whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put_u32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// RIFF, a float "fmt " chunk with its (empty) extension, the "fact" chunk non-PCM data carries,
// then "data".
constexpr size_t HEADER = 12 + 8 + 18 + 8 + 4 + 8;
// The RIFF sizes are 32-bit: past about 3 hours of 48 kHz stereo the file stops growing.
constexpr uint64_t MAX_DATA = 0xFFFFFFFFull - HEADER;

} // namespace

bool AudioRecorder::open(const std::string& path, int rate, int channels) {
    // Finishes a running recording first, even if the new one then fails to open.
    close();
    if (rate <= 0 || channels <= 0) return false;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        log_warning("registrazione audio impossibile: %s", path.c_str());
        return false;
    }
    path_ = path;
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    _header();
    return true;
}

void AudioRecorder::_header() {
    std::array<uint8_t, HEADER> h{};
    const uint64_t data = frames_ * static_cast<uint64_t>(channels_) * 4;
    std::memcpy(h.data(), "RIFF", 4);
    put_u32(h.data() + 4, static_cast<uint32_t>(HEADER - 8 + data));
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_u32(h.data() + 16, 18);
    put_u16(h.data() + 20, 3); // IEEE float
    put_u16(h.data() + 22, static_cast<uint16_t>(channels_));
    put_u32(h.data() + 24, static_cast<uint32_t>(rate_));
    // Bytes per second: 48000 Hz stereo gives 48000 * 2 * 4 = 384000, at 8 bytes a frame.
    put_u32(h.data() + 28, static_cast<uint32_t>(rate_ * channels_ * 4));
    put_u16(h.data() + 32, static_cast<uint16_t>(channels_ * 4));
    put_u16(h.data() + 34, 32);
    put_u16(h.data() + 36, 0);
    std::memcpy(h.data() + 38, "fact", 4);
    put_u32(h.data() + 42, 4);
    put_u32(h.data() + 46, static_cast<uint32_t>(frames_));
    std::memcpy(h.data() + 50, "data", 4);
    put_u32(h.data() + 54, static_cast<uint32_t>(data));
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), file_);
    // Back to the end, so that the next samples don't overwrite those already there.
    std::fseek(file_, 0, SEEK_END);
}

void AudioRecorder::write(const float* samples, size_t frames) {
    if (!file_ || frames == 0) return;
    // Cannot wrap below zero, since frames_ never passes this limit; once it is reached, room is 0
    // and further samples are dropped.
    const uint64_t room = MAX_DATA / (static_cast<uint64_t>(channels_) * 4) - frames_;
    frames = static_cast<size_t>(std::min<uint64_t>(frames, room));
    // With a whole frame as the item, fwrite returns complete frames, so a short write counts only
    // those.
    frames_ += std::fwrite(samples, sizeof(float) * static_cast<size_t>(channels_), frames, file_);
}

void AudioRecorder::close() {
    if (!file_) return;
    // Must come before fclose, while frames_ is final and the file can still be rewritten.
    _header();
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (ok) log_line("Audio registrato: %s (%.1f s)", path_.c_str(), static_cast<double>(frames_) / rate_);
    else log_warning("registrazione audio incompleta: %s", path_.c_str());
}

} // namespace eng
