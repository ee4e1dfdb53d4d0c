#include "game/ride/prop.hpp"

#include <cmath>
#include <map>

#include "engine/log.hpp"
#include "engine/paths.hpp"
#include "engine/tween.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/prop_art.hpp"

namespace zelmor {

namespace {

using eng::Color;
using eng::Vec2;

// A soft round light: the kit's glow picture of one colour stretched over a disc of `radius`.
// Its size and opacity are animated through scale and modulate, so it is recorded only once.
class PropGlow : public eng::CanvasItem {
public:
    PropGlow(double radius, Color colour)
        : eng::CanvasItem("PropGlow"), tex_(DrawUtils::glow_texture(colour)), radius_(radius) {}
    void draw(eng::Canvas& canvas) override {
        if (!tex_) return;
        canvas.draw_texture_rect(tex_, {{-radius_, -radius_}, {2 * radius_, 2 * radius_}});
    }

private:
    eng::TextureRef tex_;
    double radius_;
};

const std::string POLICE_TEX_PATH = "vehicles/police.png";

// Height ÷ width used when a sprite file is missing, so boxes stay plausible.
double fallback_aspect(Prop::Kind k) {
    switch (k) {
    case Prop::Kind::BUS: return 2.9;
    case Prop::Kind::SCOOTER: return 2.0;
    case Prop::Kind::VAN: return 2.2;
    default: return 2.05;
    }
}

} // namespace

const std::vector<std::string> Prop::CAR_TEX = {"vehicles/car_0.png", "vehicles/car_1.png", "vehicles/car_2.png",
                                                "vehicles/car_3.png", "vehicles/car_4.png", "vehicles/car_5.png"};
const std::vector<std::string> Prop::SPORT_TEX = {"vehicles/sport_0.png", "vehicles/sport_1.png",
                                                  "vehicles/sport_2.png"};

eng::Rect2 Prop::hit_box() const {
    Vec2 f{0.62, 0.72};
    switch (kind) {
    case Kind::ROADWORKS: f = {0.7, 0.62}; break;
    case Kind::POTHOLE: f = {0.6, 0.5}; break;
    case Kind::OIL: f = {0.72, 0.55}; break;
    case Kind::SUPPLI:
    case Kind::HELMET:
    case Kind::COFFEE: f = {0.95, 0.95}; break;
    default: break;
    }
    Vec2 size{box.x * f.x, box.y * f.y};
    return {position - size * 0.5, size};
}

void Prop::breathe(Color colour, double radius) {
    _aura_colour = colour;
    _aura_radius = radius;
    if (is_inside_tree()) _start_glow();
}

void Prop::ready() {
    if (_aura_radius > 0 && !_aura.get()) _start_glow();
}

void Prop::_start_glow() {
    const double r = _aura_radius;
    if (r <= 0) return;
    const Color c = _aura_colour;

    // Core: the colour pulled towards white, a quick additive blink.
    eng::CanvasItem* core = make_child<PropGlow>(r, Color{0.4 * c.r + 0.6, 0.4 * c.g + 0.6, 0.4 * c.b + 0.6, 1});
    core->z_index = 3;
    core->blend = eng::BlendMode::ADD;
    core->modulate.a = 0.95;
    core->scale = {0.26, 0.26};
    auto blink = core->create_tween();
    blink->set_loops(0);
    blink->tween_property(core, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.25}, 0.22);
    blink->parallel().tween_property(core, &eng::CanvasItem::scale, Vec2{0.18, 0.18}, 0.22);
    blink->tween_property(core, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.85}, 0.22);
    blink->parallel().tween_property(core, &eng::CanvasItem::scale, Vec2{0.32, 0.32}, 0.22);

    // Aura: the colour itself, a slow breath under the prop.
    eng::CanvasItem* aura = make_child<PropGlow>(r, c);
    aura->z_index = -1;
    _aura = aura;
    auto breath = aura->create_tween();
    breath->set_loops(0);
    breath->set_trans(eng::Trans::SINE);
    breath->tween_property(aura, &eng::CanvasItem::scale, Vec2{1.34, 1.34}, 0.75);
    breath->parallel().tween_property(aura, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.45}, 0.75);
    breath->tween_property(aura, &eng::CanvasItem::scale, Vec2{1, 1}, 0.75);
    breath->parallel().tween_property(aura, &eng::CanvasItem::modulate, Color{1, 1, 1, 1.0}, 0.75);
}

void Prop::process(double delta) {
    double period;
    if (kind == Kind::POLICE) period = 0.2;
    else if (kind == Kind::ROADWORKS) period = 0.48;
    else return;
    _flash_clock += delta;
    bool now = static_cast<long long>(std::floor(_flash_clock / period)) % 2 == 0;
    if (now != flash) {
        flash = now;
        queue_redraw();
    }
}

void Prop::draw(eng::Canvas& canvas) { draw_prop(*this, canvas); }

const std::vector<std::string>& Prop::vehicle_tex(Kind k) {
    static const std::vector<std::string> police{POLICE_TEX_PATH};
    static const std::vector<std::string> bus{"vehicles/bus.png"};
    static const std::vector<std::string> scooter{"vehicles/scooter.png"};
    static const std::vector<std::string> van{"vehicles/van.png"};
    switch (k) {
    case Kind::POLICE: return police;
    case Kind::BUS: return bus;
    case Kind::SCOOTER: return scooter;
    case Kind::VAN: return van;
    default: return CAR_TEX; // the table covers vehicles only; anything else reads as a car
    }
}

bool Prop::is_sports_car(Kind k, int variant) { return k == Kind::CAR && variant % SPORT_ONE_IN == 9; }

const std::string& Prop::sprite_path(Kind k, int variant) {
    int v = variant < 0 ? -variant : variant;
    if (is_sports_car(k, v)) return SPORT_TEX[(v / 10) % SPORT_TEX.size()];
    const auto& list = vehicle_tex(k);
    return list[v % list.size()];
}

eng::TextureRef Prop::texture_for(Kind k, int variant) {
    // Loaded once per file, a missing one included (it is reported once and stays missing).
    static std::map<std::string, eng::TextureRef> cache;
    const std::string& rel = sprite_path(k, variant);
    auto it = cache.find(rel);
    if (it != cache.end()) return it->second;
    auto tex = eng::Texture::load(eng::asset_path(rel));
    if (!tex) eng::log_warning("sprite missing: %s (drawn as a plain shape)", rel.c_str());
    cache.emplace(rel, tex);
    return tex;
}

Vec2 Prop::sprite_box(Kind k, int variant) {
    double w = 255;
    switch (k) {
    case Kind::BUS: w = 385; break;
    case Kind::VAN: w = 330; break;
    case Kind::SCOOTER: w = 148; break;
    case Kind::POLICE: w = 277; break;
    default: break;
    }
    if (is_sports_car(k, variant)) w = 290;
    auto tex = texture_for(k, variant);
    double aspect = (tex && tex->width() > 0) ? double(tex->height()) / tex->width() : fallback_aspect(k);
    return {w, w * aspect};
}

} // namespace zelmor
