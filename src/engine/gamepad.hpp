// Gamepads through SDL's game controller layer: plugged in before or during play, their buttons
// and left stick turned into input events, and vibration passed on as rumble.
#pragma once

#include <functional>
#include <map>

#include "engine/input.hpp"

union SDL_Event;
struct _SDL_GameController;

namespace eng {

class Gamepads {
public:
    // The stick's travel (0-1) beyond which it counts as a push, and within which it is back at
    // rest and may push again. The gap between them keeps a stick held near the edge from
    // pushing over and over.
    static constexpr double PUSH = 0.6;
    static constexpr double DEAD_ZONE = 0.3;
    // Rumble strength (0-1) of both motors for a vibration.
    static constexpr double RUMBLE_STRENGTH = 0.6;

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's game controller layer; pads already plugged in arrive as events on the next
    // poll. False (and a log line) when SDL cannot.
    bool open();
    void close();
    bool is_open() const { return open_; }
    int connected() const { return int(pads_.size()); }

    // Takes one SDL event: hotplug, buttons and axes of the pads. Emits what the game should see;
    // false when the event was not a gamepad's.
    bool handle(const SDL_Event& event, const std::function<void(const InputEvent&)>& emit);

    // Rumbles every connected pad for `msec`; nothing when none is connected.
    void rumble(int msec);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int stick_x = 0, stick_y = 0; // -1, 0, +1: the direction the stick is pushed in
    };
    static void _stick(int& axis_state, double value, PadButton negative, PadButton positive, int id,
                       const std::function<void(const InputEvent&)>& emit);

    bool open_ = false;
    std::map<int, Pad> pads_; // by SDL's joystick instance id
};

} // namespace eng
