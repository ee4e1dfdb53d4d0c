// Renderers: one interface, two kinds. SDL draws the scene (into a window, accelerated where the
// machine has it, or off screen with SDL's software renderer); Null draws nothing (headless runs).
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/image.hpp"
#include "engine/math.hpp"
#include "engine/render_scale.hpp"

struct SDL_Window;

namespace eng {

class SceneTree;
class Texture;

struct RenderStats {
    double pixels_drawn = 0; // area of all triangles drawn, clipped to the view, in view pixels
    size_t triangles = 0, batches = 0, items = 0;
    // Main-thread CPU time of the last frame: collecting the scene, and submitting it to the backend.
    double walk_ms = 0, submit_ms = 0;
    // Window renderers: the bytes of the halved copies held (see the window renderer).
    size_t halved_copy_bytes = 0;
    // The last frame (or the tree's step before it) also drew or uploaded pictures for later
    // frames: a bake's target, a halved copy, an item's picture, a large picture's upload.
    bool prepared = false;
    double view_pixels = 1080.0 * 1920.0;
    double overdraw() const { return view_pixels > 0 ? pixels_drawn / view_pixels : 0; }
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // False for the Null renderer: nothing is drawn and bakes return flat pictures.
    virtual bool draws() const = 0;
    // Draws off-screen targets, then the view, and shows it.
    virtual void render(SceneTree& tree, Color clear) = 0;
    // The view's picture of the last rendered frame at view size (1080 x 1920).
    virtual std::optional<Image> capture_view(SceneTree& tree) = 0;
    virtual const char* name() const = 0;
    // Window renderers: the window's size changed.
    virtual void window_resized() {}
    // Benchmarks: issues the last frame's draw calls again, straight to the backend, with none of
    // the engine's own work (collecting, sorting, transforming); shows it when there is a window.
    virtual void replay_last_frame() {}
    // Window renderers: the last frame as the window showed it, drawn again from its calls into a
    // picture of the output's size (at render scale 1). Empty elsewhere.
    virtual std::optional<Image> capture_output() { return std::nullopt; }
    // Whether large drawings may be drawn from pictures of themselves (where the backend can).
    virtual void allow_item_pictures(bool) {}
    // Rows [top, top + rows) of a picture (see Texture::blank) from rows [from_row, ...) of
    // `from`: a window takes them straight into its copy, a band's work in one frame, and the
    // picture holds no pixels of its own; elsewhere they go into the picture's pixels.
    virtual void upload_rows(Texture& tex, int top, const Image& from, int from_row, int rows);
    const RenderStats& stats() const { return stats_; }
    // What the backend holds for the pictures: the bytes of its textures and render targets (a
    // window's driver keeps its own copy of each), and a line naming how many of each kind and
    // the largest, for finding what a window's memory goes to. Nothing for renderers without one.
    virtual size_t held_bytes() const { return 0; }
    virtual std::string held_summary() const { return {}; }

    // The world (every layer below the interface layer) can be drawn at a fraction of the output's
    // resolution and stretched into the view, so fewer pixels are filled; the interface stays sharp.
    // Window renderers only; captures of the view are always drawn at full size.
    void set_world_scale(double s) { world_scale_ = std::clamp(s, RenderScaleChooser::COARSEST, 1.0); }
    // Window renderers: the world is drawn at a low render scale for good (see
    // RenderScaleChooser::low_detail), so its large pictures need half the detail.
    void set_low_detail(bool on) { low_detail_ = on; }
    double world_scale() const { return world_scale_; }
    // Window renderers: the world below 1 is sampled nearest, its pictures and its stretch into the
    // view alike, where a machine still runs over the budget at the lowest scale (see
    // RenderScaleChooser::nearest): the software rasteriser fills such pixels in about two thirds
    // the time. At a scale of one half the stretch doubles each pixel, at a quarter it makes four
    // of each. The interface keeps smooth sampling.
    void set_world_nearest(bool on) { world_nearest_ = on; }
    bool world_nearest() const { return world_nearest_; }
    // How finely a large picture of the world (a road, a row of buildings) needs to be made, as a
    // fraction of the view's pixels across: the scale the window shows the view at (see
    // output_scale), halved while the world is drawn at low detail (see set_low_detail), from a
    // quarter to 1. Made so, a picture is drawn a texel to a pixel (at a render scale of 1, or of
    // 0.5 at low detail), for fewer pixels (0.78 of them in the default window, a fifth at low
    // detail) that are sampled nearest (see the window renderer). The pictures that exist keep
    // theirs, drawn smoothly, until they are made again: the detail does not follow the render
    // scale's steps, nor each size a window takes while it is dragged.
    double world_picture_detail() const {
        return std::clamp(output_scale() * (low_detail_ ? 0.5 : 1.0), MIN_PICTURE_DETAIL, 1.0);
    }
    // Below this, halved copies of the pictures (see the window renderer) take over.
    static constexpr double MIN_PICTURE_DETAIL = 0.25;
    // Output pixels per view pixel: the window's letterbox scale; 1 for renderers without a window.
    virtual double output_scale() const { return 1.0; }
    void set_interface_layer(int layer) { interface_layer_ = layer; }
    int interface_layer() const { return interface_layer_; }

protected:
    RenderStats stats_;
    double world_scale_ = 1.0;
    bool low_detail_ = false; // see world_picture_detail
    bool world_nearest_ = false;
    int interface_layer_ = 1;
};

std::unique_ptr<Renderer> make_null_renderer();
// A window renderer; prefers the accelerated SDL renderer, falls back to software.
std::unique_ptr<Renderer> make_window_renderer(SDL_Window* window, Vec2 view_size, bool vsync,
                                               bool force_software = false);
// An off-screen software renderer of the view's size (tests, screenshots, benchmarks).
std::unique_ptr<Renderer> make_offscreen_renderer(Vec2 view_size);

} // namespace eng
