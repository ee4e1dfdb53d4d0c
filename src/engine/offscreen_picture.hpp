// A drawing rendered into a picture by a software renderer of its own, whatever the program's
// display: with --headless too, where bakes only give flat pictures. For exports and tools; it
// draws synchronously (a few frames of its own small scene), so it is never on the frame path.
#pragma once

#include <memory>
#include <optional>

#include "engine/canvas_item.hpp"
#include "engine/image.hpp"

namespace eng {

// Draws `drawer` with its origin at `origin` into a transparent width x height picture (straight
// alpha). The drawer is consumed; nothing when no renderer can be made.
std::optional<Image> draw_offscreen(std::unique_ptr<CanvasItem> drawer, int width, int height, Vec2 origin);

} // namespace eng
