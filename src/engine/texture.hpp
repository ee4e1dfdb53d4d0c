// A picture that can be drawn. Holds its pixels on the CPU; the renderer uploads them on first
// use and again whenever the picture changes (image().version()). A picture that can be made again
// (read from its file, computed, or baked again by its owner) may drop its pixels once a window
// renderer holds them, so it is not held twice.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/image.hpp"

namespace eng {

class Texture;
using TextureRef = std::shared_ptr<Texture>;

// A rectangle of a picture's pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    int area() const { return empty() ? 0 : w * h; }
    bool operator==(const PixelRect&) const = default;
};

class Texture {
public:
    explicit Texture(Image image);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static TextureRef from_image(Image image) { return std::make_shared<Texture>(std::move(image)); }
    // A picture of this size still to be filled, a band of rows at a time (Renderer::upload_rows):
    // it holds no pixels until a band comes, and must not be drawn before it is complete.
    static TextureRef blank(int width, int height);
    // Loads a PNG or JPEG file; nullptr (and a warning) when it cannot be read. The file is read
    // again should the pixels be needed after they were dropped.
    static TextureRef load(const std::string& path);
    // The same for a file already decoded (on another thread, ahead of its use); nullopt reads it.
    static TextureRef load(const std::string& path, std::optional<Image> decoded);

    // The size stays known when the pixels are dropped.
    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {double(width()), double(height())}; }
    // The size a sprite or draw_texture draws it at: its pixels' own, or the size of the drawing
    // it holds when it was made at reduced detail (see Renderer::world_picture_detail), with
    // fewer pixels than that drawing.
    Vec2 drawn_size() const { return drawn_size_.x > 0 ? drawn_size_ : size(); }
    void set_drawn_size(Vec2 s) { drawn_size_ = s; }
    size_t byte_size() const { return size_t(width_) * size_t(height_) * 4; }
    // What renderers compare with the version of their copy: the image's, except that pixels made
    // again after a drop are the picture the renderer already holds.
    uint64_t version() const {
        return restored_at_ && image_.version() == restored_at_ ? restored_as_ : image_.version();
    }
    // Makes dropped pixels again first, where the texture knows how; empty when it does not.
    const Image& image() const;
    // Changing the pixels: call touch() on the image afterwards (set_pixel does it itself).
    Image& mutable_image();

    // Rows [top, top + rows) of the pixels from rows [from_row, from_row + rows) of `from`, a
    // picture of the same width (the pixels are made, transparent, if there were none).
    void put_rows(int top, const Image& from, int from_row, int rows);
    // Only rows [top, bottom) of the pixels changed (call it instead of touch()): the renderer's
    // next upload takes just those rows, unless other changes came since its last one.
    void touch_rows(int top, int bottom);
    // Renderers: the rows [first, second) to upload over their copy at version `copy`, the whole height
    // unless only some rows changed since; and that they are uploaded.
    std::pair<int, int> rows_to_upload(uint64_t copy) const;
    void rows_uploaded();

    // How to make the pixels again; with it, they may be dropped once uploaded.
    void set_remake(std::function<std::optional<Image>()> remake) { remake_ = std::move(remake); }
    // How to make a rectangle of the pixels alone, as the remake makes them.
    void set_remake_area(std::function<Image(const PixelRect&)> remake_area) { remake_area_ = std::move(remake_area); }
    // A rectangle of what the remakes make has changed. Pixels held here get it made again; where
    // only a renderer's copy holds the picture, that renderer takes just the rectangles changed
    // the next time it draws it, and no whole picture is made meanwhile. A blank() picture that
    // can make its rectangles is drawn before it is complete: the rectangles it was given are all
    // there is to it, and a window's first copy takes just those.
    void remade_area(const PixelRect& area);
    // Renderers: the rectangles changed over the copy they hold of dropped pixels, or since a
    // blank picture was made (neighbours merged, so there are few), one of them made, and that
    // they are taken (a copy then holds everything, so the picture is no longer blank); whether
    // the picture is blank but for those rectangles.
    const std::vector<PixelRect>& held_areas_changed() const { return held_areas_; }
    Image make_area(const PixelRect& area) const;
    void held_areas_taken() { held_areas_.clear(), blank_ = false; }
    bool blank_but_held_areas() const { return blank_ && remake_area_ && !has_pixels(); }
    // The owner bakes it again when it is lost(): the pixels may be dropped once uploaded.
    void set_rebakeable(bool on) { rebakeable_ = on; }
    bool can_drop_pixels() const { return remake_ || rebakeable_; }
    bool has_pixels() const { return !image_.empty(); }
    // Renderers: the pixels are held by the backend now. Does nothing unless can_drop_pixels().
    void drop_pixels();
    // Neither pixels nor a renderer's copy nor a way to make it again: only its owner can help.
    bool lost() const { return !has_pixels() && !remake_ && !gpu_handle; }

    // The picture is clear (every texel's alpha 0) outside the disc of this radius, in texels,
    // round its centre, with room for smooth sampling's reach: a glow. 0 when it is not known.
    void set_lit_radius(double texels) { lit_radius_ = texels; }
    double lit_radius() const { return lit_radius_; }
    // A rectangle of texels inside which the picture and its halved copy sample opaque: a
    // vehicle's body (see opaque_middle). Empty when it is not known.
    void set_solid_rect(const PixelRect& r) { solid_rect_ = r; }
    const PixelRect& solid_rect() const { return solid_rect_; }
    // The largest rectangle of opaque pixels centred across the picture and holding its middle
    // row, drawn in by `inset` pixels on every side (room for smooth sampling's reach); empty
    // when there is none.
    static PixelRect opaque_middle(const Image& image, int inset);

    // Renderer-side data: opaque to everyone else. The releaser runs when the texture goes.
    void* gpu_handle = nullptr;
    uint64_t gpu_version = 0;
    uint64_t gpu_owner = 0;
    bool gpu_opaque = false; // every pixel of the uploaded picture has full alpha
    std::function<void(void*)> gpu_release;

    static size_t live_count();

    // Its owner has let it go (a page of glyphs the atlas no longer fills) while draw lists
    // still draw from it: they are recorded again (see SceneTree::step), hidden ones too, so that
    // its memory goes with the last of them. Counted, so that a tree can tell when to look.
    void retire();
    bool retired() const { return retired_; }
    static uint64_t retirements();

private:
    double lit_radius_ = 0;
    PixelRect solid_rect_;
    void _restore() const;

    mutable Image image_;
    int width_ = 0, height_ = 0;
    Vec2 drawn_size_; // none: the pixels' size
    uint64_t dropped_version_ = 0;
    // The image's version just after its pixels were made again, and the one they were dropped at.
    mutable uint64_t restored_at_ = 0, restored_as_ = 0;
    std::function<std::optional<Image>()> remake_;
    std::function<Image(const PixelRect&)> remake_area_;
    bool rebakeable_ = false;
    bool retired_ = false;
    // Rectangles changed since a renderer's copy took the dropped pixels, or since the picture
    // was made blank (see remade_area).
    mutable std::vector<PixelRect> held_areas_;
    mutable bool blank_ = false;
    // The rows changed since the version rows_since_, when the image is still at rows_version_
    // (no other change came after them).
    int rows_top_ = 0, rows_bottom_ = 0;
    uint64_t rows_since_ = 0, rows_version_ = 0;
};

} // namespace eng
