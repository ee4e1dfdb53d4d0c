// The sound output: one SDL audio device and our own mixer of up to MAX_PLAYERS players, each
// playing a clip with its own volume (dB), pitch factor, pan and stream pause, all summed in
// stereo on the bus "Master". The game calls it from the main thread and never waits for the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.hpp"

namespace eng {

class AudioMixer;

// One player of a mixer, owned by whoever created it; destroying it frees the player. The mixer
// must outlive its players. A default-constructed or moved-from player is invalid and ignores calls.
class AudioPlayer {
public:
    AudioPlayer() = default;
    AudioPlayer(AudioPlayer&& other) noexcept;
    AudioPlayer& operator=(AudioPlayer&& other) noexcept;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;
    ~AudioPlayer();

    bool valid() const;
    // Stops the player and gives it a new clip (an empty clip leaves it with nothing to play).
    void set_clip(const AudioClip& clip);
    const AudioClip& clip() const;
    // Starts the clip from the given time (seconds of the clip); cuts off whatever was sounding.
    void play(double from_seconds = 0.0);
    void stop();
    // Holds the stream where it is (it stays "playing"); false resumes it from there.
    void set_stream_paused(bool paused);
    bool stream_paused() const;
    void set_volume_db(double db);
    double volume_db() const;
    // Playback-rate factor: pitch and speed together. Clamped to [0.01, 16].
    void set_pitch_scale(double pitch);
    double pitch_scale() const;
    // Where the player sounds between the two sides: -1 left, 0 the middle (the start), 1 right,
    // at equal power. A change glides over a few milliseconds, so it never clicks.
    void set_pan(double pan);
    double pan() const;
    // True from play() until stop(), a new clip, or the end of a clip that does not loop.
    bool is_playing() const;
    // Seconds into the clip; 0 when not playing.
    double playback_position() const;

private:
    friend class AudioMixer;
    AudioPlayer(AudioMixer* mixer, uint32_t index, uint32_t generation)
        : mixer_(mixer), index_(index), generation_(generation) {}
    void release();

    AudioMixer* mixer_ = nullptr;
    uint32_t index_ = 0, generation_ = 0;
};

class AudioMixer {
public:
    static constexpr int MAX_PLAYERS = 64;
    static constexpr int CHANNELS = 2; // mix_into writes interleaved stereo
    static constexpr int DEFAULT_RATE = 48000;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Opens the default output device unless headless. Without a device (headless, no sound
    // hardware, or a refusal) the mixer runs silently at headless_rate and players keep their state,
    // advanced by update(); the result says whether a device is running.
    bool open(bool headless, int headless_rate = DEFAULT_RATE);
    void close();
    bool has_device() const;
    int output_rate() const;

    // An invalid player when every slot is taken.
    AudioPlayer create_player();

    // The only bus is "Master"; other names are ignored (and read as not muted).
    void set_bus_mute(std::string_view bus, bool muted);
    bool is_bus_muted(std::string_view bus) const;
    // The level of the bus "Master" (0 dB at first), in front of its peak limiter, which keeps
    // every sample under -1.5 dBFS by looking 1.5 ms ahead (so the output lags by as much).
    void set_master_volume_db(double db);
    double master_volume_db() const;
    // Voicing of the bus "Master" for small speakers, in front of its limiter: cut is the share of
    // the lowest band (under about 160 Hz) taken out, harmonics the level of that band's
    // harmonics added in its place, which a phone's speaker plays where it cannot play the band.
    // Both 0 at first: the bus passes the sound untouched.
    void set_small_speaker_voicing(double cut, double harmonics);
    // Frames by which the output lags what the players play: the limiter's lookahead.
    int output_delay_frames() const;

    // Once a frame from the main thread: frees clips the audio thread no longer reads and, without
    // a device, plays the players on by delta seconds (so clips end in game time).
    void update(double delta);

    // Without a device, update() moves the players on without mixing their samples, since nobody
    // hears them; true mixes them anyway (into a scratch buffer), for whoever taps the output.
    void set_mix_without_device(bool mix);

    // Developer aid: from now on every frame of the output is also written to a WAV file (32-bit
    // float stereo at the output rate) until stop_recording() or close(). Without a device the
    // players are then mixed, as if someone listened. False, with a warning, when the file cannot
    // be made.
    bool start_recording(const std::string& path);
    void stop_recording();
    bool recording() const;

    // Renders frames of interleaved stereo into out: exactly what the device callback does. Only
    // for a mixer without a device (tests, benchmarks); with a device running it writes silence.
    void mix_into(float* out, int frames);

    struct Impl;

private:
    friend class AudioPlayer;
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
