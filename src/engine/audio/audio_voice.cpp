#include "engine/detail/audio_voice.hpp"

#include <algorithm>
#include <cmath>

namespace eng::detail {

namespace {

using Data = AudioClip::Data;

inline float s16(int16_t v) { return static_cast<float>(v) * (1.0f / 32768.0f); }

// The stored frame that sounds as frame i of the stream, or -1 for silence. Past the loop end the
// stream continues at the loop start, and once it has looped the frames before the loop start are
// the ones before the loop end: so the interpolation reads straight across the seam.
inline int64_t source_frame(const Data& c, int64_t i, bool wrapped) {
    if (c.loop) {
        const int64_t len = c.loop_end - c.loop_begin;
        if (i >= c.loop_end) return c.loop_begin + (i - c.loop_begin) % len;
        if (wrapped && i < c.loop_begin) return c.loop_end - 1 - (c.loop_begin - 1 - i) % len;
    }
    return (i < 0 || i >= c.frames) ? -1 : i;
}

// Catmull-Rom (4-point cubic Hermite): smooth, exact at the stored samples, far less imaging than
// linear interpolation when a 22050 Hz clip is raised to the device rate.
inline float hermite(float xm, float x0, float x1, float x2, float t) {
    const float c1 = 0.5f * (x1 - xm);
    const float c2 = xm - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

template <int CH> inline void sample_at(const Data& c, double pos, bool wrapped, float& l, float& r) {
    const int64_t i0 = static_cast<int64_t>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(i0));
    float x[4][CH];
    const int64_t limit = c.loop ? c.loop_end : c.frames;
    const int64_t low = (c.loop && wrapped) ? c.loop_begin + 1 : 1;
    if (i0 >= low && i0 + 2 < limit) {
        const int16_t* p = c.samples.data() + (i0 - 1) * CH;
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < CH; ++ch) x[k][ch] = s16(p[k * CH + ch]);
    } else {
        for (int k = 0; k < 4; ++k) {
            const int64_t j = source_frame(c, i0 - 1 + k, wrapped);
            for (int ch = 0; ch < CH; ++ch) x[k][ch] = j < 0 ? 0.0f : s16(c.samples[j * CH + ch]);
        }
    }
    l = hermite(x[0][0], x[1][0], x[2][0], x[3][0], t);
    r = CH == 1 ? l : hermite(x[0][CH - 1], x[1][CH - 1], x[2][CH - 1], x[3][CH - 1], t);
}

// Moves the cursor on by step; false when a clip that does not loop has run out.
inline bool advance(const Data& c, double& pos, bool& wrapped, double step) {
    pos += step;
    if (c.loop) {
        if (pos >= static_cast<double>(c.loop_end)) {
            const double len = static_cast<double>(c.loop_end - c.loop_begin);
            pos = static_cast<double>(c.loop_begin) + std::fmod(pos - static_cast<double>(c.loop_begin), len);
            wrapped = true;
        }
        return true;
    }
    return pos < static_cast<double>(c.frames);
}

inline float settle(float value, float target) { return std::fabs(target - value) < 1e-6f ? target : value; }

template <int CH>
bool render_ch(Voice& v, float* out, int frames, double step, float target, PanGains pan, float smoothing) {
    const Data& c = *v.clip;
    float gain = v.gain, left = v.left, right = v.right;
    for (int f = 0; f < frames; ++f) {
        float l, r;
        sample_at<CH>(c, v.pos, v.wrapped, l, r);
        gain += (target - gain) * smoothing;
        left += (pan.left - left) * smoothing;
        right += (pan.right - right) * smoothing;
        out[2 * f] += l * gain * left;
        out[2 * f + 1] += r * gain * right;
        if (!advance(c, v.pos, v.wrapped, step)) {
            v.active = false;
            v.gain = gain;
            v.left = left;
            v.right = right;
            return false;
        }
    }
    // Settle exactly on the target so a steady gain stays bit-steady.
    v.gain = settle(gain, target);
    v.left = settle(left, pan.left);
    v.right = settle(right, pan.right);
    return true;
}

template <int CH> void tail_ch(Voice& v, double step, int n) {
    const Data& c = *v.clip;
    double pos = v.pos;
    bool wrapped = v.wrapped;
    const float g0 = v.gain;
    for (int k = 0; k < n; ++k) {
        float l, r;
        sample_at<CH>(c, pos, wrapped, l, r);
        const float g = g0 * (1.0f - static_cast<float>(k + 1) / static_cast<float>(n));
        v.tail[2 * k] += l * g * v.left;
        v.tail[2 * k + 1] += r * g * v.right;
        if (!advance(c, pos, wrapped, step)) break;
    }
}

} // namespace

