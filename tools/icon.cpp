// The app icon, 1024 x 1024: the rider photo and the headlight beam on the night background,
// both at 2.5 times the in-game size with their origin at (512, 900), as the game lays them out
// (photo 162 units wide, its bottom 26 below the ground line 170 below the origin, multiplied by
// the night tint; the beam's 18 additive fans and its core). Drawn in pixels from the committed
// rider picture, so it needs no window.
// At 16 to 32 px that picture is a dark square, so the tool also draws icon-small.png, 256 x 256:
// the same scene as a mark of a few flat shapes (the beam a bright wedge, the helmet a white disc
// with its red stripe) laid on a grid of 16 units, so that it scales to 16 and 32 px on whole pixels.
// Usage: icon [assets folder]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/image.hpp"
#include "game/art/palette.hpp"
#include "kit/picture_files.hpp"

namespace {

constexpr int SIDE = 1024;
constexpr double SCALE = 2.5;
const eng::Vec2 ORIGIN{512, 900};

eng::Vec2 quad(eng::Vec2 a, eng::Vec2 c, eng::Vec2 b, double t) {
    double u = 1 - t;
    return a * (u * u) + c * (2 * u * t) + b * (t * t);
}

// Adds one fan of the beam: triangles from the lamp to a 7-point curve, the alpha falling from
// `alpha` at the lamp to 0 on the curve, as the renderer interpolates vertex colours.
void add_fan(std::vector<double>& light, eng::Vec2 left, eng::Vec2 mid, eng::Vec2 right, double alpha) {
    std::array<eng::Vec2, 7> curve;
    for (int i = 0; i < 7; ++i) curve[i] = ORIGIN + quad(left, mid, right, i / 6.0) * SCALE;
    for (int k = 0; k < 6; ++k) {
        eng::Vec2 a = ORIGIN, b = curve[k], c = curve[k + 1];
        double area = (b - a).cross(c - a);
        if (std::fabs(area) < 1e-9) continue;
        int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        int x1 = std::min(SIDE - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        int y1 = std::min(SIDE - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                eng::Vec2 p{x + 0.5, y + 0.5};
                double wa = (b - p).cross(c - p) / area, wb = (c - p).cross(a - p) / area;
                double wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                light[size_t(y) * SIDE + x] += alpha * wa;
            }
    }
}

// The fraction of the pixel (x, y) inside the shape, from 4 x 4 samples.
template <class Inside> double coverage(int x, int y, double unit, Inside inside) {
    int hits = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) hits += inside(eng::Vec2{(x + (i + 0.5) / 4) / unit, (y + (j + 0.5) / 4) / unit});
    return hits / 16.0;
}

template <class Inside> void paint(eng::Image& image, double unit, eng::Color c, Inside inside) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = coverage(x, y, unit, inside) * c.a;
            if (a <= 0) continue;
            eng::Color d = image.get_pixel(x, y);
            const double out = a + d.a * (1 - a);
            auto mix = [&](double s, double t) { return (s * a + t * d.a * (1 - a)) / out; };
            image.set_pixel(x, y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), out});
        }
}

