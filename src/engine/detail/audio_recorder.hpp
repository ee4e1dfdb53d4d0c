// Streams interleaved float frames into a WAV file (IEEE float, 32-bit) and writes the sizes into
// its header when it is closed: what the mixer sends to the device, on disk. Internal to the mixer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace eng {

class AudioRecorder {
public:
    AudioRecorder() = default;
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;
    ~AudioRecorder() { close(); }

    // Starts a new file (closing any open one); false, with a warning, when it cannot be made.
    bool open(const std::string& path, int rate, int channels);
    // Appends frames (count * channels samples); ignored while closed.
    void write(const float* samples, size_t frames);
    // Writes the header's sizes and closes the file; nothing when none is open.
    void close();
    bool is_open() const { return file_ != nullptr; }
    uint64_t frames_written() const { return frames_; }

private:
    void _header();

    std::FILE* file_ = nullptr;
    std::string path_;
    int rate_ = 0, channels_ = 0;
    uint64_t frames_ = 0;
};

} // namespace eng
