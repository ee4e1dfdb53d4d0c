#include "engine/texture.hpp"

#include <algorithm>

#include "engine/log.hpp"

namespace eng {

namespace {
size_t texture_count = 0;
uint64_t retire_count = 0;
} // namespace

Texture::Texture(Image image) : image_(std::move(image)), width_(image_.width()), height_(image_.height()) {
    ++texture_count;
}

Texture::~Texture() {
    if (gpu_handle && gpu_release) gpu_release(gpu_handle);
    --texture_count;
}

size_t Texture::live_count() { return texture_count; }

void Texture::retire() {
    if (retired_) return;
    retired_ = true;
    ++retire_count;
}

uint64_t Texture::retirements() { return retire_count; }

TextureRef Texture::blank(int width, int height) {
    auto tex = from_image(Image());
    tex->width_ = std::max(1, width);
    tex->height_ = std::max(1, height);
    tex->blank_ = true;
    return tex;
}

void Texture::put_rows(int top, const Image& from, int from_row, int rows) {
    if (from.width() != width_ || top < 0 || from_row < 0 || rows <= 0 || top + rows > height_ ||
        from_row + rows > from.height())
        return;
    // Flat rows into a picture that holds nothing else (a headless bake's bands): it stays flat.
    // Its rows still to come hold their colour already, unseen: nothing draws a picture before
    // it is complete.
    if (from.is_flat() && !remake_ &&
        (!has_pixels() || (image_.is_flat() && image_.flat_pixel() == from.flat_pixel()))) {
        if (!has_pixels()) {
            const auto& px = from.flat_pixel();
            image_ = Image::flat(width_, height_, Color{px[0] / 255.0, px[1] / 255.0, px[2] / 255.0, px[3] / 255.0});
        }
        touch_rows(top, top + rows);
        return;
    }
    if (!has_pixels() && !remake_) image_ = Image(width_, height_);
    Image& to = mutable_image();
    const size_t row_bytes = size_t(width_) * 4;
    std::copy(from.data() + size_t(from_row) * row_bytes, from.data() + size_t(from_row + rows) * row_bytes,
              to.data() + size_t(top) * row_bytes);
    touch_rows(top, top + rows);
}

void Texture::touch_rows(int top, int bottom) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    if (rows_top_ >= rows_bottom_) {
        rows_since_ = version();
        rows_top_ = top;
        rows_bottom_ = bottom;
    } else {
        rows_top_ = std::min(rows_top_, top);
        rows_bottom_ = std::max(rows_bottom_, bottom);
    }
    image_.touch();
    rows_version_ = image_.version();
}

std::pair<int, int> Texture::rows_to_upload(uint64_t copy) const {
    if (rows_top_ < rows_bottom_ && rows_version_ == image_.version() && copy == rows_since_)
        return {rows_top_, rows_bottom_};
    return {0, height_};
}

void Texture::rows_uploaded() { rows_top_ = rows_bottom_ = 0; }

namespace {
// Rectangles whose union box wastes no more than this beside their own pixels are sent as one:
// glyphs placed side by side on a shelf, or a glyph and its outline.
constexpr int MERGE_SLACK = 4096;
// Past this many, the rectangles go as their union box: a page left undrawn a long while.
constexpr size_t MAX_HELD_AREAS = 32;

PixelRect union_box(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

void add_area(std::vector<PixelRect>& areas, PixelRect area) {
    // Merging may let the merged box take in another rectangle: go round until nothing merges.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i) {
            const PixelRect box = union_box(areas[i], area);
            if (box.area() > areas[i].area() + area.area() + MERGE_SLACK) continue;
            area = box;
            areas.erase(areas.begin() + ptrdiff_t(i));
            merged = true;
            break;
        }
    }
    areas.push_back(area);
    if (areas.size() > MAX_HELD_AREAS) {
        PixelRect all = areas[0];
        for (const PixelRect& r : areas) all = union_box(all, r);
        areas.assign(1, all);
    }
}
} // namespace

