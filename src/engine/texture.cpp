#include "engine/texture.hpp"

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

void Texture::_restore() const {
    if (has_pixels() || !remake_) return;
    std::optional<Image> img = remake_();
    if (img && img->width() == width_ && img->height() == height_) {
        image_ = std::move(*img);
        image_.touch_past(dropped_version_);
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
    dropped_version_ = std::max(dropped_version_, image_.version());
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
