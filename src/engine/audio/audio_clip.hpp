// An immutable piece of PCM sound, shared by value: signed 16-bit samples, one or two interleaved
// channels at any rate, with an optional forward loop. Copies share the samples, so handing a clip
// to a player costs a reference count, and the audio thread can read it without locks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

// A forward loop over the frames [begin, end); end -1 means "up to the last frame".
struct AudioLoop {
    int64_t begin = 0;
    int64_t end = -1;
};

class AudioClip {
public:
    AudioClip() = default;
    // An invalid rate or channel count (only 1 and 2 are played) gives an empty clip; a trailing
    // half frame is dropped; loop points are clamped into the clip.
    AudioClip(std::vector<int16_t> samples, int rate, int channels = 1, std::optional<AudioLoop> loop = std::nullopt);

    bool empty() const { return !data_ || data_->frames == 0; }
    int rate() const { return data_ ? data_->rate : 0; }
    int channels() const { return data_ ? data_->channels : 0; }
    int64_t frame_count() const { return data_ ? data_->frames : 0; }
    double length() const { return empty() ? 0.0 : static_cast<double>(data_->frames) / data_->rate; }
    bool loops() const { return data_ && data_->loop; }
    int64_t loop_begin() const { return data_ ? data_->loop_begin : 0; }
    int64_t loop_end() const { return data_ ? data_->loop_end : 0; }
    // Interleaved samples, frame_count() * channels() of them.
    const std::vector<int16_t>& samples() const;
    // True when both share the same samples (a copy of the same clip).
    bool same_as(const AudioClip& other) const { return data_ == other.data_; }

    // What the mixer reads; never changes once built.
    struct Data {
        std::vector<int16_t> samples;
        int rate = 0;
        int channels = 1;
        int64_t frames = 0;
        bool loop = false;
        int64_t loop_begin = 0, loop_end = 0;
    };
    const Data* data() const { return data_.get(); }

private:
    std::shared_ptr<const Data> data_;
};

} // namespace eng
