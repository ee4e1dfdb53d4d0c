/*
 * Plays up to MAX_PLAYERS clips at once and mixes them into one stereo stream. The main thread
 * works on mirrors and sends play, stop and clip changes through a ring of numbered commands,
 * while volume, pitch, pan and pause go through atomics that the mixing side reads for each block.
 * That side applies the commands, adds up the voices, then runs master gain, voicing and limiter,
 * and reports starts, ends and positions back. With a device open, SDL's callback does this work;
 * without one, update() or mix_into() does it on the calling thread. Clips stay alive until their
 * replacement command has been processed.
 */
#include "engine/audio/audio_mixer.hpp"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/detail/audio_limiter.hpp"
#include "engine/detail/audio_recorder.hpp"
#include "engine/detail/audio_voice.hpp"
#include "engine/detail/audio_voicing.hpp"
#include "engine/detail/spsc_ring.hpp"
#include "engine/log.hpp"

namespace eng {

using detail::Voice;

namespace {

constexpr size_t QUEUE_SIZE = 1024;
constexpr size_t RECORD_RING = size_t(1) << 17; // frames: over 2.5 s at 48 kHz between two updates
constexpr int SCRATCH_FRAMES = 1024;
constexpr double SMOOTHING_SECONDS = 0.004; // volume and mute changes glide, so they never click
constexpr double TAIL_SECONDS = 0.005;      // fade-out of a voice that is cut off or paused

double db_to_linear(double db) { return db <= -200.0 ? 0.0 : std::pow(10.0, db / 20.0); }

} // namespace

// Members are grouped by the thread that may touch them. With a device open the voices belong to
// the callback and the mirrors to the main thread; ring and atomics are the crossing points.
struct AudioMixer::Impl {
    struct Command {
        enum Type : uint8_t { SET_CLIP, PLAY, STOP } type = STOP;
        uint32_t slot = 0;
        uint32_t play_gen = 0;
        const AudioClip::Data* clip = nullptr;
        double from = 0.0;
        uint64_t seq = 0;
    };

    // Written by one thread, read by the other; the continuous values need no queue, latest wins.
    struct Shared {
        std::atomic<float> gain{1.0f};
        std::atomic<float> pitch{1.0f};
        std::atomic<float> pan{0.0f};
        std::atomic<bool> paused{false};
        // Both generations hold the play_gen of a particular play, so a late report about an
        // earlier play does not match the current one.
        std::atomic<uint32_t> started_gen{0};
        std::atomic<uint32_t> ended_gen{0};
        std::atomic<double> position{0.0};
    };

    // The main thread's view of a player.
    struct Mirror {
        bool in_use = false;
        uint32_t generation = 1;
        AudioClip clip;
        bool playing = false;
        uint32_t play_gen = 0;
        double start_frames = 0.0;
        double volume_db = 0.0;
        double pitch = 1.0;
        double pan = 0.0;
        bool paused = false;
    };

    // --- main thread ---
    std::array<Mirror, MAX_PLAYERS> mirrors;
    std::vector<Command> backlog;                        // when the ring is full
    std::vector<std::pair<uint64_t, AudioClip>> retired; // kept alive until the audio thread let go
    uint64_t next_seq = 0;
    // Carries the fraction of a frame between updates: 1/144 s at 48000 Hz is 333.33 frames, so
    // 333 are mixed and 0.33 waits.
    double pending_frames = 0.0;
    std::vector<float> scratch = std::vector<float>(SCRATCH_FRAMES * CHANNELS);
    bool master_muted_main = false;
    double master_db_main = 0.0;
    bool mix_without_device = false;

    // --- shared ---
    std::array<Shared, MAX_PLAYERS> shared;
    detail::SpscRing<Command, QUEUE_SIZE> ring;
    std::atomic<uint64_t> processed_seq{0};
    std::atomic<bool> master_muted{false};
    std::atomic<float> master_level{1.0f};

    // Recording: the audio thread copies what it renders into the ring, the main thread writes it.
    AudioRecorder recorder;
    struct Frame {
        float left = 0, right = 0;
    };
    static_assert(sizeof(Frame) == CHANNELS * sizeof(float), "frames are written as they lie");
    std::atomic<bool> tap{false};
    detail::SpscRing<Frame, RECORD_RING> tapped;
    std::vector<Frame> tap_out = std::vector<Frame>(4096);

