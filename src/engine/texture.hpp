// A picture that can be drawn. Holds its pixels on the CPU; the renderer uploads them on first
// use and again whenever the picture changes (image().version()).
#pragma once

#include <functional>
#include <memory>

#include "engine/image.hpp"

namespace eng {

class Texture;
using TextureRef = std::shared_ptr<Texture>;

class Texture {
public:
    explicit Texture(Image image);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static TextureRef from_image(Image image) { return std::make_shared<Texture>(std::move(image)); }
    // Loads a PNG or JPEG file; nullptr (and a warning) when it cannot be read.
    static TextureRef load(const std::string& path);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    Vec2 size() const { return {double(width()), double(height())}; }
    const Image& image() const { return image_; }
    // Changing the pixels: call touch() on the image afterwards (set_pixel does it itself).
    Image& mutable_image() { return image_; }

    // Renderer-side data: opaque to everyone else. The releaser runs when the texture goes.
    void* gpu_handle = nullptr;
    uint64_t gpu_version = 0;
    uint64_t gpu_owner = 0;
    bool gpu_opaque = false; // every pixel of the uploaded picture has full alpha
    std::function<void(void*)> gpu_release;

    static size_t live_count();

private:
    Image image_;
};

} // namespace eng
