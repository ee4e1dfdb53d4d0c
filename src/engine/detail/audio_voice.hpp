// What the audio thread keeps per player and how it turns a clip into output samples: 4-point
// cubic Hermite resampling, forward loops read across the seam, and short fades instead of clicks
// when a sounding voice is cut off or paused. Internal to the mixer.
#pragma once

#include <array>
#include <cstdint>

#include "engine/audio/audio_clip.hpp"

namespace eng::detail {

// Longest fade-out kept when a voice is cut off (frames of output).
constexpr int TAIL_MAX = 512;

struct Voice {
    const AudioClip::Data* clip = nullptr;
    bool active = false; // started and not yet ended or stopped
    bool paused = false;
    bool wrapped = false;            // has passed the loop end at least once
    double pos = 0.0;                // frames of the clip, fractional
    float gain = 0.0f;               // smoothed linear gain
    float left = 1.0f, right = 1.0f; // smoothed gains of the two sides (the pan)
    uint32_t gen = 0;                // which play() this is
    std::array<float, TAIL_MAX * 2> tail{};
    int tail_len = 0, tail_at = 0;

    bool audible() const { return active && !paused && clip != nullptr; }
};

// The start position for play(from): inside the clip, wrapped into the loop when past its end.
double start_position(const AudioClip::Data& clip, double from_frames);

// Where a voice sits between the sides: the gains of the left and the right for a pan from -1
// (left) to 1 (right). The power stays that of the middle, where both are 1.
struct PanGains {
    float left = 1.0f, right = 1.0f;
};
PanGains pan_gains(float pan);

// Adds frames of the voice into out (interleaved stereo), moving gain toward target and the sides
// toward pan by smoothing (a per-sample one-pole coefficient) and stepping step clip frames per
// output frame. Returns false when a clip that does not loop has ended (the voice is then
// inactive).
bool render_voice(Voice& v, float* out, int frames, double step, float target, PanGains pan, float smoothing);

// Moves the voice on by frames exactly as render_voice would, without producing a sample: for a
// mixer that nobody listens to. Returns false when a clip that does not loop has ended.
bool skip_voice(Voice& v, int frames, double step, float target, PanGains pan, float smoothing);

// Renders the next tail_frames of the voice, faded out, into its tail (keeping what is left of an
// earlier tail) so that stopping or pausing it does not click. The voice itself is not moved.
void cut_voice(Voice& v, double step, int tail_frames);

// Adds whatever is left of the voice's tail into out.
void render_tail(Voice& v, float* out, int frames);

} // namespace eng::detail
