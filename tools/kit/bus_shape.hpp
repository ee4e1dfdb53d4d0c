// The bus sprite's two fixes: a roof drawn in perspective above it, and left-right symmetry about
// its number plate.
#pragma once

#include <optional>

#include "engine/image.hpp"

namespace zelmor::kit {

constexpr int BUS_ROOF_HEIGHT = 150;

// The sprite with BUS_ROOF_HEIGHT rows of roof above it: the top row stretched upward, narrowing
// to 78 % of its width, darkening and fading toward the top, with a lit rim near its edge.
// Nothing when the top row has no opaque pixel to build from.
std::optional<eng::Image> with_bus_roof(const eng::Image& bus);

struct Plate {
    int first = 0, last = 0; // its first and last opaque x
    double axis = 0;         // their average
};

// The light plate in the rows from 86 % to 97 % of the height; nothing when there is none.
std::optional<Plate> find_plate(const eng::Image& bus);

// The left half up to int(axis), mirrored into the right: a picture 2 x int(axis) wide.
eng::Image mirrored_about(const eng::Image& bus, const Plate& plate);

} // namespace zelmor::kit
