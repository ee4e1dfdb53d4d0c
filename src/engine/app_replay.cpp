// The app's side of replays: a recording takes down what the run starts from and what comes in
// each frame; a replay feeds the same back in, in place of the window's input and the clock, and
// checks the game's state where the recording did.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "engine/app.hpp"
#include "engine/atomic_file.hpp"
#include "engine/http_client.hpp"
#include "engine/log.hpp"
#include "engine/scene_tree.hpp"

namespace eng {

namespace {
// splitmix64's finaliser: folds one number into the hash.
uint64_t mix(uint64_t h, uint64_t v) {
    uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

bool App::_begin_replay() {
    if (options_.replay.empty()) return true;
    replay_ = std::make_unique<ReplayReader>();
    if (!replay_->load(options_.replay)) {
        error_ = "replay " + options_.replay + ": " + replay_->error();
        return false;
    }
    const ReplayStart& start = replay_->start();
    options_.seed = start.seed;
    if (start.fixed_fps > 0) options_.fixed_fps = start.fixed_fps;
    options_.game_args = start.game_args;
    facts_recorded_ = replay_->keeps_facts();
    // The recorded settings go into a directory of the replay's own: it starts where the recorded
    // run started, and whatever it saves never touches the player's files.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + info_.data_dir_name + "-replay-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = "replay: no scratch directory for its settings in " + pattern;
        return false;
    }
    replay_dir_ = pattern;
    options_.user_data = replay_dir_;
    for (const auto& [name, contents] : start.files) { // plain names: the reader checked them
        if (!write_file_atomic(replay_dir_ + "/" + name, contents)) {
            error_ = "replay: its settings could not be put in " + replay_dir_;
            return false;
        }
    }
    return true;
}

void App::_begin_recording() {
    if (options_.record.empty()) return;
    recorder_ = std::make_unique<ReplayWriter>();
    if (!recorder_->open(options_.record)) {
        error_ = "cannot record: " + recorder_->error();
        recorder_.reset();
        return;
    }
    start_.seed = seed_;
    start_.fixed_fps = options_.fixed_fps ? *options_.fixed_fps : 0;
    start_.game_args = options_.game_args;
    start_.version = info_.version;
    start_.windowed = window_ != nullptr;
    http_->set_reply_tap([this](HttpClient::Id id, const HttpReply& reply) { _recording().reply(id, reply); });
}

void App::keep_in_recordings(const std::string& file_name, std::string contents) {
    if (!recorder_ || start_written_ || contents.empty()) return;
    start_.files.emplace_back(file_name, std::move(contents));
}

ReplayWriter& App::_recording() {
    // The start goes first, once the game has named the files it reads: before the first frame
    // or the first event, whichever comes first.
    if (!start_written_) {
        recorder_->start(start_);
        start_written_ = true;
    }
    return *recorder_;
}

double App::_record_frame(double delta) {
    if (!recorder_ && !run_recorder_) return delta;
    const bool fixed = options_.fixed_fps && delta == 1.0 / *options_.fixed_fps;
    // Kept in whole microseconds, and used so: the replay gets the very same frame time. No
    // longer than live play allows (a test's step may ask for more): a replay takes no more.
    if (!fixed) delta = frame_time_of_micros(frame_micros(std::clamp(delta, 0.0, MAX_FRAME_TIME)));
    if (recorder_) _recording().frame(delta, fixed);
    _record_run_frame(delta, fixed);
    return delta;
}

void App::_after_frame(double delta) {
    _after_run_frame(delta);
    game_time_ += delta;
    if (!recorder_ || game_time_ < next_check_) return;
    while (next_check_ <= game_time_) next_check_ += 1.0;
    _recording().check(_state_hash());
}

uint64_t App::_state_hash() const {
    uint64_t h = mix(0x5a454c4d4f52ULL, random_.state());
    if (state_hash_) h = mix(h, state_hash_());
    return h;
}

bool App::recorded_fact(unsigned fact, bool live) {
    if (facts_recorded_) return facts_.answer(fact);
    if (recorder_) _recording().fact(fact, live);
    if (run_recorder_) run_recorder_->fact(fact, live);
    return live;
}

void App::_dispatch(const InputEvent& e) {
    if (replay_ || verify_) return; // a replay's input comes from its recording alone
    if (!recorder_ && !run_recorder_) {
        tree_->dispatch_input(e);
        return;
    }
    const InputEvent q = quantized(e);
    if (recorder_) _recording().input(q);
    _record_run_input(q); // the tap that starts a run comes before its recording
    tree_->dispatch_input(q);
}

void App::_focus(bool focused) {
    if (replay_ || verify_) return;
    if (recorder_) _recording().focus(focused);
    if (run_recorder_) run_recorder_->focus(focused);
    focus_changed.emit(focused);
}

int App::_finish_recording(int code) {
    if (!recorder_) return code;
    _recording().finish(_state_hash());
    const bool failed = !recorder_->error().empty();
    if (failed) log_warning("registrazione non scritta: %s", recorder_->error().c_str());
    recorder_.reset();
    return failed && code == 0 ? 1 : code;
}

int App::_play_replay() {
    using clock = std::chrono::steady_clock;
    const std::string& name = options_.replay;
    uint64_t agreed_at = 0; // the last frame where the states were seen to agree
    ReplayReader::Record r;
    for (;;) {
        if (!replay_->next(r)) {
            if (!replay_->error().empty()) {
                std::fprintf(stderr, "replay %s: %s\n", name.c_str(), replay_->error().c_str());
                return 1;
            }
            std::fprintf(stderr,
                         "replay %s: the recording stops at frame %llu without its end (the recorded game "
                         "was cut short); the states agree up to frame %llu%s\n",
                         name.c_str(), static_cast<unsigned long long>(frames_),
                         static_cast<unsigned long long>(agreed_at),
                         options_.accept_cut_short ? "" : " (--accept-cut-short takes that as agreeing)");
            return options_.accept_cut_short ? 0 : 4;
        }
        switch (r.kind) {
        case ReplayReader::Record::Kind::INPUT: tree_->dispatch_input(r.event); break;
        case ReplayReader::Record::Kind::FOCUS: focus_changed.emit(r.focused); break;
        case ReplayReader::Record::Kind::REPLY: http_->feed(r.request, std::move(r.reply)); break;
        case ReplayReader::Record::Kind::FACT: facts_.put(r); break;
        case ReplayReader::Record::Kind::FRAMES:
            for (uint64_t i = 0; i < r.count; ++i) {
                if (const int signal = stop_signal()) {
                    std::fprintf(stderr, "replay %s: stopped at frame %llu by signal %d\n", name.c_str(),
                                 static_cast<unsigned long long>(frames_), signal);
                    return 128 + signal; // as the shell reports a signal: it did not play to the end
                }
                if (quit_) {
                    std::fprintf(stderr, "replay %s: stopped at frame %llu, the window closed\n", name.c_str(),
                                 static_cast<unsigned long long>(frames_));
                    return 0;
                }
                if (options_.quit_after && int64_t(frames_) >= *options_.quit_after) {
                    std::fprintf(stderr,
                                 "replay %s: stopped at frame %llu (--quit-after); the states agree up to "
                                 "frame %llu\n",
                                 name.c_str(), static_cast<unsigned long long>(frames_),
                                 static_cast<unsigned long long>(agreed_at));
                    return 0;
                }
                if (tree_->quit_requested()) {
                    std::fprintf(stderr,
                                 "replay %s: the runs part: the game quit at frame %llu, the recording goes on\n",
                                 name.c_str(), static_cast<unsigned long long>(frames_));
                    return 3;
                }
                const auto began = clock::now();
                step_frame(r.delta);
                if (window_) {
                    // Watched in a window, the run keeps its own pace.
                    const double spent = std::chrono::duration<double>(clock::now() - began).count();
                    if (spent < r.delta) std::this_thread::sleep_for(std::chrono::duration<double>(r.delta - spent));
                }
            }
            break;
        case ReplayReader::Record::Kind::CHECK:
        case ReplayReader::Record::Kind::END: {
            const bool end = r.kind == ReplayReader::Record::Kind::END;
            const uint64_t hash = _state_hash();
            if (hash != r.hash || (end && r.count != frames_)) {
                std::fprintf(stderr,
                             "replay %s: the runs part at frame %llu (%.1f s of game time): the state differs "
                             "from the recording's (agreed at frame %llu)\n",
                             name.c_str(), static_cast<unsigned long long>(frames_), game_time_,
                             static_cast<unsigned long long>(agreed_at));
                return 3;
            }
            agreed_at = frames_;
            if (end) {
                std::fprintf(stderr, "replay %s: %llu frames, the same state as the recording to the end\n",
                             name.c_str(), static_cast<unsigned long long>(frames_));
                return 0;
            }
            break;
        }
        }
    }
}

} // namespace eng
