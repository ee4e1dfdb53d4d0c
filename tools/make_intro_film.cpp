// The intro film: 145 pictures (assets/video/frames/f001.jpg ... f145.jpg, at the view's own
// 1080 x 1920, so they are as sharp as the interface) and its six-second sound track
// (assets/video/intro.ogg, Ogg Vorbis), drawn with the game's own drawing kit through the
// off-screen renderer and made from the synthesiser's recipes. A night street with the pizzeria's
// neon and the rider's scooter parked in front of it, the rider's stare into the camera, a cut to
// the rider in the saddle, the kick start with smoke and a red glare, the headlight coming on, and
// the game's logo where the menu shows it. The scooter, parked and ridden, is the game's own,
// from the two pictures make-assets rasterises (reference/rider/zelmor.svg and zelmor-parked.svg).
// Everything is seeded and the Ogg stream has a fixed serial number: the same bytes on every run.
// Usage: make_intro_film [assets folder [folder of the rasterised sources]]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

#include "engine/app.hpp"
#include "engine/label.hpp"
#include "engine/log.hpp"
#include "game/app_info.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/art/zelmor_art.hpp"
#include "game/intro/intro.hpp"
#include "game/sound/sound_synth.hpp"

namespace {

using eng::Color;
using eng::Vec2;
using zelmor::DrawUtils;
using zelmor::Intro;
using zelmor::Palette;
using Points = DrawUtils::Points;

constexpr int OUT_W = 1080, OUT_H = 1920, QUALITY = 80;
// Below a step of the 8-bit scale, a seeded grain over every picture: the slow dark gradients of
// the glows and the sky would otherwise come out of the JPEG as bands of 8 x 8 blocks.
constexpr double GRAIN = 1.6 / 255;
// The film's shots, by picture (1-based, first picture of each).
constexpr int PORTRAIT_FROM = 35, STREET_AGAIN = 71, HEADLIGHT_AT = 122;
// The scooter seen from behind: the rider picture 430 px wide standing on y 1800 of the view.
constexpr double PHOTO_W = 430, PHOTO_BOTTOM = 1800;

double photo_h() { return PHOTO_W * zelmor::Rider::photo_aspect(); }
// The camera's shake at the kick start and the rider settling into the saddle, which the scooter's
// own pictures share.
double photo_top() { return PHOTO_BOTTOM - photo_h(); }
// A point of the rider picture (fractions of it) in the view.
Vec2 on_photo(double fx, double fy) { return {540 + (fx - 0.5) * PHOTO_W, photo_top() + fy * photo_h()}; }
Vec2 exhaust() { return on_photo(0.8, 0.72); }
Vec2 tail_lamp() { return on_photo(0.5, 0.785); }

double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The street in perspective: x lateral from the road's middle, y height, z depth (metres); the
// eye 1.4 m up, behind the scooter, which stands in the left lane in front of the pizzeria (not on
// the lane line).
constexpr Vec2 VANISH{540, 860};
constexpr double FOCAL = 700, EYE = 1.4, SCOOTER_X = -2.0;
Vec2 project(double x, double y, double z) {
    z = std::max(z, 0.4);
    return {VANISH.x + (x - SCOOTER_X) * FOCAL / z, VANISH.y + (EYE - y) * FOCAL / z};
}

// The scooter's two pictures, cut and scaled alike so that they lie on each other exactly.
struct ScooterPictures {
    eng::TextureRef parked, ridden;
};
ScooterPictures& scooter_pictures() {
    static ScooterPictures pictures;
    return pictures;
}

// Below this alpha a pixel is resampling dust (as prepare_sprites counts it).
constexpr uint8_t DUST_ALPHA = 3;

eng::Image without_dust(eng::Image img) {
    uint8_t* p = img.data();
    for (size_t i = 0; i < img.byte_size(); i += 4)
        if (p[i + 3] < DUST_ALPHA) p[i] = p[i + 1] = p[i + 2] = p[i + 3] = 0;
    img.touch();
    return img;
}

bool load_scooter_pictures(const std::string& raw) {
    auto parked = eng::Image::load(raw + "/zelmor-parked.png"), ridden = eng::Image::load(raw + "/zelmor.png");
    if (!parked || !ridden || parked->width() != ridden->width() || parked->height() != ridden->height()) {
        std::fprintf(stderr, "the scooter's pictures are missing or differ in size under %s\n", raw.c_str());
        return false;
    }
    // Both cut to the rectangle the ridden one uses, as the rider photo is cut.
    const eng::Rect2 used = without_dust(*ridden).used_rect();
    auto cut = [&used](const eng::Image& img) {
        return eng::Texture::from_image(
            without_dust(img).cropped(int(used.position.x), int(used.position.y), int(used.size.x), int(used.size.y)));
    };
    scooter_pictures() = {cut(*parked), cut(*ridden)};
    return true;
}

// A round light or shade drawn as rings with a colour at every corner, `at` giving the colour at a
// fraction of the radius: smooth at any size, where the kit's small glow textures, magnified a
// score of times over a whole picture, show their texels as a grid of blocks.
void draw_rings(eng::Canvas& c, Vec2 centre, double radius, const std::function<Color(double)>& at) {
    constexpr int RINGS = 48, SEGMENTS = 96;
    c.set_antialiased(false); // the quads meet edge to edge
    for (int i = 0; i < RINGS; ++i) {
        const double d0 = double(i) / RINGS, d1 = double(i + 1) / RINGS;
        const Color c0 = at(d0), c1 = at(d1);
        for (int k = 0; k < SEGMENTS; ++k) {
            const Vec2 u0 = Vec2::from_angle(eng::TAU * k / SEGMENTS),
                       u1 = Vec2::from_angle(eng::TAU * (k + 1) / SEGMENTS);
            c.draw_polygon_colors({centre + u0 * (radius * d0), centre + u1 * (radius * d0),
                                   centre + u1 * (radius * d1), centre + u0 * (radius * d1)},
                                  {c0, c0, c1, c1});
        }
    }
    c.set_antialiased(true);
}

// The kit's glow (its alpha falls as the cube of the distance to the rim), as rings when large.
void glow(eng::Canvas& c, Vec2 centre, double radius, Color colour) {
    if (radius < 160) {
        DrawUtils::draw_glow(c, centre, radius, colour);
        return;
    }
    draw_rings(c, centre, radius, [colour](double d) { return colour.with_alpha(colour.a * std::pow(1 - d, 3)); });
}

// A grain of a step or two of the 8-bit scale, the same on every run.
void add_grain(eng::Image& img, int picture) {
    eng::Rng r = DrawUtils::rng(90000 + uint64_t(picture));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double g = (r.randf() - r.randf()) * GRAIN;
            eng::Color c = img.get_pixel(x, y);
            img.set_pixel(
                x, y, {std::clamp(c.r + g, 0.0, 1.0), std::clamp(c.g + g, 0.0, 1.0), std::clamp(c.b + g, 0.0, 1.0), 1});
        }
}