    // --- audio thread (or the caller of mix_into when there is no device) ---
    std::array<Voice, MAX_PLAYERS> voices;
    float master_gain = 1.0f;
    detail::BassVoicing voicing;
    std::atomic<float> voicing_cut{0.0f}, voicing_harmonics{0.0f};
    detail::PeakLimiter limiter;
    float smoothing = 0.0f;
    int tail_frames = 0;

    SDL_AudioDeviceID device = 0;
    bool driver = false; // SDL_AudioInit done
    int rate = DEFAULT_RATE;

    // Must run while no callback can, since it rewrites state the audio thread uses without locks.
    // At 48000 Hz smoothing comes to about 0.0052 per frame and the tail to 240 frames, unless
    // TAIL_MAX is lower.
    void configure(int new_rate) {
        rate = new_rate;
        smoothing = static_cast<float>(1.0 - std::exp(-1.0 / (SMOOTHING_SECONDS * rate)));
        tail_frames = std::clamp(static_cast<int>(TAIL_SECONDS * rate), 1, detail::TAIL_MAX);
        limiter.configure(rate);
        voicing.configure(rate);
        pending_frames = 0.0;
    }

    // Clip frames to advance for each output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz
    // output gives 0.5. It reads v.clip, so the voice must have one.
    double step_of(const Voice& v, int slot) const {
        return static_cast<double>(shared[slot].pitch.load(std::memory_order_relaxed)) * v.clip->rate / rate;
    }

    void apply(const Command& c) {
        Voice& v = voices[c.slot];
        Shared& s = shared[c.slot];
        // Runs before anything in the voice changes, because cut_voice needs the clip, position
        // and step that were sounding. Each command silences the voice first, so a new clip stays
        // quiet until a PLAY follows.
        if (v.audible()) detail::cut_voice(v, step_of(v, static_cast<int>(c.slot)), tail_frames);
        v.active = false;
        switch (c.type) {
        case Command::SET_CLIP: v.clip = c.clip; break;
        case Command::STOP: break;
        case Command::PLAY:
            if (v.clip == nullptr) break;
            v.pos = detail::start_position(*v.clip, c.from);
            v.wrapped = false;
            v.active = true;
            v.gen = c.play_gen;
            v.paused = s.paused.load(std::memory_order_relaxed);
            v.gain = v.paused ? 0.0f : s.gain.load(std::memory_order_relaxed);
            {
                // A new sound starts where it belongs, not gliding there from the last one's side.
                const detail::PanGains sides = detail::pan_gains(s.pan.load(std::memory_order_relaxed));
                v.left = sides.left;
                v.right = sides.right;
            }
            // Stored before started_gen with release order, so a reader that sees the new
            // generation with acquire also sees this position.
            s.position.store(v.pos, std::memory_order_relaxed);
            s.started_gen.store(c.play_gen, std::memory_order_release);
            break;
        }
    }

    void drain() {
        Command c;
        uint64_t last = 0;
        while (ring.pop(c)) {
            apply(c);
            last = c.seq;
        }
        // One store after the whole batch is enough, as numbers rise in ring order; release lets
        // the main thread free clips knowing the voices have dropped them. Numbers start at 1, so
        // 0 means nothing was popped.
        if (last != 0) processed_seq.store(last, std::memory_order_release);
    }

