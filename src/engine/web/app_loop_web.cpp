// The browser's frame loop: the page calls a frame on every animation frame (requestAnimationFrame),
// so frames follow the display and stop while the tab is hidden; the time it was hidden is given
// back once it shows again (LostTime). run() never returns to its
// caller: the loop lives on after main() (whose objects stay as they are), and its end tells the
// page the exit code.
#include <chrono>
#include <emscripten.h>

#include "engine/app.hpp"
#include "engine/frame_stats.hpp"
#include "engine/lost_time.hpp"
#include "engine/replay.hpp"

namespace eng {

namespace {
using clock = std::chrono::steady_clock;
clock::time_point last_frame;
LostTime lost;
// What of an animation frame time given-back frames may take: the page stays responsive.
constexpr auto CATCH_UP_BUDGET = std::chrono::milliseconds(8);
} // namespace

int App::run() {
    if (replay_) {
        // A replay checks as fast as it can, as on the desktop: the page waits for its verdict.
        const int code = _after_loop(_play_replay());
        MAIN_THREAD_ASYNC_EM_ASM(
            {
                if (Module.onProgramExit) Module.onProgramExit($0);
            },
            code);
        return code;
    }
    last_frame = clock::now();
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* app = static_cast<App*>(self);
            const auto now = clock::now();
            const double real = std::chrono::duration<double>(now - last_frame).count();
            // An animation frame sooner than a game's frame may be (a display above 250 Hz) is
            // no frame of its own: its time goes to the next one.
            if (!app->options_.fixed_fps && frame_micros(real) < frame_micros(MIN_FRAME_TIME)) return;
            last_frame = now;
            bool going = true;
            if (!app->options_.fixed_fps && lost.owing()) {
                // Paying back a hidden tab's time: paused frames, not drawn, with input held for
                // the frames after them (a tap would resume the run in the middle of them).
                const int least = lost.add(real);
                app->catching_up_ = true;
                for (int n = 0; going && lost.owing() && (n < least || clock::now() - now < CATCH_UP_BUDGET); ++n)
                    going = app->_loop_frame(lost.next());
                app->catching_up_ = false;
            } else {
                // The page's thread hands the drawing to the GPU process and does not wait for it:
                // a frame that outran the display shows as this animation frame coming late. It
                // counts as the frame's work (for the render scale, the over-budget count), charged
                // to this frame's record, one frame late: the seconds' figures do not mind.
                app->seen_work_ms_ = late_frame_work_ms(real * 1000.0);
                // Headless with --fixed-fps, frames run as fast as the machine allows, as on the
                // desktop: as many as fit in most of an animation frame, and the page stays alive.
                const bool flat_out = app->options_.headless && app->options_.fixed_fps;
                going = app->_loop_frame(app->options_.fixed_fps ? real : lost.frame(real + lost.rest()));
                while (going && flat_out && clock::now() - now < std::chrono::milliseconds(12))
                    going = app->_loop_frame(0);
            }
            if (going) return;
            emscripten_cancel_main_loop();
            const int code = app->_after_loop(app->_finish_recording(app->tree_->exit_code()));
            MAIN_THREAD_ASYNC_EM_ASM(
                {
                    if (Module.onProgramExit) Module.onProgramExit($0);
                },
                code);
        },
        this, 0, true);
    return 0; // not reached: the loop above unwinds main's caller
}

} // namespace eng