void quad(eng::Canvas& c, Vec2 a, Vec2 b, Vec2 d, Vec2 e, Color colour) { c.draw_polygon({a, b, d, e}, colour); }

// One picture of the film, redrawn for every picture number.
class FilmPicture : public eng::CanvasItem {
public:
    int picture = 1;
    FilmPicture() : eng::CanvasItem("film") {}

    void draw(eng::Canvas& c) override {
        if (picture >= PORTRAIT_FROM && picture < STREET_AGAIN) _portrait(c);
        else _street(c);
    }

private:
    double _seconds() const { return (picture - 1) / Intro::FPS; }

    void _street(eng::Canvas& c) {
        // A slow push in; the kick start shakes the camera for a moment.
        const double t = _seconds();
        const double zoom = 1.0 + 0.05 * smooth(0, 6, t);
        Vec2 shake;
        if (picture >= Intro::KICK_AT && picture < Intro::KICK_AT + 9) {
            eng::Rng r = DrawUtils::rng(1000 + uint64_t(picture));
            const double s = 14 * std::exp(-(picture - Intro::KICK_AT) / 3.0);
            shake = {r.randf_range(-s, s), r.randf_range(-s, s)};
        }
        const Vec2 pivot{540, 1250};
        c.draw_set_transform(pivot * (1 - zoom) + shake, 0, {zoom, zoom});
        _sky(c);
        _road(c);
        _buildings(c);
        _lamps(c);
        _beam(c);
        _scooter(c);
        c.draw_set_transform({0, 0});
    }

