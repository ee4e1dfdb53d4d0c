/*
 * Checks and trims raw samples once, in the constructor, and then publishes them as a shared block
 * that is not written again; refused input leaves the pointer null, which reads as an empty clip.
 */
#include "engine/audio/audio_clip.hpp"

#include <algorithm>

namespace eng {

AudioClip::AudioClip(std::vector<int16_t> samples, int rate, int channels, std::optional<AudioLoop> loop) {
    if (rate <= 0 || (channels != 1 && channels != 2)) return;
    auto d = std::make_shared<Data>();
    d->rate = rate;
    d->channels = channels;
    d->frames = static_cast<int64_t>(samples.size()) / channels;
    // Seven stereo samples make 3 whole frames, so the vector is cut to 6.
    samples.resize(static_cast<size_t>(d->frames) * channels);
    d->samples = std::move(samples);
    if (loop && d->frames > 0) {
        int64_t end = loop->end < 0 ? d->frames : std::min(loop->end, d->frames);
        int64_t begin = std::clamp<int64_t>(loop->begin, 0, d->frames - 1);
        if (end > begin) {
            d->loop = true;
            d->loop_begin = begin;
            d->loop_end = end;
        }
    }
    data_ = std::move(d);
}

const std::vector<int16_t>& AudioClip::samples() const {
    static const std::vector<int16_t> none;
    return data_ ? data_->samples : none;
}

} // namespace eng
