// The colour variants of the two car sprites: six paint tints of the plain car and three hue
// turns of the sports car, so the traffic is not one colour without drawing more cars.
#pragma once

#include <array>
#include <string>

#include "engine/image.hpp"

namespace zelmor {

class VehicleVariants {
public:
    // Tints for car_0 .. car_5, multiplied into the bright, unsaturated body paint.
    static constexpr std::array<eng::Color, 6> CAR_TINTS = {{
        {0.98, 0.98, 1.0},
        {0.62, 0.72, 0.86},
        {0.78, 0.34, 0.32},
        {0.45, 0.47, 0.52},
        {0.86, 0.78, 0.62},
        {0.4, 0.55, 0.48},
    }};
    // Hue turns (in whole turns) for sport_0 .. sport_2; the first keeps the sprite as it is.
    static constexpr std::array<double, 3> SPORT_HUE_SHIFTS = {0.0, 0.58, 0.3};

    // Blends bright grey paint toward itself times the tint; glass, lamps and shadows stay.
    static eng::Image tinted(const eng::Image& car, eng::Color tint);
    // Turns the hue of saturated pixels, more the more saturated they are.
    static eng::Image hue_shifted(const eng::Image& car, double shift);

    // Reads car.png and sportscar.png from the folder and writes car_N.png and sport_N.png
    // beside them, each file replaced whole. Returns the number of files written (0, with a
    // line saying which, when a source is missing).
    static int write_all(const std::string& folder);
};

} // namespace zelmor