    void _sky(eng::Canvas& c) {
        const Color top = Palette::SKY_TOP, low{0.2, 0.09, 0.17, 1};
        c.draw_polygon_colors({{-200, -200}, {1280, -200}, {1280, 900}, {-200, 900}}, {top, top, low, low});
        eng::Rng r = DrawUtils::rng(17);
        for (int i = 0; i < 70; ++i) {
            const Vec2 p{r.randf_range(300, 780), r.randf_range(0, 700)};
            const double twinkle = 0.5 + 0.5 * std::sin(picture * 0.4 + i * 1.7);
            c.draw_circle(p, r.randf_range(1.0, 2.4), Palette::PAPER.with_alpha(0.25 + 0.35 * twinkle));
        }
        c.set_blend(eng::BlendMode::ADD);
        glow(c, VANISH + Vec2{0, 20}, 520, Palette::HAZE.with_alpha(0.35));
        c.set_blend(eng::BlendMode::MIX);
    }

    void _road(eng::Canvas& c) {
        const double far = 90;
        quad(c, project(-4, 0, 0.5), project(4, 0, 0.5), project(4, 0, far), project(-4, 0, far), Palette::ASPHALT);
        for (double s : {-1.0, 1.0}) {
            quad(c, project(s * 4, 0, 0.5), project(s * 6.5, 0, 0.5), project(s * 6.5, 0, far), project(s * 4, 0, far),
                 Palette::CURB);
            c.draw_line(project(s * 4, 0.02, 0.6), project(s * 4, 0.02, far), Palette::LANE_LINE.with_alpha(0.45), 3,
                        true);
        }
        for (double z = 1.5; z < far; z += 4.5)
            quad(c, project(-0.08, 0, z), project(0.08, 0, z), project(0.08, 0, z + 2.2), project(-0.08, 0, z + 2.2),
                 Palette::LANE_LINE);
    }

    void _buildings(eng::Canvas& c) {
        eng::Rng r = DrawUtils::rng(42);
        for (double side : {-1.0, 1.0}) {
            const double x = side * 6.5;
            for (double z = 0.5; z < 90; z += 7) {
                const double h = r.randf_range(11, 19), shade = r.randf_range(0.8, 1.25);
                const Color wall{Palette::BUILDING.r * shade, Palette::BUILDING.g * shade, Palette::BUILDING.b * shade,
                                 1};
                quad(c, project(x, 0, z), project(x, h, z), project(x, h, z + 7), project(x, 0, z + 7), wall);
                for (double y = 4; y + 1.4 < h; y += 3)
                    for (double wz : {z + 1.2, z + 4.2}) {
                        const bool lit = r.randf() < 0.38;
                        if (wz < 3) continue; // too close to the eye to read as a window
                        const Color glass = lit ? Palette::WINDOW_LIT.with_alpha(0.8) : Color{0.05, 0.05, 0.09, 1};
                        quad(c, project(x, y, wz), project(x, y + 1.4, wz), project(x, y + 1.4, wz + 1.5),
                             project(x, y, wz + 1.5), glass);
                    }
            }
        }
        // The pizzeria on the left: a warm shop window, a striped awning and the neon sign.
        quad(c, project(-6.5, 0.4, 7.5), project(-6.5, 3, 7.5), project(-6.5, 3, 13), project(-6.5, 0.4, 13),
             {1.0, 0.62, 0.32, 1});
        c.set_blend(eng::BlendMode::ADD);
        glow(c, project(-6.2, 1.5, 10), 260, Palette::SODIUM.with_alpha(0.45));
        c.set_blend(eng::BlendMode::MIX);
        for (int k = 0; k < 9; ++k) {
            const double z0 = 7.5 + k * 0.61, z1 = z0 + 0.61;
            quad(c, project(-6.5, 3.3, z0), project(-5.1, 2.8, z0), project(-5.1, 2.8, z1), project(-6.5, 3.3, z1),
                 k % 2 ? Palette::PAPER : Color{0.75, 0.12, 0.12, 1});
        }
        _neon(c);
    }

