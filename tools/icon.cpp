// The app icon, 1024 x 1024: the rider photo and the headlight beam on the night background,
// both at 2.5 times the in-game size with their origin at (512, 900), as the game lays them out
// (photo 162 units wide, its bottom 26 below the ground line 170 below the origin, multiplied by
// the night tint; the beam's 18 additive fans and its core). Drawn in pixels from the committed
// rider picture, so it needs no window. Usage: icon [assets folder]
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
    return 0;
}
