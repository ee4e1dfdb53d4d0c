// The named colours of the night-time city and the interface.
#pragma once

#include "engine/math.hpp"

namespace zelmor {

// Components run red, green, blue, alpha on a scale of 0 to 1. As static constexpr members the
// colours need no instance and can appear in other constant expressions.
struct Palette {
    static constexpr eng::Color NIGHT{0.05, 0.04, 0.09, 1};
    static constexpr eng::Color SKY_TOP{0.05, 0.03, 0.11, 1};
    static constexpr eng::Color HAZE{0.55, 0.24, 0.20, 1};
    static constexpr eng::Color ASPHALT{0.10, 0.09, 0.13, 1};
    static constexpr eng::Color ASPHALT_LIGHT{0.14, 0.12, 0.17, 1};
    static constexpr eng::Color CURB{0.20, 0.18, 0.22, 1};
    // The one entry with an alpha below 1; drawing code that wants another translucency derives it
    // at the call with with_alpha().
    static constexpr eng::Color LANE_LINE{0.88, 0.82, 0.62, 0.75};
    static constexpr eng::Color SODIUM{1.0, 0.72, 0.32, 1};
    static constexpr eng::Color NEON_VIOLET{0.68, 0.35, 0.95, 1};
    static constexpr eng::Color NEON_CYAN{0.35, 0.85, 0.95, 1};
    static constexpr eng::Color BRAKE{0.95, 0.20, 0.22, 1};
    static constexpr eng::Color BUILDING{0.09, 0.07, 0.13, 1};
    static constexpr eng::Color WINDOW_LIT{1.0, 0.80, 0.45, 1};
    static constexpr eng::Color PAPER{0.96, 0.93, 0.86, 1};
};

} // namespace zelmor
