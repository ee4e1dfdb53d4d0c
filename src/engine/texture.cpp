#include "engine/texture.hpp"

namespace eng {

namespace {
size_t texture_count = 0;
}

Texture::Texture(Image image) : image_(std::move(image)) { ++texture_count; }

Texture::~Texture() {
    if (gpu_handle && gpu_release) gpu_release(gpu_handle);
    --texture_count;
}

size_t Texture::live_count() { return texture_count; }

TextureRef Texture::load(const std::string& path) {
    auto img = Image::load(path);
    if (!img) return nullptr;
    return from_image(std::move(*img));
}

} // namespace eng
