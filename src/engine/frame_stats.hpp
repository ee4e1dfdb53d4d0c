// Frame-time telemetry: every frame's times go in, and once a second of real time out comes one
// line of the median, 99th percentile and worst frame with where the time went, for the developer
// overlay, the --frame-stats file and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// One frame, in milliseconds: the wall time since the previous present, and the main thread's CPU
// time in the tree's step, in the scene walk and in the renderer's submission; busy is the wall
// time of the frame's own work (without the pause that holds the loop to its rate).
struct FrameTimes {
    double wall = 0, step = 0, walk = 0, submit = 0, busy = -1; // busy < 0: the same as wall
    // The frame also drew or uploaded pictures for later frames (a bake, a halved copy): work the
    // render scale cannot make cheaper.
    bool preparing = false;
};

// A second's summary.
struct FrameSecond {
    int t = 0; // whole seconds since the first frame
    int frames = 0;
    double p50 = 0, p99 = 0, max = 0;      // of the wall times
    double step = 0, walk = 0, submit = 0; // means
    double scale = 1;                      // the render scale in use
    double busy_p99 = 0;                   // 99th percentile of the frames' own work
    double scene_p99 = 0;                  // the same of the frames that prepared nothing, if any did not
    double mem_mb = 0;
    int over = 0; // frames whose own work ran past the 60 fps budget
    // "t=12 fps=60 p50=7.9 p99=12.1 max=14.0 step=0.3 walk=0.4 submit=1.2 scale=1.00 mem=210 over=0"
    std::string line() const;
};

class FrameStats {
public:
    static constexpr double BUDGET_MS = 1000.0 / 60.0;
    // Adds a frame that ended at now_ms of real time; true when it closed a second (then last()
    // holds that second's summary).
    // memory_mb is asked only when a second closes: it reads a file.
    bool add(const FrameTimes& frame, double now_ms, double scale, double (*memory_mb)());
    const FrameSecond& last() const { return last_; }
    bool has_second() const { return seconds_ > 0; }

    // The q-quantile (0..1) of values by the nearest-rank rule; 0 for none. Reorders values.
    static double quantile(std::vector<double>& values, double q);

private:
    std::vector<double> walls_, busy_, scene_busy_;
    double step_ = 0, walk_ = 0, submit_ = 0;
    double start_ms_ = -1, second_start_ms_ = 0;
    int seconds_ = 0;
    FrameSecond last_;
};

// Where a frame's drawing is carried out by another process that the frame does not wait for (the
// browser's GPU process), its cost shows only as the next frame coming late. The least work a
// frame took by the interval from its start to the next frame's: the interval when the next
// frame missed the beat by more than LATE_SLACK of the budget, else 0 (the frame was on time and
// its own busy time stands; a display's frames come a little early or late by themselves).
// Intervals of LONGEST_INTERVAL_MS and more are a pause (a hidden tab), not work.
constexpr double LATE_SLACK = 0.25;
constexpr double LONGEST_INTERVAL_MS = 250;
double late_frame_work_ms(double interval_ms);

// The calling thread's CPU time in milliseconds, for timing one thread's share of a frame.
double thread_cpu_ms();

// Milliseconds since the process started (to the system's tick, 10 ms here); negative where it
// cannot be read.
double ms_since_launch();
// The process's resident memory in MB (0 where it cannot be read).
double resident_memory_mb();

// Gives the heap's free pages back to the system. After a burst of large short-lived buffers
// (pictures decoded at full size and scaled down, bakes read back) the allocator keeps them,
// in whichever thread's arena they were made, for the rest of the run.
void return_free_memory();
// From now on, blocks of a quarter MB and more (pictures, the driver's textures) are mapped on
// their own and go back to the system when freed, instead of leaving holes in the heap.
void return_large_blocks_when_freed();

} // namespace eng
