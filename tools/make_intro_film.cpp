// The intro film: 145 pictures (assets/video/frames/f001.jpg ... f145.jpg, 720 x 1280, JPEG
// quality 80) and its six-second sound track (assets/video/intro.ogg, Ogg Vorbis), drawn with the
// game's own drawing kit through the off-screen renderer and made from the synthesiser's recipes.
// A night street with the pizzeria's neon, the rider's stare into the camera, the rider getting on
// the scooter, the kick start with smoke and a red glare, the headlight coming on. Everything is
// seeded and the Ogg stream has a fixed serial number: the same bytes on every run.
// Usage: make_intro_film [assets folder]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

#include "engine/app.hpp"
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

constexpr int OUT_W = 720, OUT_H = 1280, QUALITY = 80;
// The film's shots, by picture (1-based, first picture of each).
constexpr int PORTRAIT_FROM = 35, STREET_AGAIN = 71, HEADLIGHT_AT = 122;
// The scooter seen from behind: the rider picture 430 px wide standing on y 1800 of the view.
constexpr double PHOTO_W = 430, PHOTO_BOTTOM = 1800;

double photo_h() { return PHOTO_W * zelmor::Rider::photo_aspect(); }
double photo_top() { return PHOTO_BOTTOM - photo_h(); }
// A point of the rider picture (fractions of it) in the view.
Vec2 on_photo(double fx, double fy) { return {540 + (fx - 0.5) * PHOTO_W, photo_top() + fy * photo_h()}; }
Vec2 exhaust() { return on_photo(0.8, 0.72); }
Vec2 tail_lamp() { return on_photo(0.5, 0.785); }

