// The scooter's headlight: a cone of sodium light up the road, brightest along its middle and near
// the lamp, drawn additively above the road and under the rider.
#pragma once

#include "engine/canvas_item.hpp"
#include "engine/texture.hpp"

namespace zelmor {

class Game;

class Beam : public eng::CanvasItem {
public:
    static constexpr double LENGTH = 912;

    explicit Beam(Game* game = nullptr);
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

    // The spread it was drawn with (0 until its first drawing).
    double spread() const { return spread_; }
    // The cone's light, summed over its 18 fans and its core into one picture of `spread`.
    static eng::TextureRef light_texture(double spread);

private:
    Game* game_;
    double spread_ = 0;
};

} // namespace zelmor
