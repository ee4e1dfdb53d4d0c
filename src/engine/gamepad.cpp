/*
 * Turns SDL game controller events into the engine's InputEvents, keeping one record for each
 * opened pad under its joystick instance id. handle() opens and stores a pad when it is announced,
 * maps the buttons of stored pads directly, and sends left-stick motion through _stick, which
 * remembers the pushed direction in the pad's record so that one push gives one PAD_DOWN and one
 * PAD_UP. Button, axis and removal events for an id not in the map are consumed without emitting.
 * open() starts the SDL subsystem, and close() closes the controllers before stopping it.
 */
#include "engine/gamepad.hpp"

#include <SDL.h>
#include <algorithm>
#include <cmath>

#include "engine/log.hpp"

namespace eng {

namespace {

// Buttons without a case of their own still reach the game, but all as OTHER, so two of them
// cannot be told apart.
PadButton map_button(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::BACK;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::START;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RIGHT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPAD_RIGHT;
    default: return PadButton::OTHER;
    }
}

InputEvent pad_event(InputEvent::Type type, PadButton button, int id) {
    InputEvent e;
    e.type = type;
    e.pad = button;
    e.pad_id = id;
    return e;
}

} // namespace

Gamepads::~Gamepads() { close(); }

bool Gamepads::open() {
    // SDL counts subsystem starts, so a second one would need a second quit; close() makes just
    // one.
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_warning("gamepad non disponibili: %s", SDL_GetError());
        return false;
    }
    open_ = true;
    return true;
}

void Gamepads::close() {
    if (!open_) return;
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    open_ = false;
}

void Gamepads::_stick(int& state, double v, PadButton negative, PadButton positive, int id,
                      const std::function<void(const InputEvent&)>& emit) {
    // Between DEAD_ZONE and PUSH side is 0, yet a push under way goes on: with state 1, a reading
    // of 0.45 changes nothing.
    const int side = v <= -PUSH ? -1 : v >= PUSH ? 1 : 0;
    // Back at rest, or flung straight to the other side between two readings: the push ends.
    if (state != 0 && (std::fabs(v) < DEAD_ZONE || side == -state)) {
        emit(pad_event(InputEvent::Type::PAD_UP, state < 0 ? negative : positive, id));
        state = 0;
    }
    // Not an else: going from -0.9 to 0.8 in one reading releases the negative button above, then
    // presses the positive one here.
    if (state == 0 && side != 0) {
        state = side;
        emit(pad_event(InputEvent::Type::PAD_DOWN, side < 0 ? negative : positive, id));
    }
}

bool Gamepads::handle(const SDL_Event& e, const std::function<void(const InputEvent&)>& emit) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // Added events carry the device index; every later event the instance id.
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) {
            log_warning("gamepad non aperto: %s", SDL_GetError());
            return true;
        }
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // Opening a pad that is already open only raises SDL's reference count, so the close below
        // drops the extra reference and the stored controller stays usable.
        if (pads_.count(id)) {
            SDL_GameControllerClose(c); // already open: SDL also announces pads found at start
            return true;
        }
        pads_[id].controller = c;
        const char* name = SDL_GameControllerName(c);
        // SDL may return null for the name, which must not reach %s.
        log_line("gamepad collegato: %s", name ? name : "?");
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return true;
        // Whatever it held is let go, so nothing stays pressed.
        Pad& pad = it->second;
        if (pad.stick_x)
            emit(pad_event(InputEvent::Type::PAD_UP, pad.stick_x < 0 ? PadButton::STICK_LEFT : PadButton::STICK_RIGHT,
                           it->first));
        if (pad.stick_y)
            emit(pad_event(InputEvent::Type::PAD_UP, pad.stick_y < 0 ? PadButton::STICK_UP : PadButton::STICK_DOWN,
                           it->first));
        SDL_GameControllerClose(pad.controller);
        // Erased last, because pad and it->first, read above, live in this map entry.
        pads_.erase(it);
        log_line("gamepad scollegato");
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        if (!pads_.count(e.cbutton.which)) return true;
        const auto type = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Type::PAD_DOWN : InputEvent::Type::PAD_UP;
        emit(pad_event(type, map_button(e.cbutton.button), e.cbutton.which));
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        auto it = pads_.find(e.caxis.which);
        if (it == pads_.end()) return true;
        // SDL's axis runs from -32768 to 32767, so the lowest reading divides to slightly below -1
        // and is clamped.
        const double v = std::clamp(e.caxis.value / 32767.0, -1.0, 1.0);
        Pad& pad = it->second;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            _stick(pad.stick_x, v, PadButton::STICK_LEFT, PadButton::STICK_RIGHT, it->first, emit);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            _stick(pad.stick_y, v, PadButton::STICK_UP, PadButton::STICK_DOWN, it->first, emit);
        return true;
    }
    default: return false;
    }
}

void Gamepads::rumble(int msec) {
    // A negative time cast to Uint32 would become an enormously long rumble.
    if (msec <= 0) return;
    const auto strength = Uint16(RUMBLE_STRENGTH * 0xffff);
    for (auto& [id, pad] : pads_) SDL_GameControllerRumble(pad.controller, strength, strength, Uint32(msec));
}

} // namespace eng
