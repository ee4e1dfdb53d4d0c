// Renders a drawing once into a texture off screen, so a large static drawing costs one textured
// rectangle a frame. A bake takes two frames, with or without a display; without one it returns a
// flat dark picture.
#pragma once

#include <functional>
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
    // The same picture drawn in bands of at most band_rows rows, each by a drawer of its own (the
    // same drawing: make_drawer is called once a band, with the band's rows in the drawer's own
    // coordinates, [top, bottom), so that it may leave out what falls outside), and put together. The render target and
    // the read-back are a band's size; together, the bands take the frames of one bake, or one
    // after another (one_at_a_time), a third of a second apart, a band's share of the work each.
    static eng::Co<eng::TextureRef>
    bake_in_bands(eng::App& app, eng::Node* host,
                  std::function<std::unique_ptr<eng::CanvasItem>(double top, double bottom)> make_drawer, int width,
                  int height, eng::Vec2 origin, int band_rows, bool one_at_a_time);
    static constexpr eng::Color HEADLESS_FILL{0.07, 0.07, 0.08, 1};
};

} // namespace zelmor