    void _neon(eng::Canvas& c) {
        // The sign hangs square to the street, so it faces the camera; it flickers now and then.
        const Vec2 a = project(-6.4, 6.0, 10), b = project(-2.6, 4.6, 10);
        eng::Rng r = DrawUtils::rng(500 + uint64_t(picture));
        const double on = (picture % 37 == 5 || picture % 53 == 11) ? 0.25 : 1.0;
        DrawUtils::fill_round_rect(c, {a, b - a}, {0.03, 0.03, 0.05, 0.95}, 10);
        c.set_blend(eng::BlendMode::ADD);
        glow(c, (a + b) / 2, (b.x - a.x) * 0.9, Palette::NEON_CYAN.with_alpha(0.35 * on));
        c.set_blend(eng::BlendMode::MIX);
        DrawUtils::stroke_round_rect(c, {a, b - a}, Color{1.0, 0.35, 0.6, 0.9 * on + 0.05}, 4, 10);
        const int size = int((b.y - a.y) * 0.62);
        const Color text = Palette::NEON_CYAN.lerp(Palette::PAPER, 0.35 * r.randf()).with_alpha(0.25 + 0.75 * on);
        c.draw_string(DrawUtils::punch_font(), {a.x, b.y - (b.y - a.y - size * 0.72) / 2}, "PIZZERIA", size, text,
                      eng::HAlign::CENTER, b.x - a.x);
    }

    void _lamps(eng::Canvas& c) {
        for (double z : {6.0, 18.0, 30.0, 42.0, 54.0}) {
            c.draw_line(project(5.9, 0, z), project(5.9, 6.2, z), {0.16, 0.15, 0.2, 1}, std::max(2.0, 90 / z), true);
            c.draw_line(project(5.9, 6.2, z), project(4.4, 6.3, z), {0.16, 0.15, 0.2, 1}, std::max(2.0, 60 / z), true);
            const Vec2 head = project(4.4, 6.2, z);
            c.set_blend(eng::BlendMode::ADD);
            glow(c, head, 2600 / z, Palette::SODIUM.with_alpha(0.55));
            glow(c, project(3.6, 0, z), 3400 / z, Palette::SODIUM.with_alpha(0.16));
            c.set_blend(eng::BlendMode::MIX);
            c.draw_circle(head, std::max(2.0, 110 / z), {1.0, 0.9, 0.7, 1});
        }
    }

    void _beam(eng::Canvas& c) {
        if (picture < HEADLIGHT_AT) return;
        // It catches on the second try.
        const int k = picture - HEADLIGHT_AT;
        if (k == 1 || k == 2) return;
        const double level = 0.42 * smooth(0, 6, k);
        const Color warm = Palette::SODIUM.lerp(Palette::PAPER, 0.5);
        const double x = SCOOTER_X;
        c.set_blend(eng::BlendMode::ADD);
        c.draw_polygon_colors(
            {project(x - 0.6, 0, 2.2), project(x + 0.6, 0, 2.2), project(x + 3.2, 0, 36), project(x - 3.2, 0, 36)},
            {warm.with_alpha(level), warm.with_alpha(level), warm.with_alpha(0), warm.with_alpha(0)});
        glow(c, project(x, 0, 6), 420, warm.with_alpha(level * 0.6));
        c.set_blend(eng::BlendMode::MIX);
    }