double smooth(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The street in perspective: x lateral, y height, z depth (metres); the eye 1.4 m up.
constexpr Vec2 VANISH{540, 860};
constexpr double FOCAL = 700, EYE = 1.4;
Vec2 project(double x, double y, double z) {
    z = std::max(z, 0.4);
    return {VANISH.x + x * FOCAL / z, VANISH.y + (EYE - y) * FOCAL / z};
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
        c.draw_set_transform(shake);
        _title(c);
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
        DrawUtils::draw_glow(c, VANISH + Vec2{0, 20}, 520, Palette::HAZE.with_alpha(0.35));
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
        DrawUtils::draw_glow(c, project(-6.2, 1.5, 10), 260, Palette::SODIUM.with_alpha(0.45));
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
        DrawUtils::draw_glow(c, (a + b) / 2, (b.x - a.x) * 0.9, Palette::NEON_CYAN.with_alpha(0.35 * on));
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
            DrawUtils::draw_glow(c, head, 2600 / z, Palette::SODIUM.with_alpha(0.55));
            DrawUtils::draw_glow(c, project(3.6, 0, z), 3400 / z, Palette::SODIUM.with_alpha(0.16));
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
        c.set_blend(eng::BlendMode::ADD);
        c.draw_polygon_colors({project(-0.6, 0, 2.2), project(0.6, 0, 2.2), project(3.2, 0, 36), project(-3.2, 0, 36)},
                              {warm.with_alpha(level), warm.with_alpha(level), warm.with_alpha(0), warm.with_alpha(0)});
        DrawUtils::draw_glow(c, project(0, 0, 6), 420, warm.with_alpha(level * 0.6));
        c.set_blend(eng::BlendMode::MIX);
    }

    void _scooter(eng::Canvas& c) {
        const double mount = smooth(STREET_AGAIN, Intro::MOUNTED_AT, picture);
        // The empty scooter, then the rider settling onto it.
        if (picture < Intro::MOUNTED_AT) _empty_scooter(c);
        if (picture >= STREET_AGAIN && zelmor::Rider::photo()) {
            const double drop = (1 - mount) * -40;
            c.draw_texture_rect(zelmor::Rider::photo(), {{540 - PHOTO_W / 2, photo_top() + drop}, {PHOTO_W, photo_h()}},
                                {0.8, 0.8, 0.88, mount});
        }
        // The tail lamp: a steady glow, flaring at the kick start.
        double glare = 0.5;
        if (picture >= Intro::KICK_AT) glare += 1.6 * std::exp(-(picture - Intro::KICK_AT) / 4.0);
        c.set_blend(eng::BlendMode::ADD);
        DrawUtils::draw_glow(c, tail_lamp(), 90 + 120 * std::min(1.0, glare - 0.5),
                             Palette::BRAKE.with_alpha(std::min(1.0, glare)));
        c.set_blend(eng::BlendMode::MIX);
        _smoke(c);
    }

    void _empty_scooter(eng::Canvas& c) {
        const Color body{0.13, 0.13, 0.16, 1}, dark{0.05, 0.05, 0.06, 1};
        c.set_blend(eng::BlendMode::MIX);
        DrawUtils::fill_ellipse(c, on_photo(0.5, 0.97), {PHOTO_W * 0.34, 26}, {0, 0, 0, 0.45});
        DrawUtils::fill_round_rect(c, {on_photo(0.42, 0.8), {PHOTO_W * 0.16, photo_h() * 0.19}}, dark, 18);
        DrawUtils::fill_round_rect(c, {on_photo(0.24, 0.5), {PHOTO_W * 0.52, photo_h() * 0.32}}, body, 40);
        DrawUtils::fill_round_rect(c, {on_photo(0.3, 0.52), {PHOTO_W * 0.4, photo_h() * 0.12}}, {0.07, 0.06, 0.07, 1},
                                   24);
        const Points screen{on_photo(0.36, 0.3), on_photo(0.64, 0.3), on_photo(0.61, 0.02), on_photo(0.39, 0.02)};
        c.draw_polygon(screen, {0.55, 0.6, 0.75, 0.12});
        Points rim = screen;
        rim.push_back(screen[0]);
        c.draw_polyline(rim, {0.6, 0.65, 0.8, 0.35}, 3, true);
        for (double s : {-1.0, 1.0}) {
            c.draw_line(on_photo(0.5 + s * 0.2, 0.3), on_photo(0.5 + s * 0.36, 0.15), dark, 6, true);
            DrawUtils::fill_ellipse(c, on_photo(0.5 + s * 0.39, 0.14), {34, 20}, {0.08, 0.09, 0.12, 1});
        }
        c.draw_rect({on_photo(0.76, 0.63), {PHOTO_W * 0.08, photo_h() * 0.1}}, {0.45, 0.45, 0.5, 1});
        DrawUtils::fill_round_rect(c, {on_photo(0.38, 0.77), {PHOTO_W * 0.24, photo_h() * 0.025}}, Palette::BRAKE, 6);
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
            DrawUtils::draw_glow(c, p, radius, Color{0.62, 0.6, 0.66, alpha});
        }
    }

    void _title(eng::Canvas& c) {
        if (picture < 128) return;
        const double a = smooth(128, 140, picture);
        c.draw_string(DrawUtils::punch_font(), {6, 332}, "ZELMOR", 190, {0, 0, 0, 0.6 * a}, eng::HAlign::CENTER, 1080);
        c.draw_string(DrawUtils::punch_font(), {0, 324}, "ZELMOR", 190, Palette::SODIUM.with_alpha(a),
                      eng::HAlign::CENTER, 1080);
    }

    void _portrait(eng::Canvas& c) {
        // A dark close-up lit from the upper left; the face is a child (below), this is the room.
        c.draw_rect({{-100, -100}, {1280, 2120}}, {0.035, 0.03, 0.05, 1});
        c.set_blend(eng::BlendMode::ADD);
        DrawUtils::draw_glow(c, {120, 420}, 1100, Palette::SODIUM.with_alpha(0.28));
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
        DrawUtils::draw_glow(c, at(128, 320), 40 * face_scale * (0.8 + 0.4 * breath),
                             Color{1.0, 0.45, 0.15, 0.5 + 0.4 * breath});
        c.set_blend(eng::BlendMode::MIX);
        for (int born = PORTRAIT_FROM - 24; born <= picture; born += 3) {
            eng::Rng r = DrawUtils::rng(300 + uint64_t(born));
            const double age = (picture - born) / Intro::FPS;
            if (age > 1.6) continue;
            const Vec2 p = at(140 + r.randf_range(-10, 30) + 40 * age, 160 - 160 * age);
            DrawUtils::draw_glow(c, p, (24 + 60 * age) * face_scale, Color{0.8, 0.8, 0.85, 0.18 * (1 - age / 1.6)});
        }
        c.draw_texture_rect(DrawUtils::hole_texture(), {{540 - 1700, 900 - 1700}, {3400, 3400}});
        c.draw_rect({{-100, -100}, {1280, 100 + 900 - 1700}}, {0, 0, 0, 0.96});
        c.draw_rect({{-100, 900 + 1700}, {1280, 400}}, {0, 0, 0, 0.96});
    }
};

// The root: the picture, the face (only in the close-up) and its overlay.
class Film : public eng::CanvasItem {
public:
    FilmPicture* picture = nullptr;
    zelmor::ZelmorArt* face = nullptr;
    PortraitOverlay* overlay = nullptr;
    Film() : eng::CanvasItem("Film") {
        picture = make_child<FilmPicture>();
        face = make_child<zelmor::ZelmorArt>();
        overlay = make_child<PortraitOverlay>();
    }
    void show(int n) {
        picture->picture = overlay->picture = n;
        picture->queue_redraw();
        overlay->queue_redraw();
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
        if (!view->resized(OUT_W, OUT_H).save_jpeg(path, QUALITY)) {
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
