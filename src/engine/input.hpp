// Input events in view coordinates (the 1080 x 1920 logical view).
#pragma once

#include "engine/math.hpp"

namespace eng {

enum class Key { NONE, LEFT, RIGHT, UP, DOWN, SPACE, ENTER, ESCAPE, BACKSPACE, F3, P, M, OTHER };

// Gamepad buttons by their place on the pad (A is the bottom face button whatever it is labelled).
// The left stick reads as four more buttons, each pressed once per push past the dead zone.
enum class PadButton {
    NONE,
    A,
    B,
    X,
    Y,
    BACK,
    START,
    LEFT_SHOULDER,
    RIGHT_SHOULDER,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    STICK_UP,
    STICK_DOWN,
    STICK_LEFT,
    STICK_RIGHT,
    OTHER
};

struct InputEvent {
    enum class Type { PRESS, RELEASE, MOTION, KEY_DOWN, KEY_UP, TEXT, WHEEL, PAD_DOWN, PAD_UP };
    Type type = Type::PRESS;
    Vec2 position;                   // press, release, motion
    bool touch = false;              // from a finger rather than a mouse
    int button = 0;                  // mouse button, or finger index
    Key key = Key::NONE;             // key events
    bool repeat = false;             // a held key's repeat
    char32_t character = 0;          // TEXT
    double wheel = 0;                // WHEEL: notches, positive away from the user (scrolls up)
    PadButton pad = PadButton::NONE; // PAD_DOWN, PAD_UP
    int pad_id = -1;                 // which gamepad
};

// Maps window pixels into the view when the view is letterboxed into the window.
struct Letterbox {
    double scale = 1.0;
    Vec2 offset;
    static Letterbox fit(Vec2 window, Vec2 view) {
        Letterbox lb;
        if (window.x <= 0 || window.y <= 0) return lb;
        lb.scale = std::min(window.x / view.x, window.y / view.y);
        lb.offset = (window - view * lb.scale) * 0.5;
        return lb;
    }
    Vec2 window_to_view(Vec2 p) const { return (p - offset) / scale; }
    Vec2 view_to_window(Vec2 p) const { return p * scale + offset; }
};

} // namespace eng