    // The audio callback: commands first, then every voice, then the master bus.
    void render(float* out, int frames) {
        drain();
        std::fill(out, out + static_cast<size_t>(frames) * CHANNELS, 0.0f);
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            Voice& v = voices[i];
            Shared& s = shared[i];
            if (v.active && v.clip != nullptr) {
                const bool paused = s.paused.load(std::memory_order_relaxed);
                // Tested against the previous state, so the fade-out starts just once per pause,
                // and it has to come before v.paused is updated below.
                if (paused && !v.paused) detail::cut_voice(v, step_of(v, i), tail_frames);
                if (!paused && v.paused) v.gain = 0.0f; // resume with a short rise, not a click
                v.paused = paused;
            }
            // Comes before the audible test because a stopped voice may still have a fade-out to
            // finish.
            if (v.tail_len > 0) detail::render_tail(v, out, frames);
            if (!v.audible()) continue;
            const float target = s.gain.load(std::memory_order_relaxed);
            const detail::PanGains sides = detail::pan_gains(s.pan.load(std::memory_order_relaxed));
            // False marks the end of the sound; storing the generation lets is_playing() tell
            // which play ended.
            if (!detail::render_voice(v, out, frames, step_of(v, i), target, sides, smoothing))
                s.ended_gen.store(v.gen, std::memory_order_release);
            s.position.store(v.pos, std::memory_order_relaxed);
        }
        const float target =
            master_muted.load(std::memory_order_relaxed) ? 0.0f : master_level.load(std::memory_order_relaxed);
        float g = master_gain;
        for (int f = 0; f < frames; ++f) {
            g += (target - g) * smoothing;
            out[2 * f] *= g;
            out[2 * f + 1] *= g;
        }
        master_gain = std::fabs(target - g) < 1e-6f ? target : g;
        voicing.set(voicing_cut.load(std::memory_order_relaxed), voicing_harmonics.load(std::memory_order_relaxed));
        voicing.process(out, frames);
        // Last in the chain, so the ceiling holds for what voicing adds as well; the tap below
        // then records what the device gets.
        limiter.process(out, frames);
        if (tap.load(std::memory_order_relaxed))
            for (int f = 0; f < frames && tapped.push({out[2 * f], out[2 * f + 1]}); ++f) {}
    }

    // Main thread: writes what the audio thread tapped, in whole frames.
    void write_tapped() {
        for (;;) {
            size_t n = 0;
            while (n < tap_out.size() && tapped.pop(tap_out[n])) ++n;
            if (n == 0) return;
            recorder.write(&tap_out[0].left, n);
            if (n < tap_out.size()) return;
        }
    }

    // Without a device and without a listener: every voice moves on exactly as render() would move
    // it, but no sample is made (most of a headless frame's time was spent mixing for nobody).
    void skip(int frames) {
        drain();
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            Voice& v = voices[i];
            Shared& s = shared[i];
            v.tail_len = v.tail_at = 0;
            if (v.active && v.clip != nullptr) {
                const bool paused = s.paused.load(std::memory_order_relaxed);
                if (!paused && v.paused) v.gain = 0.0f;
                v.paused = paused;
            }
            if (!v.audible()) continue;
            const float target = s.gain.load(std::memory_order_relaxed);
            const detail::PanGains sides = detail::pan_gains(s.pan.load(std::memory_order_relaxed));
            if (!detail::skip_voice(v, frames, step_of(v, i), target, sides, smoothing))
                s.ended_gen.store(v.gen, std::memory_order_release);
            s.position.store(v.pos, std::memory_order_relaxed);
        }
    }

    static void SDLCALL callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<Impl*>(user);
        self->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * CHANNELS));
    }

    // --- main-thread helpers ---
    void flush_backlog() {
        // Stops at the first command the ring refuses, so the order is kept.
        size_t n = 0;
        while (n < backlog.size() && ring.push(backlog[n])) ++n;
        backlog.erase(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(n));
    }

    void collect_retired() {
        // Acquire pairs with the release in drain(). Clips are let go on this side, which keeps
        // the freeing of samples out of the audio callback.
        const uint64_t done = processed_seq.load(std::memory_order_acquire);
        std::erase_if(retired, [done](const auto& r) { return r.first <= done; });
    }

    uint64_t submit(Command c) {
        c.seq = ++next_seq;
        flush_backlog();
        // While older commands wait in the backlog a new one must queue behind them, or a STOP
        // could overtake its PLAY.
        if (!backlog.empty() || !ring.push(c)) backlog.push_back(c);
        if (device == 0) drain(); // nobody else consumes: apply at once on this thread
        collect_retired();
        return c.seq;
    }

    // Finds a handle's slot, or null when it was released: after slot 3 is reused with generation
    // 2, a handle holding generation 1 gets nothing.
    Mirror* mirror(uint32_t index, uint32_t generation) {
        if (index >= MAX_PLAYERS) return nullptr;
        Mirror& m = mirrors[index];
        return (m.in_use && m.generation == generation) ? &m : nullptr;
    }

    void set_clip(uint32_t index, Mirror& m, const AudioClip& clip) {
        m.playing = false;
        AudioClip old = std::move(m.clip);
        m.clip = clip;
        uint64_t seq = submit({Command::SET_CLIP, index, 0, m.clip.data(), 0.0, 0});
        // Held until this command's number is processed, since until then the voice may still read
        // the old samples.
        if (old.data() != nullptr) retired.emplace_back(seq, std::move(old));
        // Without a device submit() has already applied the command, but the old clip was not in
        // the list yet; this second pass frees it at once.
        collect_retired();
    }

    void close_device() {
        if (device != 0) {
            SDL_CloseAudioDevice(device); // waits for a running callback to return
            device = 0;
        }
        if (driver) {
            SDL_AudioQuit();
            driver = false;
        }
        // The callback is gone and device is 0, so this thread may consume the ring; leftover
        // commands are applied and their clips released.
        flush_backlog();
        drain();
        collect_retired();
    }
};

