#include "engine/image.hpp"

#include <cstring>
#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/log.hpp"

namespace eng {

static uint8_t to8(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

Image::Image(int width, int height, Color fill_colour)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {
    fill(fill_colour);
}

void Image::set_pixel(int x, int y, Color c) { set_rgba8(x, y, to8(c.r), to8(c.g), to8(c.b), to8(c.a)); }

void Image::set_rgba8(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
    ++version_;
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

void Image::fill(Color c) {
    const uint8_t px[4] = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    // One pixel, then the filled part copied onto the rest, doubling: a picture of millions of
    // pixels (a headless bake's flat picture) costs a few block copies rather than a byte loop.
    const size_t n = pixels_.size();
    if (n >= 4) {
        std::memcpy(pixels_.data(), px, 4);
        for (size_t done = 4; done < n; done *= 2)
            std::memcpy(pixels_.data() + done, pixels_.data(), std::min(done, n - done));
    }
    ++version_;
}

static std::optional<Image> from_stb(unsigned char* data, int w, int h) {
    if (!data) return std::nullopt;
    Image img(w, h);
    std::copy(data, data + static_cast<size_t>(w) * h * 4, img.data());
    stbi_image_free(data);
    img.touch();
    return img;
}

std::optional<Image> Image::load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // Decode first: the size is only known once stbi_load has returned.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    auto img = from_stb(pixels, w, h);
    if (!img) log_warning("picture unreadable: %s (%s)", path.c_str(), stbi_failure_reason());
    return img;
}

std::optional<Image> Image::load_from_memory(const uint8_t* bytes, size_t size) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
    return from_stb(pixels, w, h);
}

std::optional<std::pair<int, int>> Image::probe_size(const std::string& path) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(path.c_str(), &w, &h, &n) || w <= 0 || h <= 0) return std::nullopt;
    return std::pair{w, h};
}

bool Image::save_png(const std::string& path) const {
    if (empty()) return false;
    return stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4) != 0;
}

std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &out, width_, height_, 4, pixels_.data(), width_ * 4)) out.clear();
    return out;
}

bool Image::save_jpeg(const std::string& path, int quality) const {
    if (empty()) return false;
    return stbi_write_jpg(path.c_str(), width_, height_, 4, pixels_.data(), quality) != 0;
}

Image Image::cropped(int x, int y, int w, int h) const {
    Image out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            int sx = x + xx, sy = y + yy;
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
            const uint8_t* p = &pixels_[(static_cast<size_t>(sy) * width_ + sx) * 4];
            out.set_rgba8(xx, yy, p[0], p[1], p[2], p[3]);
        }
    return out;
}

Rect2 Image::used_rect(uint8_t threshold) const {
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (pixels_[(static_cast<size_t>(y) * width_ + x) * 4 + 3] > threshold) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

Image Image::cropped_to_used(uint8_t threshold) const {
    Rect2 r = used_rect(threshold);
    return cropped(int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y));
}

static double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    double px = PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Separable Lanczos in premultiplied space, so transparent pixels do not bleed their colour.
Image Image::resized(int nw, int nh) const {
    if (empty() || nw <= 0 || nh <= 0) return Image(std::max(0, nw), std::max(0, nh));
    auto pass = [](const std::vector<double>& src, int sw, int sh, int dw, bool horizontal) {
        int sn = horizontal ? sw : sh, dn = dw;
        int other = horizontal ? sh : sw;
        std::vector<double> dst(static_cast<size_t>(horizontal ? dn * sh : sw * dn) * 4, 0.0);
        double scale = double(sn) / dn, support = 3.0 * std::max(1.0, scale);
        double fscale = std::max(1.0, scale);
        for (int i = 0; i < dn; ++i) {
            double centre = (i + 0.5) * scale;
            int lo = std::max(0, int(std::floor(centre - support))),
                hi = std::min(sn - 1, int(std::ceil(centre + support)));
            double wsum = 0;
            std::vector<double> w(static_cast<size_t>(hi - lo + 1));
            for (int j = lo; j <= hi; ++j) wsum += (w[j - lo] = lanczos3((j + 0.5 - centre) / fscale));
            if (wsum == 0) wsum = 1;
            for (int o = 0; o < other; ++o) {
                double acc[4] = {0, 0, 0, 0};
                for (int j = lo; j <= hi; ++j) {
                    size_t si = horizontal ? (static_cast<size_t>(o) * sw + j) : (static_cast<size_t>(j) * sw + o);
                    for (int k = 0; k < 4; ++k) acc[k] += src[si * 4 + k] * w[j - lo];
                }
                size_t di = horizontal ? (static_cast<size_t>(o) * dn + i) : (static_cast<size_t>(i) * sw + o);
                for (int k = 0; k < 4; ++k) dst[di * 4 + k] = acc[k] / wsum;
            }
        }
        return dst;
    };
    std::vector<double> pre(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < pre.size(); i += 4) {
        double a = pixels_[i + 3] / 255.0;
        for (int k = 0; k < 3; ++k) pre[i + k] = pixels_[i + k] / 255.0 * a;
        pre[i + 3] = a;
    }
    auto h = pass(pre, width_, height_, nw, true);
    auto v = pass(h, nw, height_, nh, false);
    Image out(nw, nh);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            const double* p = &v[(static_cast<size_t>(y) * nw + x) * 4];
            // Un-premultiply by the filtered alpha before clamping it: Lanczos overshoots past 1
            // beside hard edges, and dividing by the clamped value would brighten the colour there.
            double a = p[3];
            if (a <= 1e-6) {
                out.set_rgba8(x, y, 0, 0, 0, 0);
                continue;
            }
            out.set_pixel(x, y, {p[0] / a, p[1] / a, p[2] / a, std::min(a, 1.0)});
        }
    return out;
}

} // namespace eng