    void _scooter(eng::Canvas& c) {
        // One machine: parked and waiting, then, cut straight to it, with the rider in the saddle,
        // the suspension giving a little under him and coming back.
        const ScooterPictures& pictures = scooter_pictures();
        const bool ridden = picture >= Intro::MOUNTED_AT;
        double dip = 0;
        if (ridden && picture < Intro::MOUNTED_AT + 8) {
            const double k = (picture - Intro::MOUNTED_AT) / 8.0;
            dip = 9 * std::sin(k * 3.14159265) * (1 - k);
        }
        DrawUtils::fill_ellipse(c, on_photo(0.5, 0.97), {PHOTO_W * 0.34, 26}, {0, 0, 0, 0.35});
        if (const eng::TextureRef& tex = ridden ? pictures.ridden : pictures.parked)
            c.draw_texture_rect(tex, {{540 - PHOTO_W / 2, photo_top() + dip}, {PHOTO_W, photo_h()}},
                                {0.8, 0.8, 0.88, 1});
        // The tail lamp: dim while it waits, lit with the key, flaring at the kick start.
        double glare = ridden ? 0.5 : 0.2;
        if (picture >= Intro::KICK_AT) glare += 1.6 * std::exp(-(picture - Intro::KICK_AT) / 4.0);
        c.set_blend(eng::BlendMode::ADD);
        glow(c, tail_lamp() + Vec2{0, dip}, 90 + 120 * std::max(0.0, std::min(1.0, glare - 0.5)),
             Palette::BRAKE.with_alpha(std::min(1.0, glare)));
        c.set_blend(eng::BlendMode::MIX);
        _smoke(c);
    }

    void _smoke(eng::Canvas& c) {
        if (picture < Intro::KICK_AT) return;
        // Puffs born every other picture after the kick, rolling back and up, growing and thinning.
        for (int born = Intro::KICK_AT; born <= picture; born += 2) {
            eng::Rng r = DrawUtils::rng(7000 + uint64_t(born));
            const double age = (picture - born) / Intro::FPS;
            if (age > 1.2) continue;
            const Vec2 drift{r.randf_range(60, 170), r.randf_range(-120, -20)};
            const double burst = born < Intro::KICK_AT + 6 ? 1.6 : 1.0;
            const Vec2 p = exhaust() + drift * (age * burst);
            const double radius = (30 + 150 * age) * burst;
            const double alpha = 0.5 * (1 - age / 1.2);
            glow(c, p, radius, Color{0.62, 0.6, 0.66, alpha});
        }
    }

    void _portrait(eng::Canvas& c) {
        // A dark close-up lit from the upper left; the face is a child (below), this is the room.
        c.draw_rect({{-100, -100}, {1280, 2120}}, {0.035, 0.03, 0.05, 1});
        c.set_blend(eng::BlendMode::ADD);
        glow(c, {120, 420}, 1100, Palette::SODIUM.with_alpha(0.28));
        c.set_blend(eng::BlendMode::MIX);
    }
};