// ---------------------------------------------------------------- AudioMixer

AudioMixer::AudioMixer() : impl_(std::make_unique<Impl>()) { impl_->configure(DEFAULT_RATE); }

// The callback holds a plain pointer to Impl, so it has to end before impl_ is destroyed. Players
// reach into the mixer when they are released, so they must not outlive it.
AudioMixer::~AudioMixer() { close(); }

// Returns whether a device is playing; false still leaves a working mixer that update() moves
// along. Reopening closes the old device first, since configure() may not run beside a callback.
bool AudioMixer::open(bool headless, int headless_rate) {
    Impl& m = *impl_;
    m.close_device();
    int rate = headless_rate > 0 ? headless_rate : DEFAULT_RATE;
    if (!headless) {
        // The sound's driver alone, not SDL's audio subsystem, which also counts and starts SDL's
        // event loop without a lock: this may run on a thread of its own while the window's
        // subsystems start (the App starts the event loop before it).
        if (SDL_AudioInit(nullptr) != 0) {
            log_warning("audio not available: %s", SDL_GetError());
        } else {
            m.driver = true;
            SDL_AudioSpec want{}, have{};
            want.freq = DEFAULT_RATE;
            want.format = AUDIO_F32SYS;
            want.channels = CHANNELS;
            want.samples = 512;
            want.callback = &Impl::callback;
            want.userdata = &m;
            // We resample ourselves, so take the device's own rate rather than have SDL convert.
            m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (m.device == 0) {
                log_warning("no audio device (%s): playing in silence", SDL_GetError());
                SDL_AudioQuit();
                m.driver = false;
            } else {
                rate = have.freq;
            }
        }
    }
    m.configure(rate);
    // SDL opens devices paused, so no callback ran before configure() had set the rate.
    if (m.device != 0) SDL_PauseAudioDevice(m.device, 0);
    return m.device != 0;
}

void AudioMixer::close() {
    impl_->close_device();
    stop_recording();
}

bool AudioMixer::has_device() const { return impl_->device != 0; }

int AudioMixer::output_rate() const { return impl_->rate; }

AudioPlayer AudioMixer::create_player() {
    Impl& m = *impl_;
    for (uint32_t i = 0; i < MAX_PLAYERS; ++i) {
        Impl::Mirror& mi = m.mirrors[i];
        if (mi.in_use) continue;
        // The clip was cleared on release. play_gen is left to count on, or a new play could match
        // an ended_gen left by the slot's previous user.
        mi.in_use = true;
        mi.playing = false;
        mi.volume_db = 0.0;
        mi.pitch = 1.0;
        mi.pan = 0.0;
        mi.paused = false;
        m.shared[i].gain.store(1.0f);
        m.shared[i].pitch.store(1.0f);
        m.shared[i].pan.store(0.0f);
        m.shared[i].paused.store(false);
        return AudioPlayer(this, i, mi.generation);
    }
    log_warning("too many audio players (%d)", MAX_PLAYERS);
    return {};
}

void AudioMixer::set_bus_mute(std::string_view bus, bool muted) {
    if (bus != "Master") return;
    impl_->master_muted_main = muted;
    impl_->master_muted.store(muted);
}

