// A picture in memory: RGBA, 8 bits a channel, straight (not premultiplied) alpha.
// Built pixel by pixel, loaded from PNG or JPEG, saved as PNG.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.hpp"

namespace eng {

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color{0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // A picture of one colour whose pixels are made only when something reads or changes them
    // (a headless renderer's stand-in for what it does not draw, which mostly nobody does). The
    // first read makes them, so a flat picture is not for sharing between threads before that.
    static Image flat(int width, int height, Color colour);
    // Whether this is a flat picture whose pixels are still to be made; and its pixel then.
    bool is_flat() const { return flat_; }
    const std::array<uint8_t, 4>& flat_pixel() const { return flat_pixel_; }

    // Raw bytes, row-major, 4 per pixel (R, G, B, A).
    uint8_t* data() { return _pixels().data(); }
    const uint8_t* data() const { return _pixels().data(); }
    size_t byte_size() const { return size_t(width_) * size_t(height_) * 4; }

    void set_pixel(int x, int y, Color c);
    Color get_pixel(int x, int y) const;
    void set_rgba8(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void fill(Color c);

    // No picture of ours comes near this on either side (the view is 1080 x 1920); a file whose
    // header claims more is refused before it is decoded, since decoding takes its full size in
    // memory (16384 x 16384 is 1 GB of pixels, asked for by a few hundred bytes of header).
    static constexpr int MAX_SIDE = 4096;

    // Loads PNG or JPEG (anything stb_image reads). Returns nothing and logs a warning on failure,
    // and when the picture is larger than MAX_SIDE either way.
    static std::optional<Image> load(const std::string& path);
    // The two halves of load, for a caller that reads files ahead and decodes later: the file's
    // bytes (false, logged, when it cannot be read or is too large to be a picture of ours), and
    // their decoding (`path` names them in the log).
    static bool read_file(const std::string& path, std::string& bytes);
    // Whether reading `path` may give a picture: the file is there, or the platform fetches such
    // pictures from elsewhere when they are read (the browser's, for the large ones).
    static bool available(const std::string& path);
    static std::optional<Image> decode(const std::string& bytes, const std::string& path);
    static std::optional<Image> load_from_memory(const uint8_t* bytes, size_t size);
    // The width and height a file would decode to, read from its header alone; nothing when the
    // file is missing or not a picture.
    static std::optional<std::pair<int, int>> probe_size(const std::string& path);
    bool save_png(const std::string& path) const;
    // The PNG file's bytes; empty when there is nothing to encode.
    std::string encode_png() const;
    bool save_jpeg(const std::string& path, int quality = 90) const;

    // Lanczos (a = 3) resampling to the new size.
    Image resized(int new_width, int new_height) const;
    // The smallest rectangle holding every pixel with alpha above the threshold (0 when none).
    Rect2 used_rect(uint8_t alpha_threshold = 0) const;
    Image cropped(int x, int y, int w, int h) const;
    Image cropped_to_used(uint8_t alpha_threshold = 0) const;

    // Bumped on every change, so textures know when to upload again.
    uint64_t version() const { return version_; }
    void touch() { ++version_; }
    // For a picture made again in place of one whose version a renderer already holds.
    void touch_past(uint64_t version) { version_ = std::max(version_, version) + 1; }

private:
    std::vector<uint8_t>& _pixels() const {
        if (flat_) _make_flat();
        return pixels_;
    }
    void _make_flat() const;

    int width_ = 0, height_ = 0;
    mutable std::vector<uint8_t> pixels_;
    mutable bool flat_ = false;
    std::array<uint8_t, 4> flat_pixel_{};
    uint64_t version_ = 1;
};

} // namespace eng