void Texture::remade_area(const PixelRect& area) {
    const int x0 = std::clamp(area.x, 0, width_), y0 = std::clamp(area.y, 0, height_);
    const int x1 = std::clamp(area.x + area.w, x0, width_), y1 = std::clamp(area.y + area.h, y0, height_);
    const PixelRect clipped{x0, y0, x1 - x0, y1 - y0};
    if (clipped.empty() || !remake_area_) return;
    if (has_pixels()) {
        const Image part = remake_area_(clipped);
        if (part.width() != clipped.w || part.height() != clipped.h) return;
        Image& to = mutable_image();
        const size_t row_bytes = size_t(clipped.w) * 4;
        for (int y = 0; y < clipped.h; ++y)
            std::copy(part.data() + size_t(y) * row_bytes, part.data() + size_t(y + 1) * row_bytes,
                      to.data() + (size_t(clipped.y + y) * size_t(width_) + size_t(clipped.x)) * 4);
        touch_rows(clipped.y, clipped.y + clipped.h);
    } else if (gpu_handle || blank_) {
        add_area(held_areas_, clipped);
    }
    // Otherwise the remake makes it whenever the pixels are needed.
}

Image Texture::make_area(const PixelRect& area) const {
    if (!remake_area_ || area.empty() || area.x < 0 || area.y < 0 || area.x + area.w > width_ ||
        area.y + area.h > height_)
        return Image();
    return remake_area_(area);
}

void Texture::_restore() const {
    if (has_pixels() || !remake_) return;
    std::optional<Image> img = remake_();
    if (img && img->width() == width_ && img->height() == height_) {
        image_ = std::move(*img);
        // Past every version a renderer may hold, so that a change after this one is always new.
        image_.touch_past(dropped_version_);
        // Made as the copy a renderer holds, unless rectangles changed over that copy since: then it is new.
        const bool changed = !held_areas_.empty();
        restored_at_ = changed ? 0 : image_.version();
        restored_as_ = dropped_version_;
        held_areas_.clear();
        blank_ = false;
    } else log_warning("a %dx%d picture could not be made again", width_, height_);
}

const Image& Texture::image() const {
    _restore();
    return image_;
}

Image& Texture::mutable_image() {
    _restore();
    return image_;
}

void Texture::drop_pixels() {
    if (!can_drop_pixels()) return;
    dropped_version_ = std::max(dropped_version_, version());
    image_ = Image();
}

TextureRef Texture::load(const std::string& path) { return load(path, std::nullopt); }

TextureRef Texture::load(const std::string& path, std::optional<Image> img) {
    if (!img) img = Image::load(path);
    if (!img) return nullptr;
    auto tex = from_image(std::move(*img));
    tex->set_remake([path] { return Image::load(path); });
    return tex;
}

PixelRect Texture::opaque_middle(const Image& image, int inset) {
    const int w = image.width(), h = image.height();
    if (w <= 2 * inset || h <= 2 * inset) return {};
    const uint8_t* px = image.data();
    const int cx = w / 2, cy = h / 2;
    // Each row's reach of opaque pixels either side of the middle column, the lesser of the two.
    std::vector<int> reach(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = px + size_t(y) * size_t(w) * 4;
        int left = 0, right = 0;
        while (cx - left - 1 >= 0 && row[size_t(cx - left - 1) * 4 + 3] == 255) ++left;
        while (cx + right < w && row[size_t(cx + right) * 4 + 3] == 255) ++right;
        reach[size_t(y)] = right > 0 ? std::min(left, right) : 0;
    }
    // Rows round the middle one, widest first: the best area as the band grows.
    int best = 0, best_top = cy, best_bottom = cy, best_half = 0;
    int top = cy, bottom = cy + 1, half = reach[size_t(cy)];
    while (half > 0) {
        if (2 * half * (bottom - top) > best)
            best = 2 * half * (bottom - top), best_top = top, best_bottom = bottom, best_half = half;
        const int up = top > 0 ? reach[size_t(top - 1)] : -1, down = bottom < h ? reach[size_t(bottom)] : -1;
        if (up < 0 && down < 0) break;
        if (up >= down) --top, half = std::min(half, up);
        else ++bottom, half = std::min(half, down);
    }
    const PixelRect r{cx - best_half + inset, best_top + inset, 2 * best_half - 2 * inset,
                      best_bottom - best_top - 2 * inset};
    return r.empty() ? PixelRect{} : r;
}

} // namespace eng
