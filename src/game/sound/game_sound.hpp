// Where the game makes its sound player, its sound switches, and where a sound sits between the
// sides; everything else calls the player (GameAudio) directly.
#pragma once

#include <memory>

#include "game/ride/road_geometry.hpp"

namespace eng {
class App;
} // namespace eng

namespace zelmor {

class GameAudio;
struct GameSounds;

// The player on the app's mixer, with the sounds made while the window opened (or made now, when
// there are none); muted when the player turned the sound off last time.
std::unique_ptr<GameAudio> make_game_audio(eng::App& app, std::unique_ptr<GameSounds> ahead);

// "recordaudio": the mix into mix.wav in the user data directory; "dumpsfx": every clip written
// there, and the game quits.
void dev_sound_switches(eng::App& app, GameAudio& audio);

// Where a sound made at x of the view sits between the sides: a gentle image, the outer lanes a
// third of the way out.
constexpr double STEREO_WIDTH = 0.6;
double stereo_pan(const RoadGeometry& geometry, double x);

} // namespace zelmor
