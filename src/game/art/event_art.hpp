// The drawing node of the road events' overlays (the wet sheen, the tunnel's mask and lights) and
// of the amber traffic lights at the roadside. Each instance draws once, in its mode.
#pragma once

#include "engine/canvas_item.hpp"

namespace zelmor {

class EventArt : public eng::CanvasItem {
public:
    enum class Mode { WET_SHEEN, TUNNEL_MASK, TUNNEL_LIGHT, TRAFFIC_LIGHT };

    Mode mode = Mode::WET_SHEEN;
    // The area the overlay covers, centred on the node.
    eng::Vec2 box{900, 2200};

    EventArt() : eng::CanvasItem("EventArt") {}
    explicit EventArt(Mode m) : eng::CanvasItem("EventArt"), mode(m) {}
    void draw(eng::Canvas& canvas) override;

private:
    void _draw_traffic_light(eng::Canvas& canvas);
    // The events' overlays (event_art_overlays.cpp).
    void _draw_wet_sheen(eng::Canvas& canvas);
    void _draw_tunnel_mask(eng::Canvas& canvas);
    void _draw_tunnel_light(eng::Canvas& canvas);
};

} // namespace zelmor