// Over the face: its cigarette smoke, the ember's breath, and the vignette.
class PortraitOverlay : public eng::CanvasItem {
public:
    int picture = 1;
    eng::Vec2 face_origin;
    double face_scale = 1;
    PortraitOverlay() : eng::CanvasItem("overlay") {}
    void draw(eng::Canvas& c) override {
        if (picture < PORTRAIT_FROM || picture >= STREET_AGAIN) return;
        auto at = [this](double x, double y) { return face_origin + Vec2{zelmor::ZelmorArt::CX + x, y} * face_scale; };
        const double breath = 0.5 + 0.5 * std::sin(picture * 0.35);
        c.set_blend(eng::BlendMode::ADD);
        glow(c, at(128, 320), 40 * face_scale * (0.8 + 0.4 * breath), Color{1.0, 0.45, 0.15, 0.5 + 0.4 * breath});
        c.set_blend(eng::BlendMode::MIX);
        for (int born = PORTRAIT_FROM - 24; born <= picture; born += 3) {
            eng::Rng r = DrawUtils::rng(300 + uint64_t(born));
            const double age = (picture - born) / Intro::FPS;
            if (age > 1.6) continue;
            const Vec2 p = at(140 + r.randf_range(-10, 30) + 40 * age, 160 - 160 * age);
            glow(c, p, (24 + 60 * age) * face_scale, Color{0.8, 0.8, 0.85, 0.18 * (1 - age / 1.6)});
        }
        // The vignette: the kit's hole, as rings (see draw_rings).
        draw_rings(c, {540, 900}, 1700, [](double d) {
            const double a = std::clamp((d - 0.18) / 0.46, 0.0, 1.0);
            return Color{0, 0, 0, a * a * 0.96};
        });
        c.draw_rect({{-100, -100}, {1280, 100 + 900 - 1700}}, {0, 0, 0, 0.96});
        c.draw_rect({{-100, 900 + 1700}, {1280, 400}}, {0, 0, 0, 0.96});
    }
};

// The game's logo as the menu shows it (see Game::_build_menu): the interface font in paper with
// its warm shadow, fitted 90 px inside the width, in the band from 0.045 of the height, at the
// interface's opacity. The film ends on it, and the menu comes up over it.
constexpr int LOGO_FROM = 128, LOGO_FULL = 140;
eng::Label* make_logo(eng::CanvasItem& parent) {
    auto* logo = parent.make_child<eng::Label>();
    const eng::FontRef font = DrawUtils::ui_font();
    logo->font = font;
    int size = 230;
    while (font && size > 14 && font->measure("ZELMOR", size) > OUT_W - 90) size -= 2;
    logo->font_size = size;
    logo->font_color = Palette::PAPER;
    logo->shadow_color = Color{0.32, 0.17, 0.09, 0.95};
    logo->shadow_offset = Vec2{12, 14};
    logo->shadow_outline_size = 2;
    logo->line_spacing = -2;
    logo->h_align = eng::HAlign::CENTER;
    logo->full_width = true;
    logo->set_box({0, 0.045 * OUT_H}, {double(OUT_W), 260});
    logo->set_text("ZELMOR");
    return logo;
}

// The root: the picture, the face (only in the close-up), its overlay and the logo.
class Film : public eng::CanvasItem {
public:
    FilmPicture* picture = nullptr;
    zelmor::ZelmorArt* face = nullptr;
    PortraitOverlay* overlay = nullptr;
    eng::Label* logo = nullptr;
    Film() : eng::CanvasItem("Film") {
        picture = make_child<FilmPicture>();
        face = make_child<zelmor::ZelmorArt>();
        overlay = make_child<PortraitOverlay>();
        logo = make_logo(*this);
    }
    void show(int n) {
        picture->picture = overlay->picture = n;
        picture->queue_redraw();
        overlay->queue_redraw();
        constexpr double INTERFACE_OPACITY = 0.78; // the HUD's own (Game::_build_hud)
        logo->visible = n >= LOGO_FROM;
        logo->modulate.a = INTERFACE_OPACITY * smooth(LOGO_FROM, LOGO_FULL, n);
        const bool close_up = n >= PORTRAIT_FROM && n < STREET_AGAIN;
        face->visible = close_up;
        // A slow push towards the eyes; the stare pulls in sharply and holds.
        const double t = (n - PORTRAIT_FROM) / double(STREET_AGAIN - PORTRAIT_FROM);
        double s = 1.7 + 0.22 * t;
        if (n >= Intro::STARE_AT) s += 0.14 * (1 - std::exp(-(n - Intro::STARE_AT) / 2.0));
        // Keep the eyes (face point (290, 200)) at (540, 820).
        face->scale = {s, s};
        face->position = Vec2{540, 820} - Vec2{zelmor::ZelmorArt::CX, 200} * s;
        overlay->face_origin = face->position;
        overlay->face_scale = s;
    }
};

