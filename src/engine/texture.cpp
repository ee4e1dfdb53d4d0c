#include "engine/texture.hpp"

#include <algorithm>

#include "engine/log.hpp"

namespace eng {

namespace {
size_t texture_count = 0;
}

Texture::Texture(Image image) : image_(std::move(image)), width_(image_.width()), height_(image_.height()) {
    ++texture_count;
}

Texture::~Texture() {
    if (gpu_handle && gpu_release) gpu_release(gpu_handle);
    --texture_count;
}

size_t Texture::live_count() { return texture_count; }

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

void Texture::remade_rows(int top, int bottom) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    if (top == bottom) return;
    if (has_pixels()) {
        if (!remake_rows_) return;
        const Image rows = remake_rows_(top, bottom);
        put_rows(top, rows, 0, bottom - top);
    } else if ((gpu_handle || blank_) && remake_rows_) {
        held_top_ = held_top_ < held_bottom_ ? std::min(held_top_, top) : top;
        held_bottom_ = std::max(held_bottom_, bottom);
    }
    // Otherwise the remake makes them whenever the pixels are needed.
}

Image Texture::make_rows(int top, int bottom) const {
    if (!remake_rows_ || top < 0 || bottom > height_ || top >= bottom) return Image();
    return remake_rows_(top, bottom);
}

void Texture::_restore() const {
    if (has_pixels() || !remake_) return;
    std::optional<Image> img = remake_();
    if (img && img->width() == width_ && img->height() == height_) {
        image_ = std::move(*img);
        // Past every version a renderer may hold, so that a change after this one is always new.
        image_.touch_past(dropped_version_);
        // Made as the copy a renderer holds, unless rows changed over that copy since: then it is new.
        const bool changed = held_top_ < held_bottom_;
        restored_at_ = changed ? 0 : image_.version();
        restored_as_ = dropped_version_;
        held_top_ = held_bottom_ = 0;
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

} // namespace eng
