// Playing without touching the screen: keys and gamepads reach the game through SDL's own event
// queue and the engine's input path, as they do in a window. The pads are SDL's virtual ones.
#include <SDL.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "engine/translate.hpp"
#include "game/art/rider.hpp"
#include "game/save/preferences.hpp"
#include "game/sound/audio.hpp"
#include "support/game_harness.hpp"

using zelmor::Game;
using zelmor::testing::GameHarness;
using State = Game::State;

namespace {

// A virtual game controller with every button and axis; it records what the game rumbles.
class VirtualPad {
public:
    VirtualPad() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->rumbles.push_back({low, high});
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    }
    ~VirtualPad() {
        if (joystick_) SDL_JoystickClose(joystick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ok() const { return joystick_ != nullptr; }
    void press(SDL_GameControllerButton b, GameHarness& h) {
        SDL_JoystickSetVirtualButton(joystick_, b, 1);
        h.step();
        SDL_JoystickSetVirtualButton(joystick_, b, 0);
        h.step();
    }
    void stick_x(double v, GameHarness& h) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, Sint16(v * 32767));
        h.step();
    }

    struct Rumble {
        Uint16 low, high;
    };
    std::vector<Rumble> rumbles;

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// The game with SDL's event queue read every frame, as in a window.
struct Controls : ::testing::Test {
    Controls() { EXPECT_TRUE(h.app().gamepads().open()); }

    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e;
            SDL_zero(e);
            e.type = type;
            e.key.keysym.sym = sym;
            e.key.keysym.mod = mod;
            SDL_PushEvent(&e);
        }
        h.step();
    }
    void end_run() {
        h->_game_over();
        h.step(60); // past the moment a crash screen ignores taps
    }

    GameHarness h;
};

TEST_F(Controls, KeysAloneStartPauseMuteAndRideAgain) {
    h.finish_startup();
    key(SDLK_RETURN);
    ASSERT_EQ(h->state, State::PLAYING);
    for (SDL_Keycode pause : {SDLK_ESCAPE, SDLK_p}) {
        key(pause);
        EXPECT_EQ(h->state, State::PAUSED) << SDL_GetKeyName(pause);
        const double d = h->distance;
        h.step(10);
        EXPECT_EQ(h->distance, d);
        key(pause);
        EXPECT_EQ(h->state, State::PLAYING) << SDL_GetKeyName(pause);
    }
    key(SDLK_m);
    EXPECT_TRUE(h->audio->muted());
    EXPECT_EQ(h->mute_button->text(), eng::tr("♪ MUTO")); // in whatever language the machine speaks
    EXPECT_TRUE(zelmor::Preferences(h.user_data()).muted()) << "the next launch starts muted";
    key(SDLK_m);
    EXPECT_FALSE(h->audio->muted());
    EXPECT_FALSE(zelmor::Preferences(h.user_data()).muted());
    for (SDL_Keycode again : {SDLK_SPACE, SDLK_RETURN}) {
        end_run();
        key(again);
        EXPECT_EQ(h->state, State::PLAYING) << SDL_GetKeyName(again);
        EXPECT_LT(h->distance, 1.0) << "a fresh run";
    }
}

TEST_F(Controls, CtrlQQuitsAndAPlainQDoesNot) {
    h.finish_startup();
    key(SDLK_q);
    EXPECT_FALSE(h.app().tree().quit_requested());
    key(SDLK_q, KMOD_LCTRL);
    EXPECT_TRUE(h.app().tree().quit_requested());
    EXPECT_EQ(h.app().tree().exit_code(), 0);
}

TEST_F(Controls, PadPluggedInBeforeOrDuringPlayStartsPausesAndGoesBack) {
    for (bool during : {false, true}) {
        GameHarness game;
        std::unique_ptr<VirtualPad> pad;
        if (!during) pad = std::make_unique<VirtualPad>();
        ASSERT_TRUE(game.app().gamepads().open());
        game.finish_startup();
        if (during) pad = std::make_unique<VirtualPad>();
        game.step(); // SDL announces the pad
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        EXPECT_EQ(game.app().gamepads().connected(), 1) << "during " << during;
        pad->press(SDL_CONTROLLER_BUTTON_A, game);
        ASSERT_EQ(game->state, State::PLAYING) << "during " << during;
        pad->press(SDL_CONTROLLER_BUTTON_START, game);
        EXPECT_EQ(game->state, State::PAUSED);
        pad->press(SDL_CONTROLLER_BUTTON_START, game);
        EXPECT_EQ(game->state, State::PLAYING);
        pad->press(SDL_CONTROLLER_BUTTON_START, game);
        pad->press(SDL_CONTROLLER_BUTTON_B, game); // back out of the pause
        EXPECT_EQ(game->state, State::PLAYING);
        // A wheelie, then SBRO only once it is charged.
        pad->press(SDL_CONTROLLER_BUTTON_A, game);
        EXPECT_GT(game->wheelie_timer, 0);
        pad->press(SDL_CONTROLLER_BUTTON_Y, game);
        EXPECT_LE(game->run().power.sbro_timer, 0);
        game->run().power.sbro_charge = Game::SBRO_COST;
        game.step();
        pad->press(SDL_CONTROLLER_BUTTON_Y, game);
        EXPECT_GT(game->run().power.sbro_timer, 0);
        pad.reset(); // unplugged
        game.step();
        EXPECT_EQ(game.app().gamepads().connected(), 0);
    }
}

TEST_F(Controls, DpadAndStickChangeOneLanePerPush) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    h.start_run();
    h->geometry().lane_count = 3;
    h->lane = 0;
    h->rider->position.x = h->lane_x(0);
    h.step();
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, h);
    EXPECT_EQ(h->lane, 1);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, h);
    EXPECT_EQ(h->lane, 0);
    struct Step {
        double x;
        int lane; // after the stick is at x
    };
    const Step steps[] = {
        {0.25, 0},  // inside the dead zone
        {0.5, 0},   // past it but short of a push
        {0.8, 1},   // a push
        {1.0, 1},   // held: no stream of changes
        {0.45, 1},  // eased off, not yet back at rest
        {0.9, 1},   // so no new push
        {0.1, 1},   // at rest
        {0.9, 2},   // a second push
        {0.0, 2},   //
        {-0.9, 1},  // left
        {0.9, 2},   // flung straight across: a push the other way
        {-0.95, 1}, //
    };
    for (const Step& s : steps) {
        pad.stick_x(s.x, h);
        EXPECT_EQ(h->lane, s.lane) << "stick at " << s.x;
    }
}

TEST_F(Controls, VibrationRumblesThePadForItsDuration) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    h.start_run();
    h.step();
    pad.rumbles.clear();
    h.app().device().vibrate(60);
    ASSERT_EQ(pad.rumbles.size(), 1u);
    EXPECT_GT(pad.rumbles[0].low, 0);
    EXPECT_GT(pad.rumbles[0].high, 0);
    // SDL ends the rumble when the duration has passed on its own clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    h.step();
    ASSERT_EQ(pad.rumbles.size(), 2u);
    EXPECT_EQ(pad.rumbles[1].low, 0);
    EXPECT_EQ(pad.rumbles[1].high, 0);
    // The game's own calls: SBRO shakes the pad as it shakes the screen.
    h->run().power.sbro_timer = Game::SBRO_TIME;
    h.step(30);
    EXPECT_GE(h.app().device().vibration_count(), 2);
    EXPECT_GT(pad.rumbles.size(), 2u);
}

} // namespace
