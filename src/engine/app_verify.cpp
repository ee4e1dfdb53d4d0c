// Ranked runs: the recording of one run alone, and --verify, which plays one back in a fresh game
// as fast as the machine allows and says what the run scored. A board trusts a score only when a
// verifier, given the run's recording, arrives at it: the recording is outside input, so whatever
// a real run cannot contain is refused before a frame is played.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "engine/app.hpp"
#include "engine/atomic_file.hpp"
#include "engine/log.hpp"
#include "engine/scene_tree.hpp"

namespace eng {

namespace {
// A frame of a real run takes between these (the frame loop clamps a slower one to the longest).
constexpr int64_t SHORTEST_FRAME_MICROS = int64_t(MIN_FRAME_TIME * 1e6 + 0.5); // 1/250 s
constexpr int64_t LONGEST_FRAME_MICROS = 100000;
// A day of game time; a board's ticket is good for no longer.
constexpr double LONGEST_RUN_SECONDS = 24 * 3600;
// The game comes to where a run can start within this many frames of its start-up.
constexpr int STARTUP_FRAMES = 3600;
} // namespace

bool App::begin_run_recording(const std::string& path, ReplayStart start) {
    run_recorder_ = std::make_unique<ReplayWriter>();
    if (!run_recorder_->open(path)) {
        log_warning("corsa non registrata: %s", run_recorder_->error().c_str());
        run_recorder_.reset();
        return false;
    }
    start.version = info_.version;
    start.windowed = window_ != nullptr;
    if (options_.fixed_fps) start.fixed_fps = *options_.fixed_fps;
    run_recorder_->start(start);
    run_ending_ = false;
    run_time_ = 0;
    next_run_check_ = 1;
    // Begun by a frame's step (a restart that waited for its road): that frame is the run's first.
    if (stepping_) run_recorder_->frame(step_delta_, options_.fixed_fps && step_delta_ == 1.0 / *options_.fixed_fps);
    return true;
}

void App::end_run_recording() {
    if (run_recorder_) run_ending_ = true;
}

void App::_record_run_frame(double delta, bool fixed) {
    if (run_recorder_) run_recorder_->frame(delta, fixed);
}

void App::_record_run_input(const InputEvent& e) {
    if (run_recorder_) run_recorder_->input(e);
}

void App::_after_run_frame(double delta) {
    if (!run_recorder_) return;
    run_time_ += delta;
    if (run_ending_) {
        run_recorder_->finish(_state_hash());
        if (!run_recorder_->error().empty()) log_warning("corsa non registrata: %s", run_recorder_->error().c_str());
        run_recorder_.reset();
        return;
    }
    if (run_time_ < next_run_check_) return;
    while (next_run_check_ <= run_time_) next_run_check_ += 1.0;
    run_recorder_->check(_state_hash());
}

bool App::_begin_verify() {
    if (options_.verify.empty()) return true;
    verify_ = std::make_unique<ReplayReader>();
    if (!verify_->load(options_.verify)) {
        error_ = "verify " + options_.verify + ": " + verify_->error();
        // The verdict's line, as for every other outcome; the reason is also the error's.
        std::printf("damaged: %s\n", verify_->error().c_str());
        std::fflush(stdout);
        return false;
    }
    // As a replay does: the run's settings in a directory of its own, emptied at the end.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + info_.data_dir_name + "-verify-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = "verify: no scratch directory for its settings in " + pattern;
        return false;
    }
    replay_dir_ = pattern;
    options_.user_data = replay_dir_;
    for (const auto& [name, contents] : verify_->start().files) {
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            error_ = "verify " + options_.verify + ": it is damaged: a settings file has no usable name";
            return false;
        }
        if (!write_file_atomic(replay_dir_ + "/" + name, contents)) {
            error_ = "verify: its settings could not be put in " + replay_dir_;
            return false;
        }
    }
    options_.headless = true;
    options_.seed = verify_->start().seed;
    // Standard output carries the verdict alone, for the board that reads it.
    set_log_quiet(true);
    // The game's own switches stay the recording's business (they are refused below); the
    // verifier's game goes straight to its menu.
    options_.game_args = info_.verify_args;
    return true;
}

