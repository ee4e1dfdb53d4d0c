// The start-up's work that needs no window, made while the window opens.
#pragma once

#include <future>
#include <optional>

#include "engine/image.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

// The sounds, the fonts and the rider's photo come from the game's own files alone: they are made
// on a thread of their own while the main thread opens the window and its renderer, and handed
// to the game as it is made (the fonts stay where every label finds them).
struct StartupWork {
    GameSounds sounds;
    std::optional<eng::Image> photo;
};

std::future<StartupWork> begin_startup_work();

} // namespace zelmor
