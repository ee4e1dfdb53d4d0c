// SIGINT and SIGTERM end the frame loop as closing the window does (SDL's own handlers, which a
// window has, do the same), so that a headless run finishes its recording, saves and removes its
// replay's scratch directory. The first one only asks; a second one ends the process at once.
// Caught only while a StopSignals lives (the desktop's run()): a test that steps frames itself
// keeps the default behaviour.
#pragma once

#include <csignal>

namespace eng::detail {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction old_int_ {
    }, old_term_{};
};

// The signal caught since the last StopSignals began, or 0.
int stop_signal_caught();

} // namespace eng::detail