// ---- the sound track

std::vector<double> samples(const eng::AudioClip& clip) { return zelmor::SoundSynth::samples_of(clip); }

void add_at(std::vector<double>& buf, const std::vector<double>& clip, double at, double gain, double rate = 1.0) {
    const long first = long(at * zelmor::SoundSynth::RATE);
    for (size_t i = 0;; ++i) {
        const double src = i * rate;
        const size_t k = size_t(src);
        if (k + 1 >= clip.size()) break;
        const long idx = first + long(i);
        if (idx < 0) continue;
        if (idx >= long(buf.size())) break;
        const double frac = src - double(k);
        buf[size_t(idx)] += gain * (clip[k] * (1 - frac) + clip[k + 1] * frac);
    }
}

std::vector<double> sound_track() {
    using S = zelmor::SoundSynth;
    const int rate = S::RATE;
    const double length = Intro::FRAMES / Intro::FPS;
    std::vector<double> buf(size_t(length * rate), 0.0);
    eng::Rng rng = DrawUtils::rng(2024);
    // The street at night: far traffic, a low drone of the engine loop slowed right down.
    const std::vector<double> engine = samples(S::engine_loop());
    for (double t = 0; t < length; t += 1.0) add_at(buf, engine, t, 0.16, 0.5);
    // A car going by down the street while the scooter waits: the opening is not silence, and the
    // hiss carries on a phone's speaker, where the drone does not.
    {
        constexpr double PASS = 1.35;
        std::vector<double> passing(size_t(PASS * rate));
        eng::Rng hiss = DrawUtils::rng(77);
        double dull = 0;
        for (size_t i = 0; i < passing.size(); ++i) {
            const double t = double(i) / rate, swell = std::sin(3.14159265358979 * t / PASS);
            dull += 0.2 * (hiss.randf_range(-1.0, 1.0) - dull); // far off: the top of the hiss is gone
            passing[i] = dull * swell * swell;
        }
        add_at(buf, passing, 0.05, 0.25);
    }
    // The close-up: two heartbeats.
    for (double at : {PORTRAIT_FROM / Intro::FPS, PORTRAIT_FROM / Intro::FPS + 0.32, 2.3, 2.62}) {
        S::add_voice(buf, S::Voice::KICK, at, 0.2, 48, 0.55, rng);
        S::add_voice(buf, S::Voice::BASS, at, 0.3, 55, 0.12, rng);
    }
    // The rider drops into the saddle.
    S::add_voice(buf, S::Voice::KICK, (Intro::MOUNTED_AT - 1) / Intro::FPS, 0.2, 40, 0.4, rng);
    // The kick start catches: a cough, then the engine idling up.
    const double kick = (Intro::KICK_AT - 1) / Intro::FPS;
    add_at(buf, samples(S::boom()), kick, 0.7);
    for (double t = kick + 0.12; t < length; t += 0.25) {
        const double k = std::min(1.0, (t - kick) / 1.2);
        add_at(buf, engine, t, 0.12 + 0.2 * k, 0.8 + 0.3 * k);
    }
    // The headlight: a click and the film's chord.
    const double light = (HEADLIGHT_AT - 1) / Intro::FPS;
    add_at(buf, samples(S::tones({{1568, 0.03}}, 0.5)), light, 1.0);
    const double chord[] = {220.0, 261.63, 329.63, 440.0, 523.25};
    for (int i = 0; i < 5; ++i) S::add_voice(buf, S::Voice::ARP, light + 0.16 + 0.09 * i, 0.5, chord[i], 0.12, rng);
    S::add_voice(buf, S::Voice::BASS, light + 0.16, 0.7, 110, 0.2, rng);
    // Fade the last tenth of a second so the track ends without a click.
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = double(i) / rate;
        buf[i] = std::clamp(buf[i] * std::min(1.0, (length - t) / 0.1), -1.0, 1.0);
    }
    return buf;
}

