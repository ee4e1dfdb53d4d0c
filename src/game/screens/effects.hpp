// Hit effects: sparks, explosions, the oil splash, the collection pop and the backfire. Each is a
// handful of small pictures that fly, grow or fade by animations and go when their animation ends,
// in the effects layer over the road.
#pragma once

#include <functional>
#include <string>

#include "engine/canvas_item.hpp"
#include "engine/rng.hpp"
#include "game/ride/road_geometry.hpp"

namespace zelmor {

class GameAudio;
class Texts;

class Effects {
public:
    // rng: the gameplay generator (every particle's way); shake: the view's, as an explosion or a
    // backfire asks for it.
    Effects(eng::Rng& rng, Texts& texts, const RoadGeometry& geometry, std::function<void(double)> shake)
        : rng_(rng), texts_(texts), geometry_(geometry), shake_(std::move(shake)) {}

    // The player the effects sound on, once it is made (silent without one).
    void set_audio(GameAudio* audio) { audio_ = audio; }

    void burst(eng::Vec2 at, eng::Color colour);
    // The fireball of a pile-up or of a police car burnt by SBRO.
    void explosion(eng::Vec2 at);
    void oil_splash(eng::Vec2 at);
    // A collected prop goes with its text and a burst (it is out of the road's list already).
    void pop(eng::CanvasItem* prop, eng::Color colour, const std::string& text);
    // The exhaust's bang: an orange flame on the rider, or a punch of the nitro's blue one.
    void backfire(eng::CanvasItem* rider, bool nitro_on);

    eng::CanvasItem* layer = nullptr; // the scene's "effects" node, made by the game

private:
    eng::Rng& rng_;
    Texts& texts_;
    const RoadGeometry& geometry_;
    std::function<void(double)> shake_;
    GameAudio* audio_ = nullptr;
};

} // namespace zelmor