eng::Image small_mark() {
    constexpr int MARK = 256;
    constexpr double UNIT = MARK / 16.0;
    const eng::Color night = zelmor::Palette::NIGHT, sodium = zelmor::Palette::SODIUM;
    eng::Image mark(MARK, MARK);
    // A rounded square, so that the mark keeps its outline on a dark panel too.
    paint(mark, UNIT, night, [](eng::Vec2 p) {
        const double cx = std::clamp(p.x, 3.0, 13.0), cy = std::clamp(p.y, 3.0, 13.0);
        return (p - eng::Vec2{cx, cy}).length() <= 3.0;
    });
    // The beam: from the lamp under the helmet to the top, 12 units wide there.
    auto beam = [](double half_top, double top) {
        return [=](eng::Vec2 p) {
            if (p.y < top || p.y > 10) return false;
            const double half = 1 + (half_top - 1) * (10 - p.y) / (10 - top);
            return std::fabs(p.x - 8) <= half;
        };
    };
    paint(mark, UNIT, sodium, beam(6, 2));
    paint(mark, UNIT, {1.0, 0.88, 0.62, 1}, beam(2.5, 4));
    // The handlebar and its two mirrors, which make the helmet a rider's.
    const eng::Color steel{0.52, 0.55, 0.64, 1};
    paint(mark, UNIT, steel, [](eng::Vec2 p) { return p.y >= 12 && p.y <= 13.25 && std::fabs(p.x - 8) <= 6.5; });
    for (double side : {-1.0, 1.0}) {
        const eng::Vec2 mirror{8 + 5.25 * side, 8.5};
        paint(mark, UNIT, steel, [=](eng::Vec2 p) { return (p - mirror).length() <= 1.25; });
        paint(mark, UNIT, steel,
              [=](eng::Vec2 p) { return std::fabs(p.x - (8 + 5.25 * side)) <= 0.4 && p.y >= 8.5 && p.y <= 12; });
    }
    // The helmet from behind, with a ring of the night round it to part it from the beam.
    const eng::Vec2 centre{8, 11.5};
    paint(mark, UNIT, night, [&](eng::Vec2 p) { return (p - centre).length() <= 4.25; });
    paint(mark, UNIT, {0.86, 0.87, 0.92, 1}, [&](eng::Vec2 p) { return (p - centre).length() <= 3.5; });
    paint(mark, UNIT, zelmor::Palette::BRAKE,
          [&](eng::Vec2 p) { return (p - centre).length() <= 3.5 && std::fabs(p.x - 8) <= 1; });
    return mark;
}

} // namespace

int main(int argc, char** argv) {
    std::string assets = argc > 1 ? argv[1] : std::string(ZELMOR_SOURCE_DIR) + "/assets";
    auto photo = eng::Image::load(assets + "/rider/zelmor.png");
    if (!photo) {
        std::printf("missing rider/zelmor.png\n");
        return 1;
    }
    // The beam as it is drawn at the start of a run: two lanes of 450 px, spread 1.2 lane widths.
    std::vector<double> light(size_t(SIDE) * SIDE, 0.0);
    const double spread = 1.2 * 450, length = 912;
    for (int i = 0; i < 18; ++i) {
        double hw = spread * (1 - 0.78 * (i / 17.0));
        add_fan(light, {-hw, -length}, {0, -850}, {hw, -length}, 0.03);
    }
    add_fan(light, {-0.24 * spread, -0.42 * length}, {0, -0.5 * length}, {0.24 * spread, -0.42 * length}, 0.12);

    const eng::Color night = zelmor::Palette::NIGHT, sodium = zelmor::Palette::SODIUM;
    eng::Image icon(SIDE, SIDE);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            double a = 0.85 * light[size_t(y) * SIDE + x];
            icon.set_pixel(x, y, {night.r + sodium.r * a, night.g + sodium.g * a, night.b + sodium.b * a, 1});
        }

    // The photo: 162 units wide, its bottom edge 26 units below the ground line, tinted for night.
    const double w_units = 162, h_units = w_units * photo->height() / photo->width();
    const int pw = int(std::lround(w_units * SCALE)), ph = int(std::lround(h_units * SCALE));
    eng::Image rider = photo->resized(pw, ph);
    const int left = int(std::lround(ORIGIN.x - 81 * SCALE));
    const int top = int(std::lround(ORIGIN.y + (170 - h_units + 26) * SCALE));
    const eng::Color tint{0.78, 0.79, 0.86};
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            int ix = left + x, iy = top + y;
            if (ix < 0 || iy < 0 || ix >= SIDE || iy >= SIDE) continue;
            eng::Color s = rider.get_pixel(x, y), d = icon.get_pixel(ix, iy);
            icon.set_pixel(ix, iy,
                           {d.r + (s.r * tint.r - d.r) * s.a, d.g + (s.g * tint.g - d.g) * s.a,
                            d.b + (s.b * tint.b - d.b) * s.a, 1});
        }
    if (!zelmor::kit::save_picture(icon, assets + "/icon.png")) return 1;
    std::printf("icon saved %dx%d\n", icon.width(), icon.height());
    const eng::Image mark = small_mark();
    if (!zelmor::kit::save_picture(mark, assets + "/icon-small.png")) return 1;
    std::printf("small icon saved %dx%d\n", mark.width(), mark.height());
    return 0;
}
