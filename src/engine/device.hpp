// Device services the game asks of the platform: view size, clocks, build flags, the program's own
// arguments, vibration, and the counters of the developer log line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace eng {

class Device {
public:
    Vec2 view_size() const { return view_size_; }
    uint64_t ticks_msec() const;
    std::string model_name() const;
    // A release build, as the application describes itself (its developer features are off).
    bool is_release_build() const { return release_; }
    bool is_development() const { return !is_release_build(); }
    // True when pictures are really drawn (a window or an off-screen target), false headless.
    bool has_display() const { return has_display_; }
    // The game's own switches: what came after "--" on the command line.
    const std::vector<std::string>& args() const { return args_; }
    bool has_arg(const std::string& a) const;

    // Vibration: rumbles a connected gamepad for msec; counted either way (tests read it).
    void vibrate(int msec);
    int vibration_count() const { return vibrations_; }
    int last_vibration_msec() const { return last_vibration_; }

    // Counters for the developer log line.
    double fps() const { return fps_; }
    static size_t node_count();
    static size_t object_count(); // nodes, textures and animations alive
    static double static_memory_mb();

    // Set by the app.
    void _set(Vec2 view, bool display, std::vector<std::string> args, bool release) {
        view_size_ = view;
        has_display_ = display;
        args_ = std::move(args);
        release_ = release;
    }
    void _set_fps(double f) { fps_ = f; }
    void _set_vibrator(std::function<void(int)> vibrator) { vibrator_ = std::move(vibrator); }

private:
    Vec2 view_size_{1080, 1920};
    bool has_display_ = false;
    bool release_ = false;
    std::vector<std::string> args_;
    int vibrations_ = 0, last_vibration_ = 0;
    std::function<void(int)> vibrator_;
    // The machine's own motor, where it has one (a phone's, through the browser).
    static void _vibrate_handset(int msec);
    double fps_ = 0;
};

} // namespace eng
