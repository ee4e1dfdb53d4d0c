/*
 * Creates, loads, saves, crops and rescales pictures held as tightly packed rows of four-byte
 * pixels. A flat picture keeps a single pixel until something asks _pixels() for the buffer, and
 * _make_flat then fills it, even from a const method. Loading runs from read_file through decode
 * to from_stb, with the header's size checked before the pixels are unpacked. set_rgba8 and fill
 * raise the version themselves, whereas code that writes through data() has to call touch()
 * afterwards.
 */
#include "engine/image.hpp"

#include <climits>
#include <cstring>
#include <filesystem>
#include <stb_image.h>
#include <stb_image_write.h>
#include <system_error>

#include "engine/atomic_file.hpp"
#include "engine/detail/picture_source.hpp"
#include "engine/log.hpp"

namespace eng {

// Clamps before scaling, so 1.7 gives 255 rather than wrapping, and rounds to nearest: 0.5 gives
// 127.5 and so 128.
static uint8_t to8(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Negative sides count as 0. The buffer is allocated here, so fill writes the colour at once and a
// picture with any pixels does not start out flat.
Image::Image(int width, int height, Color fill_colour)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {
    fill(fill_colour);
}

// Leaves pixels_ empty and stores only the colour, so the cost is the same for any size.
Image Image::flat(int width, int height, Color c) {
    Image img;
    img.width_ = std::max(0, width);
    img.height_ = std::max(0, height);
    img.flat_ = true;
    img.flat_pixel_ = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    return img;
}

// Works on pixels_ directly, as _pixels() is what calls it. The version stays put because the
// picture looks the same before and after.
void Image::_make_flat() const {
    flat_ = false;
    const size_t n = byte_size();
    pixels_.resize(n);
    // One pixel, then the filled part copied onto the rest, doubling: a picture of millions of
    // pixels costs a few block copies rather than a byte loop.
    if (n >= 4) {
        std::memcpy(pixels_.data(), flat_pixel_.data(), 4);
        // For three pixels, 12 bytes: 4 are copied at offset 4, then 4 more at offset 8, where min
        // trims the block to what is left.
        for (size_t done = 4; done < n; done *= 2)
            std::memcpy(pixels_.data() + done, pixels_.data(), std::min(done, n - done));
    }
}

void Image::set_pixel(int x, int y, Color c) { set_rgba8(x, y, to8(c.r), to8(c.g), to8(c.b), to8(c.a)); }

void Image::set_rgba8(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // A point outside is ignored and does not raise the version, so callers may draw over the
    // edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Asking for the buffer first turns a flat picture into real pixels; y is widened before
    // multiplying so the index is not computed in int.
    uint8_t* p = &_pixels()[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
    ++version_;
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // A flat picture answers from its one pixel, without building the buffer.
    const uint8_t* p = flat_ ? flat_pixel_.data() : &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

void Image::fill(Color c) {
    const bool was_flat = flat_;
    flat_pixel_ = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    flat_ = true;
    // A picture that was flat, or has no buffer, only changes its stored colour and stays flat.
    if (!was_flat && !pixels_.empty()) _make_flat(); // the memory is there already: filled now
    ++version_;
}

// Takes ownership of stb's buffer and frees it after copying. The data must have four channels
// whatever the file had, which is why the callers pass 4 as the last argument to stb.
static std::optional<Image> from_stb(unsigned char* data, int w, int h) {
    if (!data) return std::nullopt;
    Image img(w, h);
    std::copy(data, data + static_cast<size_t>(w) * h * 4, img.data());
    stbi_image_free(data);
    img.touch();
    return img;
}

// Whether a picture of this size may be decoded; says why not in the log.
static bool fits(int w, int h, const char* what) {
    if (w <= Image::MAX_SIDE && h <= Image::MAX_SIDE) return true;
    log_warning("picture too large: %s (%d x %d, at most %d x %d)", what, w, h, Image::MAX_SIDE, Image::MAX_SIDE);
    return false;
}

std::optional<Image> Image::load(const std::string& path) {
    std::string bytes;
    if (!read_file(path, bytes)) return std::nullopt;
    return decode(bytes, path);
}

// Streamed pictures are tried first, then the disk. The limit comes to 64 MiB of pixels plus 1
// MiB, 68157440 bytes.
bool Image::read_file(const std::string& path, std::string& bytes) {
    // The file is read once, so the size checked is the size decoded.
    // A file larger than the largest picture it may hold, uncompressed, is none of ours either.
    constexpr size_t MAX_FILE_BYTES = size_t(MAX_SIDE) * MAX_SIDE * 4 + (size_t(1) << 20);
    if (detail::fetch_streamed_picture(path, bytes)) return true;
    const ReadStatus status = read_whole_file(path, bytes, MAX_FILE_BYTES);
    if (status == ReadStatus::OK) return true;
    if (status == ReadStatus::TOO_LARGE)
        log_warning("picture too large: %s (more than %zu bytes)", path.c_str(), MAX_FILE_BYTES);
    else
        log_warning("picture unreadable: %s (%s)", path.c_str(),
                    status == ReadStatus::ABSENT ? "no such file" : "cannot be read");
    return false;
}

bool Image::available(const std::string& path) {
    std::error_code ec;
    // With the error code, a failed lookup counts as no file instead of throwing.
    return std::filesystem::is_regular_file(path, ec) || detail::may_stream_picture(path);
}

std::optional<Image> Image::decode(const std::string& bytes, const std::string& path) {
    int w = 0, h = 0, n = 0;
    // stb takes the length as an int, so a larger buffer would be cut by the conversion.
    if (bytes.size() <= size_t(INT_MAX)) {
        const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
        // A header that cannot be read is not refused here: the load below fails on it and leaves
        // the reason for the log.
        if (stbi_info_from_memory(data, int(bytes.size()), &w, &h, &n) && !fits(w, h, path.c_str()))
            return std::nullopt;
        // The header check has already set w and h, so the order in which these arguments are
        // evaluated does not matter.
        if (auto img = from_stb(stbi_load_from_memory(data, int(bytes.size()), &w, &h, &n, 4), w, h)) return img;
    }
    const char* why = stbi_failure_reason();
    log_warning("picture unreadable: %s (%s)", path.c_str(), why ? why : "not a picture");
    return std::nullopt;
}

// Unlike decode, this logs only a picture that is too large; other failures just return nothing.
std::optional<Image> Image::load_from_memory(const uint8_t* bytes, size_t size) {
    int w = 0, h = 0, n = 0;
    if (size > size_t(INT_MAX)) return std::nullopt;
    if (stbi_info_from_memory(bytes, int(size), &w, &h, &n) && !fits(w, h, "in memory")) return std::nullopt;
    unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
    return from_stb(pixels, w, h);
}

// MAX_SIDE is not applied, so a size returned here does not promise that load will accept the
// file.
std::optional<std::pair<int, int>> Image::probe_size(const std::string& path) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info(path.c_str(), &w, &h, &n) || w <= 0 || h <= 0) return std::nullopt;
    return std::pair{w, h};
}

bool Image::save_png(const std::string& path) const {
    if (empty()) return false;
    // The last argument is the bytes from one row to the next; rows have no padding.
    return stbi_write_png(path.c_str(), width_, height_, 4, data(), width_ * 4) != 0;
}

std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // stb may call append several times, so a failure can leave part of a file in out, which is
    // cleared.
    if (!stbi_write_png_to_func(append, &out, width_, height_, 4, data(), width_ * 4)) out.clear();
    return out;
}

bool Image::save_jpeg(const std::string& path, int quality) const {
    if (empty()) return false;
    return stbi_write_jpg(path.c_str(), width_, height_, 4, data(), quality) != 0;
}

// The rectangle may reach outside the picture; those pixels stay transparent. From a picture 10
// wide, x = 8 and w = 4 copy columns 8 and 9 and leave two clear.
Image Image::cropped(int x, int y, int w, int h) const {
    Image out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            int sx = x + xx, sy = y + yy;
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
            const uint8_t* p = &_pixels()[(static_cast<size_t>(sy) * width_ + sx) * 4];
            out.set_rgba8(xx, yy, p[0], p[1], p[2], p[3]);
        }
    return out;
}