void AudioMixer::set_master_volume_db(double db) {
    // A NaN target would get into the smoothed master_gain and never leave it.
    if (std::isnan(db)) return;
    impl_->master_db_main = db;
    impl_->master_level.store(static_cast<float>(db_to_linear(db)));
}

double AudioMixer::master_volume_db() const { return impl_->master_db_main; }

void AudioMixer::set_small_speaker_voicing(double cut, double harmonics) {
    if (std::isnan(cut) || std::isnan(harmonics)) return;
    impl_->voicing_cut.store(static_cast<float>(std::clamp(cut, 0.0, 1.0)));
    impl_->voicing_harmonics.store(static_cast<float>(std::max(0.0, harmonics)));
}

int AudioMixer::output_delay_frames() const { return impl_->limiter.latency(); }

bool AudioMixer::is_bus_muted(std::string_view bus) const { return bus == "Master" && impl_->master_muted_main; }

// Without a device this takes the callback's place and moves sound along by delta: 0.05 s at 48000
// Hz is 2400 frames, done as 1024, 1024 and 352. With a device it just passes on waiting commands,
// writes recorded frames and frees old clips.
void AudioMixer::update(double delta) {
    Impl& m = *impl_;
    m.flush_backlog();
    if (m.device == 0) {
        m.drain();
        if (delta > 0.0) m.pending_frames += delta * m.rate;
        // A long stall would otherwise be rendered all at once; a second of audio is plenty.
        m.pending_frames = std::min(m.pending_frames, static_cast<double>(m.rate));
        while (m.pending_frames >= 1.0) {
            int n = static_cast<int>(std::min<double>(m.pending_frames, SCRATCH_FRAMES));
            if (m.mix_without_device || m.recorder.is_open()) m.render(m.scratch.data(), n);
            else m.skip(n);
            m.pending_frames -= n;
            m.write_tapped();
        }
    }
    m.write_tapped();
    m.collect_retired();
}

bool AudioMixer::start_recording(const std::string& path) {
    Impl& m = *impl_;
    stop_recording();
    if (!m.recorder.open(path, m.rate, CHANNELS)) return false;
    m.tap.store(true);
    return true;
}

void AudioMixer::stop_recording() {
    Impl& m = *impl_;
    if (!m.recorder.is_open()) return;
    // Has to fall before the lock: a callback that starts later then sees it false, and the write
    // below gets the last frames.
    m.tap.store(false);
    if (m.device != 0) {
        SDL_LockAudioDevice(m.device); // the callback has finished pushing
        SDL_UnlockAudioDevice(m.device);
    }
    m.write_tapped();
    m.recorder.close();
}

bool AudioMixer::recording() const { return impl_->recorder.is_open(); }

void AudioMixer::set_mix_without_device(bool mix) { impl_->mix_without_device = mix; }

void AudioMixer::mix_into(float* out, int frames) {
    if (frames <= 0 || out == nullptr) return;
    // The callback owns the voices while a device is open, so the caller gets silence rather than
    // a second reader.
    if (impl_->device != 0) {
        std::fill(out, out + static_cast<size_t>(frames) * CHANNELS, 0.0f);
        return;
    }
    impl_->flush_backlog();
    impl_->render(out, frames);
    impl_->write_tapped();
    impl_->collect_retired();
}

// ---------------------------------------------------------------- AudioPlayer

AudioPlayer::AudioPlayer(AudioPlayer&& o) noexcept : mixer_(o.mixer_), index_(o.index_), generation_(o.generation_) {
    o.mixer_ = nullptr;
}

AudioPlayer& AudioPlayer::operator=(AudioPlayer&& o) noexcept {
    if (this != &o) {
        release();
        mixer_ = o.mixer_;
        index_ = o.index_;
        generation_ = o.generation_;
        o.mixer_ = nullptr;
    }
    return *this;
}

AudioPlayer::~AudioPlayer() { release(); }

void AudioPlayer::release() {
    if (mixer_ == nullptr) return;
    AudioMixer::Impl& m = *mixer_->impl_;
    if (auto* mi = m.mirror(index_, generation_)) {
        // Sent while the slot is still in use, so the sound is cut before another player can take
        // the slot.
        m.set_clip(index_, *mi, AudioClip());
        mi->in_use = false;
        ++mi->generation;
    }
    mixer_ = nullptr;
}

