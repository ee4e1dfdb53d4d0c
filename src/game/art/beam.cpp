#include "game/art/beam.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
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

// Eighteen overlapping additive fans would cost the fill of 2.6 screens every frame; their sum is
// computed once into one picture (at half resolution: it is a soft light) and stamped once.
eng::Image light_image(double spread) {
    const std::vector<Fan> all = fans(spread);
    const int w = std::max(2, int(std::ceil(spread))), h = int(Beam::LENGTH / 2);
    eng::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec2 p{(x + 0.5) * 2 * spread / w - spread, (y + 0.5) * Beam::LENGTH / h - Beam::LENGTH};
            double a = 0;
            for (const Fan& f : all) a += fan_light(f, p);
            img.set_pixel(x, y, Palette::SODIUM.with_alpha(std::min(1.0, a)));
        }
    return img;
}

// Pictures by spread: computed on a thread of their own (it takes tens of milliseconds, too long
// for the first frame), made into textures on the main thread when they are ready.
struct Light {
    std::shared_future<eng::Image> image;
    eng::TextureRef texture;
};

Light& light(double spread, bool start_if_missing) {
    static std::map<long, Light> cache;
    Light& l = cache[std::lround(spread * 8)];
    if (!l.texture && !l.image.valid() && start_if_missing)
        l.image = std::async(std::launch::async, [spread] { return light_image(spread); }).share();
    return l;
}

} // namespace

eng::TextureRef Beam::light_texture(double spread) {
    Light& l = light(spread, false);
    if (!l.texture) {
        l.texture = eng::Texture::from_image(l.image.valid() ? l.image.get() : light_image(spread));
        l.texture->set_remake([spread] { return light_image(spread); });
    }
    l.image = {};
    return l.texture;
}

eng::TextureRef Beam::light_texture_if_ready(double spread) {
    Light& l = light(spread, true);
    if (!l.texture && l.image.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return light_texture(spread);
    return l.texture;
}

Beam::Beam(eng::Handle<eng::CanvasItem> rider, double spread, bool lit)
    : eng::CanvasItem("Beam"), rider_(rider), spread_(spread), wants_light_(lit) {
    blend = eng::BlendMode::ADD;
    modulate.a = 0.85;
    if (wants_light_) light_texture_if_ready(spread_); // starts computing the light, off the main thread
}

void Beam::process(double) {
    if (auto* r = rider_.get()) position = r->position + Vec2{0, -70};
    // Drawn without its light until the picture is there.
    if (wants_light_ && !lit_ && light_texture_if_ready(spread_)) {
        lit_ = true;
        queue_redraw();
    }
}

void Beam::draw(eng::Canvas& canvas) {
    auto tex = wants_light_ ? light_texture_if_ready(spread_) : nullptr;
    if (!tex) return;
    // The light lies within the triangle from the lamp to the far corners (the fans' far curve
    // bows in towards the lamp): the picture is stamped in bands across, each as wide as that
    // triangle at the band's far edge and a couple of texels more (what smooth sampling reaches
    // for), so the same light is added for 0.6 of its rectangle's pixels. Rectangles, not the
    // triangle: the software renderer copies a rectangle about three times faster per pixel than
    // it fills a textured triangle (see bench/scene_bench).
    constexpr int BANDS = 6, PAD = 2;
    const int tw = tex->width(), th = tex->height();
    const double texel_x = 2 * spread_ / tw, texel_y = LENGTH / th;
    for (int i = 0; i < BANDS; ++i) {
        const int top = th * i / BANDS, bottom = th * (i + 1) / BANDS;
        const double half = spread_ * (1 - double(top) / th) / texel_x; // in texels, at the band's far edge
        const int left = std::max(0, int(std::floor(tw / 2.0 - half)) - PAD);
        const int right = std::min(tw, int(std::ceil(tw / 2.0 + half)) + PAD);
        const eng::Rect2 src{double(left), double(top), double(right - left), double(bottom - top)};
        canvas.draw_texture_rect(
            tex,
            {-spread_ + left * texel_x, -LENGTH + top * texel_y, (right - left) * texel_x, (bottom - top) * texel_y},
            {1, 1, 1, 1}, src);
    }
}

} // namespace zelmor