Rect2 Image::used_rect(uint8_t threshold) const {
    // The bounds start inside out, so the first match sets all four, and x1 still at -1 means
    // there was none.
    int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (_pixels()[(static_cast<size_t>(y) * width_ + x) * 4 + 3] > threshold) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    // Both ends are inclusive, hence the + 1: matches at (2, 3) and (5, 3) give position (2, 3)
    // and size 4 by 1.
    return {double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

Image Image::cropped_to_used(uint8_t threshold) const {
    Rect2 r = used_rect(threshold);
    return cropped(int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y));
}

// The product of sinc(x) and sinc(x / 3), with its limit 1 at zero, where the formula would divide
// 0 by 0. It goes negative between 1 and 2, about -0.135 at 1.5, which is where overshoot comes
// from.
static double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    double px = PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

namespace {

// The source samples one destination sample reads, with their normalised weights.
struct Taps {
    // weights[j] belongs to source sample first + j.
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> lanczos_taps(int source_count, int dest_count) {
    std::vector<Taps> taps(static_cast<size_t>(dest_count));
    // Shrinking widens the filter so that each source sample still counts; enlarging keeps it at 3
    // samples a side. From 100 to 50, scale is 2 and support 6, so destination 0 is centred on 1
    // and reads samples 0 to 7.
    const double scale = double(source_count) / dest_count, fscale = std::max(1.0, scale), support = 3.0 * fscale;
    for (int i = 0; i < dest_count; ++i) {
        // Sample i covers i to i + 1, so its middle is i + 0.5; leaving out the half would shift
        // the picture.
        const double centre = (i + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(source_count - 1, int(std::ceil(centre + support)));
        std::vector<double> w(static_cast<size_t>(hi - lo + 1));
        double sum = 0;
        for (int j = lo; j <= hi; ++j) sum += (w[size_t(j - lo)] = lanczos3((j + 0.5 - centre) / fscale));
        if (sum == 0) sum = 1;
        Taps& t = taps[size_t(i)];
        t.first = lo;
        // Dividing by the sum makes the weights add up to 1, so the edges, where part of the
        // filter is cut off, do not darken.
        for (double v : w) t.weights.push_back(float(v / sum));
    }
    return taps;
}

} // namespace

// Separable Lanczos in premultiplied space, so transparent pixels do not bleed their colour. In
// floats, a row at a time: only the narrowed picture is held between the passes, so scaling a
// large sprite down costs a fraction of its own size rather than eight times it.
Image Image::resized(int nw, int nh) const {
    // With nothing to sample, the result is still of the size asked for, but transparent.
    if (empty() || nw <= 0 || nh <= 0) return Image(std::max(0, nw), std::max(0, nh));
    // The weights depend only on the column or the row, so they are worked out once and reused
    // throughout the pass.
    const std::vector<Taps> across = lanczos_taps(width_, nw), down = lanczos_taps(height_, nh);
    // Across: each source row, premultiplied, into a row of nw samples.
    std::vector<float> narrow(static_cast<size_t>(nw) * height_ * 4), row(static_cast<size_t>(width_) * 4);
    for (int y = 0; y < height_; ++y) {
        const uint8_t* src = &_pixels()[static_cast<size_t>(y) * width_ * 4];
        for (int x = 0; x < width_; ++x) {
            const float a = src[x * 4 + 3] / 255.0f;
            for (int k = 0; k < 3; ++k) row[size_t(x) * 4 + k] = src[x * 4 + k] / 255.0f * a;
            row[size_t(x) * 4 + 3] = a;
        }
        float* dst = &narrow[static_cast<size_t>(y) * nw * 4];
        for (int i = 0; i < nw; ++i) {
            const Taps& t = across[size_t(i)];
            float acc[4] = {0, 0, 0, 0};
            for (size_t j = 0; j < t.weights.size(); ++j) {
                const float* s = &row[(size_t(t.first) + j) * 4];
                for (int k = 0; k < 4; ++k) acc[k] += s[k] * t.weights[j];
            }
            // Kept unclamped, so overshoot from this pass can still cancel out in the next.
            for (int k = 0; k < 4; ++k) dst[size_t(i) * 4 + k] = acc[k];
        }
    }
    // Down: each output row from the narrowed rows it reads.
    Image out(nw, nh);
    std::vector<float> acc(static_cast<size_t>(nw) * 4);
    for (int y = 0; y < nh; ++y) {
        const Taps& t = down[size_t(y)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t j = 0; j < t.weights.size(); ++j) {
            const float* s = &narrow[(size_t(t.first) + j) * size_t(nw) * 4];
            const float w = t.weights[j];
            for (size_t k = 0; k < acc.size(); ++k) acc[k] += s[k] * w;
        }
        uint8_t* d = out.data() + static_cast<size_t>(y) * nw * 4;
        for (int x = 0; x < nw; ++x, d += 4) {
            const float* p = &acc[size_t(x) * 4];
            // Un-premultiply by the filtered alpha before clamping it: Lanczos overshoots past 1
            // beside hard edges, and dividing by the clamped value would brighten the colour there.
            const double a = p[3];
            // Negative weights can bring alpha to zero or below, where the division would blow up
            // or flip the colour's sign.
            if (a <= 1e-6) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            // With filtered alpha 1.1 and red 0.55, this gives 0.5 and so 128; dividing by a
            // clamped 1 would give 140.
            d[0] = to8(p[0] / a);
            d[1] = to8(p[1] / a);
            d[2] = to8(p[2] / a);
            d[3] = to8(std::min(a, 1.0));
        }
    }
    out.touch();
    return out;
}

} // namespace eng
