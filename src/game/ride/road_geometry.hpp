// The geometry of the view and the road: the view's size, the lane count and where everything of
// the road sits across and along the view. A value: the game holds one, and the lane count is the
// only part that changes during a run.
#pragma once

#include <algorithm>

#include "engine/math.hpp"

namespace zelmor {

struct RoadGeometry {
    eng::Vec2 screen{1080, 1920};
    int lane_count = 2; // a run starts on its first leg's

    double road_width() const { return std::min(0.84 * screen.x, 900.0); }
    double lane_width() const { return road_width() / lane_count; }
    double player_y() const { return 0.8 * screen.y; }
    double lane_x(int index) const { return screen.x / 2 - road_width() / 2 + lane_width() * (index + 0.5); }
    double tile_height() const { return screen.y + 600; }
    double side_strip_width() const { return std::max(150.0, (screen.x - road_width()) / 2); }
};

} // namespace zelmor
