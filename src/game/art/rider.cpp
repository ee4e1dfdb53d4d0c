/*
 * Draws the player in one of two looks and keeps the clocks that animate them. process() advances
 * the clocks, steps the tyre child and asks for a redraw while the sparks fly; draw() then picks
 * the SBRO look first, the photo second, or nothing. The setters redraw only on a real change.
 * Pictures live in function-local statics filled at first use, and plain shapes take their place
 * when loading fails. A photo decoded early travels from decode_photo() through use_photo() into a
 * shared holder, which photo() empties when it makes the texture.
 */
#include "game/art/rider.hpp"

#include <cmath>
#include <utility>

#include "engine/log.hpp"
#include "game/app_info.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"
#include "game/art/tyre.hpp"

namespace zelmor {

using eng::Color;
using eng::Rect2;
using eng::Vec2;

namespace {

constexpr const char* PHOTO_FILE = "rider/zelmor.png";

// The photo use_photo() handed over, until the texture is made.
struct PhotoAhead {
    std::optional<eng::Image> image;
    // Set as photo() starts its one load; from then on use_photo() discards what it gets, since
    // nothing would ever take the image out again.
    bool made = false;
};

// No lock guards the holder, so use_photo() and the first photo() call must not run at the same
// time on different threads.
PhotoAhead& photo_ahead() {
    static PhotoAhead a;
    return a;
}

// With a decoded image the check for the game files is skipped. A null result is kept in the
// callers' statics, so a failed load is neither retried nor reported again.
eng::TextureRef load_picture(const char* relative, std::optional<eng::Image> decoded = std::nullopt) {
    if (!decoded && !game_files_found()) return nullptr; // said once at launch
    auto tex = eng::Texture::load(asset_path(relative), std::move(decoded));
    if (!tex) eng::log_warning("picture missing: %s (drawn as a plain shape)", relative);
    return tex;
}

// Height over width: a 400 by 700 picture gives 1.75. The width test also keeps an empty texture
// from causing a division by zero.
double aspect_of(const eng::TextureRef& tex, double fallback) {
    return tex && tex->width() > 0 ? double(tex->height()) / tex->width() : fallback;
}

// Stand-ins for missing pictures: a scooter and rider seen from behind, and a hulking red figure.
void draw_stand_in_rider(eng::Canvas& canvas, const Rect2& r) {
    // Both helpers work in fractions of the picture's rectangle, so the figure scales with it: in
    // a 162 wide rectangle, 0.5 is 81 from the left.
    auto at = [&r](double fx, double fy) { return r.position + Vec2{fx * r.size.x, fy * r.size.y}; };
    auto box = [&](double fx, double fy, double fw, double fh) {
        return Rect2{at(fx, fy), {fw * r.size.x, fh * r.size.y}};
    };
    DrawUtils::fill_round_rect(canvas, box(0.4, 0.78, 0.2, 0.2), {0.05, 0.05, 0.06, 1}, 10);  // tyre
    DrawUtils::fill_round_rect(canvas, box(0.18, 0.5, 0.64, 0.34), {0.16, 0.17, 0.2, 1}, 24); // body
    DrawUtils::fill_round_rect(canvas, box(0.3, 0.72, 0.4, 0.05), Palette::BRAKE, 4);         // tail lamp
    DrawUtils::fill_round_rect(canvas, box(0.24, 0.2, 0.52, 0.38), {0.2, 0.16, 0.14, 1}, 30); // jacket
    DrawUtils::fill_ellipse(canvas, at(0.5, 0.16), {0.2 * r.size.x, 0.1 * r.size.y}, {0.1, 0.1, 0.12, 1});
}

void draw_stand_in_sbro(eng::Canvas& canvas, const Rect2& r) {
    auto at = [&r](double fx, double fy) { return r.position + Vec2{fx * r.size.x, fy * r.size.y}; };
    DrawUtils::fill_round_rect(canvas, {at(0.15, 0.3), {0.7 * r.size.x, 0.7 * r.size.y}}, {0.55, 0.08, 0.06, 1}, 40);
    DrawUtils::fill_ellipse(canvas, at(0.5, 0.2), {0.18 * r.size.x, 0.14 * r.size.y}, {0.45, 0.06, 0.05, 1});
    DrawUtils::fill_ellipse(canvas, at(0.43, 0.19), {0.03 * r.size.x, 0.015 * r.size.y}, Palette::SODIUM);
    DrawUtils::fill_ellipse(canvas, at(0.57, 0.19), {0.03 * r.size.x, 0.015 * r.size.y}, Palette::SODIUM);
}

} // namespace

const eng::TextureRef& Rider::photo() {
    static eng::TextureRef tex = [] {
        PhotoAhead& a = photo_ahead();
        a.made = true;
        // The exchange leaves the holder empty; a plain move would leave the optional engaged
        // around a moved-from image.
        return load_picture(PHOTO_FILE, std::exchange(a.image, std::nullopt));
    }();
    return tex;
}

const eng::TextureRef& Rider::sbro_picture() {
    static eng::TextureRef tex = load_picture("sbro/sbro.png");
    return tex;
}

// Only reads the file and returns the image, without touching the shared holder or making a
// texture, which is what lets it run off the main thread.
std::optional<eng::Image> Rider::decode_photo() {
    if (!game_files_found()) return std::nullopt;
    return eng::Image::load(asset_path(PHOTO_FILE));
}

void Rider::use_photo(std::optional<eng::Image> decoded) {
    if (!photo_ahead().made) photo_ahead().image = std::move(decoded);
}

// The first call loads the picture if nothing has yet, so asking for the aspect can cost a file
// read.
double Rider::photo_aspect() { return aspect_of(photo(), 1.75); }
double Rider::sbro_aspect() { return aspect_of(sbro_picture(), 1.1); }

Rider::Rider() : eng::CanvasItem("Rider") {
    _tyre_node = make_child<Tyre>();
    _tyre_node->visible = false;
}

void Rider::set_wheelie(bool on) {
    if (wheelie != on) {
        wheelie = on;
        queue_redraw();
    }
}

void Rider::set_boosting(bool on) {
    if (boosting != on) {
        boosting = on;
        queue_redraw();
    }
}

void Rider::set_sbro(bool on) {
    if (sbro == on) return;
    sbro = on;
    if (_tyre_node) _tyre_node->visible = !on;
    queue_redraw();
}

void Rider::process(double delta) {
    // The tyre child shows only when draw() has nothing to paint, that is outside SBRO mode with
    // the rider hidden.
    if (_tyre_node) _tyre_node->visible = !sbro && !show_rider;
    if (sbro) {
        _sbro_clock += delta;
        queue_redraw(); // the sparks change every frame
    }
    _tyre_clock += delta;
    // Three frames of 0.05 seconds each: a clock of 0.12 gives frame 2, and 0.16 wraps round to 0.
    // The child is told only when the number changes.
    int frame = int(std::floor(_tyre_clock / 0.05)) % 3;
    if (frame != tyre_frame) {
        tyre_frame = frame;
        if (_tyre_node) _tyre_node->set_frame(frame);
    }
}

void Rider::draw(eng::Canvas& canvas) {
    if (sbro) _draw_sbro(canvas);
    else if (show_rider) _draw_photo(canvas);
}

void Rider::_draw_sbro(eng::Canvas& canvas) {
    const double width = 320, height = width * sbro_aspect();
    DrawUtils::draw_glow(canvas, {0, H / 2 - 30}, 520, Color{1.0, 0.55, 0.15, 0.28});
    const Rect2 pic{{-0.42 * width, H / 2 - height}, {width, height}};
    if (const auto& tex = sbro_picture()) canvas.draw_texture_rect(tex, pic);
    else draw_stand_in_sbro(canvas, pic);

    // Sparks fly out behind: a new spray every sixtieth of a second of SBRO time.
    eng::Rng rng = DrawUtils::rng(uint64_t(std::floor(_sbro_clock * 60)));
    const Vec2 source{-6, 144};
    for (int i = 0; i < 34; ++i) {
        double a = rng.randf_range(-0.16, 0.62), d = rng.randf_range(20, 260);
        Vec2 dir{std::cos(a), std::sin(a)};
        Vec2 p = source + dir * d;
        // Sparks get longer and fainter with distance: the length factor grows from about 0.48 at
        // 20 to 1.4 at 260, while the fading factor falls from 0.94 to 0.24.
        double length = rng.randf_range(10, 34) * (0.4 + d / 260);
        double heat = rng.randf();
        double alpha = rng.randf_range(0.35, 1.0) * (1 - d / 340);
        double w = rng.randf_range(1.4, 3.6);
        canvas.draw_line(p, p + dir * length, {1.0, 0.45 + 0.45 * heat, 0.15 + 0.2 * heat, alpha}, w, true);
    }
    for (int i = 0; i < 7; ++i) {
        double x = rng.randf_range(20, 240), y = rng.randf_range(-6, 30);
        double rx = rng.randf_range(2, 4);
        double g = rng.randf_range(0.6, 0.9);
        DrawUtils::fill_ellipse(canvas, source + Vec2{x, y}, {rx, 2}, {1.0, g, 0.3, rng.randf_range(0.4, 0.9)});
    }
    DrawUtils::draw_glow(canvas, source + Vec2{26, 8}, 250, {1.0, 0.66, 0.24, 0.9});
    DrawUtils::draw_glow(canvas, source, 120, {1.0, 0.9, 0.6, 0.8});
}

void Rider::_draw_photo(eng::Canvas& canvas) {
    const double lift = wheelie ? 46 : 0;
    const double width = 162, height = width * photo_aspect();
    // At an aspect of 1.75 the photo is 283.5 high, so its top is at -87.5, or -133.5 in a
    // wheelie. Its bottom edge normally hangs 26 below H / 2.
    const Vec2 top_left{-81, H / 2 - height + 26 - lift};
    // The shadow stays on the ground while the photo lifts.
    DrawUtils::fill_ellipse(canvas, {0, H / 2 - 14}, {52, 12}, {0, 0, 0, wheelie ? 0.24 : 0.46});
    const Rect2 pic{top_left, {width, height}};
    if (const auto& tex = photo()) canvas.draw_texture_rect(tex, pic, {0.78, 0.79, 0.86, 1}); // cooled for the night
    else draw_stand_in_rider(canvas, pic);
    // Painted after the photo so that the flames lie over it. flames_unlocked has no setter here,
    // so changing it alone does not ask for a redraw.
    if (boosting && flames_unlocked) _draw_helmet_flames(canvas, top_left, width, height);
}

void Rider::_draw_helmet_flames(eng::Canvas& canvas, Vec2 top_left, double width, double height) {
    // Measured from the photo's corner, which already includes the wheelie lift, so the flames
    // rise with the helmet.
    const Vec2 lid = top_left + Vec2{0.5 * width, 0.245 * height};
    for (int i = 0; i < 5; ++i) {
        // Five flames stand 11 apart, from -22 to 22 around the helmet's middle. Each is 15 wide
        // at the base, so neighbours overlap; odd ones are taller and lighter.
        const double x = lid.x + (i - 2) * 11, tall = i % 2 ? 38 : 26, base = lid.y + 16;
        DrawUtils::Points flame{{x - 7, base}};
        DrawUtils::append_quad(flame, {x - 7, base}, {x - 9, base - 0.55 * tall}, {x + 1, base - tall});
        DrawUtils::append_quad(flame, {x + 1, base - tall}, {x + 9, base - 0.45 * tall}, {x + 8, base});
        Color c = i % 2 ? Color{0.96, 0.58, 0.06, 0.95} : Color{0.96, 0.30, 0.06, 0.95};
        canvas.draw_polygon(flame, c);
    }
}

} // namespace zelmor