double start_position(const Data& clip, double from_frames) {
    if (!(from_frames > 0.0)) return 0.0;
    if (clip.loop && from_frames >= static_cast<double>(clip.loop_end)) {
        const double len = static_cast<double>(clip.loop_end - clip.loop_begin);
        return static_cast<double>(clip.loop_begin) +
               std::fmod(from_frames - static_cast<double>(clip.loop_begin), len);
    }
    return std::min(from_frames, static_cast<double>(clip.frames));
}

PanGains pan_gains(float pan) {
    // Equal power: cos and sin of a quarter turn's share, scaled so that the middle is 1 and 1.
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const float angle = (p + 1.0f) * 0.25f * 3.14159265f;
    return {std::sqrt(2.0f) * std::cos(angle), std::sqrt(2.0f) * std::sin(angle)};
}

bool render_voice(Voice& v, float* out, int frames, double step, float target, PanGains pan, float smoothing) {
    if (!v.audible()) return v.active;
    if (v.clip->channels == 2) return render_ch<2>(v, out, frames, step, target, pan, smoothing);
    return render_ch<1>(v, out, frames, step, target, pan, smoothing);
}

bool skip_voice(Voice& v, int frames, double step, float target, PanGains pan, float smoothing) {
    if (!v.audible() || frames <= 0) return v.active;
    // Nobody hears the glide of the sides: they are where they are going.
    v.left = pan.left;
    v.right = pan.right;
    const Data& c = *v.clip;
    // render_ch reads frame f at pos + f * step and stops after the first frame past the end.
    const double end = c.loop ? static_cast<double>(c.loop_end) : static_cast<double>(c.frames);
    const double moved = v.pos + step * frames;
    if (!c.loop && moved >= end) {
        v.active = false;
        v.pos = std::max(v.pos, end);
        v.gain = target;
        return false;
    }
    v.pos = moved;
    if (c.loop && v.pos >= end) {
        const double len = static_cast<double>(c.loop_end - c.loop_begin);
        v.pos = static_cast<double>(c.loop_begin) + std::fmod(v.pos - static_cast<double>(c.loop_begin), len);
        v.wrapped = true;
    }
    // The one-pole glide of the gain, n steps at once.
    const float left = (v.gain - target) * std::pow(1.0f - smoothing, static_cast<float>(frames));
    v.gain = std::fabs(left) < 1e-6f ? target : target + left;
    return true;
}

void cut_voice(Voice& v, double step, int tail_frames) {
    if (!v.audible() || tail_frames <= 0) return;
    const int n = std::min(tail_frames, TAIL_MAX);
    const int left = v.tail_len - v.tail_at;
    std::copy(v.tail.begin() + 2 * v.tail_at, v.tail.begin() + 2 * v.tail_len, v.tail.begin());
    std::fill(v.tail.begin() + 2 * left, v.tail.end(), 0.0f);
    v.tail_at = 0;
    v.tail_len = std::max(left, n);
    if (v.clip->channels == 2) tail_ch<2>(v, step, n);
    else tail_ch<1>(v, step, n);
}

void render_tail(Voice& v, float* out, int frames) {
    const int n = std::min(frames, v.tail_len - v.tail_at);
    for (int f = 0; f < n; ++f) {
        out[2 * f] += v.tail[2 * (v.tail_at + f)];
        out[2 * f + 1] += v.tail[2 * (v.tail_at + f) + 1];
    }
    v.tail_at += n;
    if (v.tail_at >= v.tail_len) v.tail_at = v.tail_len = 0;
}

} // namespace eng::detail
