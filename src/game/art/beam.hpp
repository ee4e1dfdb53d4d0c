// The scooter's headlight: a cone of sodium light up the road, brightest along its middle and near
// the lamp, drawn additively above the road and under the rider.
#pragma once

#include "engine/canvas_item.hpp"
#include "engine/texture.hpp"

namespace zelmor {

class Beam : public eng::CanvasItem {
public:
    static constexpr double LENGTH = 912;

    // Follows `rider` (the lamp sits 70 px above its centre); `spread` is the half width of the
    // cone's far end, fixed for its life. Where nothing is drawn (`lit` false) the light is never
    // computed.
    explicit Beam(eng::Handle<eng::CanvasItem> rider = {}, double spread = 540, bool lit = true);
    void process(double delta) override;
    void draw(eng::Canvas& canvas) override;

    double spread() const { return spread_; }
    // The cone's light, summed over its 18 fans and its core into one picture of `spread`.
    static eng::TextureRef light_texture(double spread);
    // The same when it is ready, else null (its computing is started off the main thread).
    static eng::TextureRef light_texture_if_ready(double spread);

private:
    eng::Handle<eng::CanvasItem> rider_;
    double spread_;
    bool wants_light_;
    bool lit_ = false;
};

} // namespace zelmor
