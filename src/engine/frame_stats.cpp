#include "engine/frame_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace eng {

std::string FrameSecond::line() const {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "t=%d fps=%d p50=%.1f p99=%.1f max=%.1f step=%.1f walk=%.1f submit=%.1f scale=%.2f mem=%.0f over=%d",
                  t, frames, p50, p99, max, step, walk, submit, scale, mem_mb, over);
    return buf;
}

double FrameStats::quantile(std::vector<double>& values, double q) {
    if (values.empty()) return 0;
    const size_t n = values.size();
    size_t rank = size_t(std::ceil(std::clamp(q, 0.0, 1.0) * double(n)));
    rank = std::clamp<size_t>(rank, 1, n) - 1;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(rank), values.end());
    return values[rank];
}

bool FrameStats::add(const FrameTimes& f, double now_ms, double scale, double (*memory_mb)()) {
    if (start_ms_ < 0) start_ms_ = second_start_ms_ = now_ms - f.wall;
    walls_.push_back(f.wall);
    busy_.push_back(f.busy < 0 ? f.wall : f.busy);
    if (!f.preparing) scene_busy_.push_back(busy_.back());
    step_ += f.step;
    walk_ += f.walk;
    submit_ += f.submit;
    if (now_ms - second_start_ms_ < 1000.0) return false;
    FrameSecond s;
    s.frames = int(walls_.size());
    s.t = int(std::lround((now_ms - start_ms_) / 1000.0));
    s.max = *std::max_element(walls_.begin(), walls_.end());
    // A frame is over when its own work was: the loop's pause to hold its pace (and that pause's
    // overshoot) is not the game running late.
    s.over = int(std::count_if(busy_.begin(), busy_.end(), [](double w) { return w > BUDGET_MS; }));
    s.p99 = quantile(walls_, 0.99);
    s.p50 = quantile(walls_, 0.5);
    s.busy_p99 = quantile(busy_, 0.99);
    s.scene_p99 = scene_busy_.empty() ? s.busy_p99 : quantile(scene_busy_, 0.99);
    s.step = step_ / s.frames;
    s.walk = walk_ / s.frames;
    s.submit = submit_ / s.frames;
    s.scale = scale;
    s.mem_mb = memory_mb ? memory_mb() : 0;
    last_ = s;
    ++seconds_;
    walls_.clear();
    busy_.clear();
    scene_busy_.clear();
    step_ = walk_ = submit_ = 0;
    second_start_ms_ = now_ms;
    return true;
}

double late_frame_work_ms(double interval_ms) {
    if (!(interval_ms > FrameStats::BUDGET_MS * (1 + LATE_SLACK)) || interval_ms >= LONGEST_INTERVAL_MS) return 0;
    return interval_ms;
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double ms_since_launch() {
    // The start time is the 22nd field of /proc/self/stat, in ticks since boot; the command name
    // before it (in parentheses) may hold spaces, so the fields are counted from its end.
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    int field = 2;
    for (; *p && field < 22; ++p)
        if (*p == ' ') ++field;
    if (field != 22 || std::sscanf(p, "%llu", &start) != 1) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(start) / ticks) * 1000.0;
}

double resident_memory_mb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    if (got != 2) return 0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void return_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void return_large_blocks_when_freed() {
#if defined(__GLIBC__)
    // Fixed: glibc otherwise raises the threshold to the largest block freed, up to 32 MB.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Fixing it also fixes the heap's trim threshold at 128 KB: the driver's per-frame buffers
    // then shrank and regrew the heap every frame (a system call and fresh zeroed pages each
    // time, about a millisecond of a busy frame). The heap is given back once a second instead.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace eng
