#include "game/art/beam.hpp"

#include <map>

#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"

namespace zelmor {

using eng::Vec2;

namespace {

// One fan of the cone: the origin and 7 points on its far curve; the light falls linearly from
// `alpha` at the origin to nothing on the curve.
struct Fan {
    DrawUtils::Points curve;
    double alpha;
};

std::vector<Fan> fans(double spread) {
    std::vector<Fan> out;
    const double L = Beam::LENGTH;
    for (int i = 0; i < 18; ++i) {
        double t = i / 17.0, hw = spread * (1 - 0.78 * t);
        out.push_back({DrawUtils::quad({-hw, -L}, {0, -850}, {hw, -L}, 6), 0.03});
    }
    out.push_back({DrawUtils::quad({-0.24 * spread, -0.42 * L}, {0, -0.5 * L}, {0.24 * spread, -0.42 * L}, 6), 0.12});
    return out;
}

// The light a fan adds at p: its triangles share the origin, so inside triangle (O, a, b) the
// origin's weight is 1 - (u + v) where p = u a + v b.
double fan_light(const Fan& f, Vec2 p) {
    for (size_t k = 0; k + 1 < f.curve.size(); ++k) {
        Vec2 a = f.curve[k], b = f.curve[k + 1];
        double det = a.cross(b);
        if (std::fabs(det) < 1e-9) continue;
        double u = p.cross(b) / det, v = a.cross(p) / det;
        if (u >= 0 && v >= 0 && u + v <= 1) return f.alpha * (1 - u - v);
    }
    return 0;
}

} // namespace

eng::TextureRef Beam::light_texture(double spread) {
    // Eighteen overlapping additive fans would cost the fill of 2.6 screens every frame; their sum
    // is computed once into one picture (at half resolution: it is a soft light) and stamped once.
    static std::map<long, eng::TextureRef> cache;
    long key = std::lround(spread * 8);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const std::vector<Fan> all = fans(spread);
    const int w = std::max(2, int(std::ceil(spread))), h = int(LENGTH / 2);
    eng::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec2 p{(x + 0.5) * 2 * spread / w - spread, (y + 0.5) * LENGTH / h - LENGTH};
            double a = 0;
            for (const Fan& f : all) a += fan_light(f, p);
            img.set_pixel(x, y, Palette::SODIUM.with_alpha(std::min(1.0, a)));
        }
    auto tex = eng::Texture::from_image(std::move(img));
    cache[key] = tex;
    return tex;
}

Beam::Beam(eng::Handle<eng::CanvasItem> rider, double spread)
    : eng::CanvasItem("Beam"), rider_(rider), spread_(spread) {
    blend = eng::BlendMode::ADD;
    modulate.a = 0.85;
}

void Beam::process(double) {
    if (auto* r = rider_.get()) position = r->position + Vec2{0, -70};
}

void Beam::draw(eng::Canvas& canvas) {
    // Stamped as its whole rectangle: the software renderer copies a rectangle about three times
    // faster per pixel than it fills a textured triangle, so the square beats the triangle that
    // holds the fans despite twice the pixels (see bench/scene_bench).
    canvas.draw_texture_rect(light_texture(spread_), {-spread_, -LENGTH, 2 * spread_, LENGTH});
}

} // namespace zelmor
