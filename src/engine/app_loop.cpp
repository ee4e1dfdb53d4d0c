// The desktop's frame loop: the program's own, paced to about 60 frames a second.
#include <chrono>
#include <thread>

#include "engine/app.hpp"
#include "engine/detail/stop_signals.hpp"

namespace eng {

int App::run() {
    const detail::StopSignals signals;
    if (verify_) return _play_verify();
    return _after_loop(replay_ ? _play_replay() : _finish_recording(_run_frames()));
}

int App::_run_frames() {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (;;) {
        auto now = clock::now();
        const double real = std::chrono::duration<double>(now - last).count();
        last = now;
        if (!_loop_frame(real)) break;
        if (!options_.fixed_fps) {
            // Real time, in a window without vsync from the driver and headless alike: about 60
            // frames a second (only --fixed-fps runs as fast as the machine allows).
            double spent = std::chrono::duration<double>(clock::now() - now).count();
            if (spent < 1.0 / 62.0) std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 62.0 - spent));
        }
    }
    return tree_->exit_code();
}

} // namespace eng
