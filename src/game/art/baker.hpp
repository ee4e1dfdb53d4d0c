// Renders a drawing once into a texture off screen, so a large static drawing costs one textured
// rectangle a frame. A bake takes two frames, with or without a display; without one it returns a
// flat dark picture.
#pragma once

#include <memory>

#include "engine/app.hpp"
#include "engine/canvas_item.hpp"
#include "engine/task.hpp"

namespace zelmor {

struct Baker {
    // host: a node in the scene under which the target is attached. drawer is consumed. origin is
    // where the drawer's own origin lands in the texture.
    static eng::Co<eng::TextureRef> bake(eng::App& app, eng::Node* host, std::unique_ptr<eng::CanvasItem> drawer,
                                         int width, int height, eng::Vec2 origin);
    static constexpr eng::Color HEADLESS_FILL{0.07, 0.07, 0.08, 1};
};

} // namespace zelmor