bool write_ogg(const std::string& path, const std::vector<double>& pcm, int rate) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.3f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "ZELMOR intro");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5a454c4d); // a fixed serial number, so every run writes the same bytes
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    ogg_page og;
    ogg_packet op, oc, ob;
    vorbis_analysis_headerout(&vd, &vc, &op, &oc, &ob);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &oc);
    ogg_stream_packetin(&os, &ob);
    while (ogg_stream_flush(&os, &og)) {
        std::fwrite(og.header, 1, size_t(og.header_len), f);
        std::fwrite(og.body, 1, size_t(og.body_len), f);
    }
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t n = std::min<size_t>(1024, pcm.size() - at);
        if (n == 0) vorbis_analysis_wrote(&vd, 0);
        else {
            float** in = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) in[0][i] = float(pcm[at + i]);
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    std::fwrite(og.header, 1, size_t(og.header_len), f);
                    std::fwrite(og.body, 1, size_t(og.body_len), f);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string assets = argc > 1 ? argv[1] : std::string(ZELMOR_SOURCE_DIR) + "/assets";
    const std::string raw = argc > 2 ? argv[2] : std::string(ZELMOR_SOURCE_DIR) + "/build/assets/raw";
    const std::string frames = assets + "/video/frames";
    std::filesystem::create_directories(frames);
    const std::string scratch = (std::filesystem::temp_directory_path() / "zelmor-film").string();

    eng::Options options;
    options.fixed_fps = 24;
    options.seed = 1;
    options.user_data = scratch;
    eng::App app(options, zelmor::app_info(), eng::App::Display::OFFSCREEN);
    if (!app.error().empty()) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 1;
    }
    if (!load_scooter_pictures(raw)) return 1;
    Intro::set_frames_dir(frames);
    Film* film = app.tree().set_root(std::make_unique<Film>());
    size_t bytes = 0;
    for (int n = 1; n <= Intro::FRAMES; ++n) {
        film->show(n);
        app.step_frame(1.0 / Intro::FPS);
        std::optional<eng::Image> view = app.renderer().capture_view(app.tree());
        if (!view) {
            std::fprintf(stderr, "picture %d not drawn\n", n);
            return 1;
        }
        const std::string path = Intro::frame_path(n);
        eng::Image out =
            view->width() == OUT_W && view->height() == OUT_H ? std::move(*view) : view->resized(OUT_W, OUT_H);
        add_grain(out, n);
        if (!out.save_jpeg(path, QUALITY)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        bytes += std::filesystem::file_size(path);
    }
    const std::string ogg = assets + "/" + Intro::SOUND;
    if (!write_ogg(ogg, sound_track(), zelmor::SoundSynth::RATE)) {
        std::fprintf(stderr, "cannot write %s\n", ogg.c_str());
        return 1;
    }
    bytes += std::filesystem::file_size(ogg);
    std::printf("film saved: %d pictures %dx%d and %s, %.1f MB in all\n", Intro::FRAMES, OUT_W, OUT_H, Intro::SOUND,
                bytes / 1048576.0);
    // The game puts its own smoke and glare over these points at the kick start.
    const Vec2 e{exhaust().x / 1080, exhaust().y / 1920}, l{tail_lamp().x / 1080, tail_lamp().y / 1920};
    if ((e - Intro::EXHAUST).length() > 0.005 || (l - Intro::TAIL_LAMP).length() > 0.005)
        std::printf("warning: the film's exhaust is at (%.3f, %.3f) and its tail lamp at (%.3f, %.3f): "
                    "update Intro::EXHAUST and Intro::TAIL_LAMP\n",
                    e.x, e.y, l.x, l.y);
    return 0;
}