// Declares mi and leaves the calling method with the fallback when the handle is empty or stale.
// It expands to two statements, so it stands at the top level of a method, not under a bare if.
#define PLAYER_OR(fallback)                                                                                            \
    AudioMixer::Impl::Mirror* mi = mixer_ ? mixer_->impl_->mirror(index_, generation_) : nullptr;                      \
    if (mi == nullptr) return fallback

bool AudioPlayer::valid() const { return mixer_ != nullptr && mixer_->impl_->mirror(index_, generation_) != nullptr; }

void AudioPlayer::set_clip(const AudioClip& clip) {
    PLAYER_OR();
    mixer_->impl_->set_clip(index_, *mi, clip);
}

const AudioClip& AudioPlayer::clip() const {
    static const AudioClip none;
    PLAYER_OR(none);
    return mi->clip;
}

void AudioPlayer::play(double from_seconds) {
    PLAYER_OR();
    if (mi->clip.empty()) return;
    ++mi->play_gen;
    mi->playing = true;
    // Computed here as well, so the position can be reported before the audio thread gets to the
    // play. 1.5 s into a 44100 Hz clip asks for frame 66150; negative times count as 0.
    mi->start_frames = detail::start_position(*mi->clip.data(), std::max(0.0, from_seconds) * mi->clip.rate());
    mixer_->impl_->submit({AudioMixer::Impl::Command::PLAY, index_, mi->play_gen, nullptr, mi->start_frames, 0});
}

void AudioPlayer::stop() {
    PLAYER_OR();
    mi->playing = false;
    mixer_->impl_->submit({AudioMixer::Impl::Command::STOP, index_, 0, nullptr, 0.0, 0});
}

void AudioPlayer::set_stream_paused(bool paused) {
    PLAYER_OR();
    mi->paused = paused;
    mixer_->impl_->shared[index_].paused.store(paused);
}

bool AudioPlayer::stream_paused() const {
    PLAYER_OR(false);
    return mi->paused;
}

void AudioPlayer::set_volume_db(double db) {
    PLAYER_OR();
    if (std::isnan(db)) return;
    mi->volume_db = db;
    mixer_->impl_->shared[index_].gain.store(static_cast<float>(db_to_linear(db)));
}

double AudioPlayer::volume_db() const {
    PLAYER_OR(0.0);
    return mi->volume_db;
}

void AudioPlayer::set_pitch_scale(double pitch) {
    PLAYER_OR();
    if (std::isnan(pitch)) return;
    // The lower bound keeps the step above zero, so a sound cannot stand still forever.
    mi->pitch = std::clamp(pitch, 0.01, 16.0);
    mixer_->impl_->shared[index_].pitch.store(static_cast<float>(mi->pitch));
}

double AudioPlayer::pitch_scale() const {
    PLAYER_OR(1.0);
    return mi->pitch;
}

void AudioPlayer::set_pan(double pan) {
    PLAYER_OR();
    if (std::isnan(pan)) return;
    mi->pan = std::clamp(pan, -1.0, 1.0);
    mixer_->impl_->shared[index_].pan.store(static_cast<float>(mi->pan));
}

double AudioPlayer::pan() const {
    PLAYER_OR(0.0);
    return mi->pan;
}

bool AudioPlayer::is_playing() const {
    PLAYER_OR(false);
    // playing stays true when a sound runs out, because the mixing side is what notices; the end
    // shows when ended_gen equals the current play_gen. Pausing does not count as stopping.
    return mi->playing && mixer_->impl_->shared[index_].ended_gen.load(std::memory_order_acquire) != mi->play_gen;
}

double AudioPlayer::playback_position() const {
    // Also guards the division: a playing mirror has a non-empty clip, whose rate is above 0.
    if (!is_playing()) return 0.0;
    PLAYER_OR(0.0);
    const auto& s = mixer_->impl_->shared[index_];
    // Until the audio thread has started this play, position may still belong to the previous one.
    double frames = s.started_gen.load(std::memory_order_acquire) == mi->play_gen
                        ? s.position.load(std::memory_order_relaxed)
                        : mi->start_frames;
    return frames / mi->clip.rate();
}

#undef PLAYER_OR

} // namespace eng