int App::_play_verify() {
    const ReplayStart& start = verify_->start();
    auto refuse = [](const std::string& why) {
        std::printf("refused: %s\n", why.c_str());
        std::fflush(stdout);
        return 3;
    };
    auto damaged = [](const std::string& why) {
        std::printf("damaged: %s\n", why.c_str());
        std::fflush(stdout);
        return 1;
    };
    if (!run_hooks_.ready || !run_hooks_.start || !run_hooks_.over || !run_hooks_.score)
        return damaged("this program plays no ranked runs");
    for (const std::string& a : start.game_args)
        if (!info_.ranked_switches.count(a)) return refuse("played with the developer switch '" + a + "'");
    if (start.version != info_.version) return refuse("recorded by version " + start.version + ", not this one");
    if (start.fixed_fps != 0 &&
        (start.fixed_fps * SHORTEST_FRAME_MICROS > 1000000 || start.fixed_fps * LONGEST_FRAME_MICROS < 1000000))
        return refuse("its frames are not those of a real run");
    if (!verify_->complete()) return refuse("the recording stops before the run's end");
    // Whatever the start-up waits for (its pictures, the first road) is waited for here too.
    for (int i = 0; i < STARTUP_FRAMES && !run_hooks_.ready(); ++i) step_frame(1.0 / 60);
    if (!run_hooks_.ready()) return damaged("the game did not come to a run");
    run_hooks_.start(start.seed);
    // From the run's first frame on, the platform's answers are the recorded run's.
    facts_recorded_ = verify_->keeps_facts();
    uint64_t frames = 0;
    double game_time = 0;
    ReplayReader::Record r;
    while (verify_->next(r)) {
        switch (r.kind) {
        case ReplayReader::Record::Kind::INPUT:
            if (run_hooks_.over()) return refuse("it goes on after the run's end");
            tree_->dispatch_input(r.event);
            break;
        case ReplayReader::Record::Kind::FOCUS: focus_changed.emit(r.focused); break;
        case ReplayReader::Record::Kind::REPLY:
            // A ranked run's recording keeps none: the ride takes nothing from the board.
            return refuse("it holds a board's reply");
        case ReplayReader::Record::Kind::FACT: facts_.put(r); break;
        case ReplayReader::Record::Kind::FRAMES: {
            const int64_t micros = frame_micros(r.delta);
            if (micros < SHORTEST_FRAME_MICROS || micros > LONGEST_FRAME_MICROS)
                return refuse("a frame of " + std::to_string(micros) + " µs, which no real run has");
            if (double(r.count) * r.delta > LONGEST_RUN_SECONDS - game_time) return refuse("longer than a day");
            for (uint64_t i = 0; i < r.count; ++i) {
                if (run_hooks_.over()) return refuse("it goes on after the run's end");
                step_frame(r.delta);
                game_time += r.delta;
                ++frames;
            }
            break;
        }
        case ReplayReader::Record::Kind::CHECK:
            if (_state_hash() != r.hash)
                return refuse("the run parts from its recording at frame " + std::to_string(frames));
            break;
        case ReplayReader::Record::Kind::END: {
            const uint64_t hash = _state_hash();
            if (hash != r.hash || r.count != frames)
                return refuse("the run parts from its recording at its end (frame " + std::to_string(frames) + ")");
            if (!run_hooks_.over()) return refuse("the recording stops before the run's end");
            std::printf("verified score=%" PRId64 " distance=%.2f frames=%" PRIu64 " time=%.3f hash=%016" PRIx64 "\n",
                        run_hooks_.score(), run_hooks_.distance ? run_hooks_.distance() : 0.0, frames, game_time, hash);
            std::fflush(stdout);
            return 0;
        }
        }
    }
    if (!verify_->error().empty()) return damaged(verify_->error());
    return refuse("the recording stops before the run's end");
}

} // namespace eng
