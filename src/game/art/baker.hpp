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
    // where the drawer's own origin lands in the texture. At a detail below 1 the picture holds
    // that fraction of the pixels across and down (the drawing scaled to fit) and is drawn at the
    // full size all the same (see Texture::drawn_size); width, height and origin stay the full ones.
    static eng::Co<eng::TextureRef> bake(eng::App& app, eng::Node* host, std::unique_ptr<eng::CanvasItem> drawer,
                                         int width, int height, eng::Vec2 origin, double detail = 1.0);
    // The same picture drawn in bands of at most band_rows rows, each by a drawer of its own (the
    // same drawing: make_drawer is called once a band, with the band's rows in the drawer's own
    // coordinates, [top, bottom), so that it may leave out what falls outside), and put together.
    // The render target and the read-back are a band's size. With frames_apart 0 the bands take
    // the frames of one bake together; otherwise they go one after another, frames_apart frames
    // between them, each uploaded to the renderer as it comes, so a frame carries one band's work.
    // band_rows counts the drawing's rows (of the full size), whatever the detail.
    // The picture may let its pixels go once a window holds it: its owner bakes it again if lost.
    static eng::Co<eng::TextureRef>
    bake_in_bands(eng::App& app, eng::Node* host,
                  std::function<std::unique_ptr<eng::CanvasItem>(double top, double bottom)> make_drawer, int width,
                  int height, eng::Vec2 origin, int band_rows, int frames_apart, double detail = 1.0);
    static constexpr eng::Color HEADLESS_FILL{0.07, 0.07, 0.08, 1};
};

} // namespace zelmor
