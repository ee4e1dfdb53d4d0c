/*
 * Turns a prop's kind into its numbers and its look. One table row per kind feeds the box, the hit
 * box, the drawing level, the scroll share and the type queries, while a second lookup maps kind
 * and variant to a sprite file and a drawn width. make() combines these into a prop that still
 * needs a lane, a position and perhaps a glow. breathe() adds the glow, at once or through ready()
 * when the prop enters the scene, and process() blinks the lamps.
 */
#include "game/ride/prop.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "engine/log.hpp"
#include "engine/tween.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"
#include "game/art/prop_art.hpp"
#include "game/art/sprite_shelf.hpp"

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
        // Centred on the node's origin, so that scaling makes the light swell in place.
        canvas.draw_texture_rect(tex_, {{-radius_, -radius_}, {2 * radius_, 2 * radius_}});
    }

private:
    eng::TextureRef tex_;
    double radius_;
};

const std::string POLICE_TEX_PATH = "vehicles/police.png";

// Vehicles keep the default hit_share and are not jumpable. The box is worked out later from the
// sprite, or from fallback_aspect: 255 wide at 2.05 gives 522.75 high.
Prop::KindInfo vehicle(double sprite_width, double fallback_aspect) {
    Prop::KindInfo k;
    k.vehicle = true;
    k.scroll_share = 0.45;
    k.level = level::PROPS;
    k.sprite_width = sprite_width;
    k.fallback_aspect = fallback_aspect; // height / width, so boxes stay plausible without the file
    return k;
}

// A zero in lane_share leaves that axis to size. On a lane of 400 px the roadworks would be 340
// wide but are capped at 255 and stay 145 high; a pothole takes both axes from the lane, 328 by
// 188.
Prop::KindInfo hazard(bool ground, Vec2 lane_share, Vec2 size, double max_width, Vec2 hit_share) {
    Prop::KindInfo k;
    k.jumpable = true;
    k.ground = ground;
    k.level = ground ? level::GROUND_HAZARDS : level::PROPS;
    k.lane_share = lane_share;
    k.size = size;
    k.max_width = max_width;
    k.hit_share = hit_share;
    return k;
}

Prop::KindInfo pickup(double size, Color glow, double glow_radius) {
    Prop::KindInfo k;
    k.pickup = true;
    k.level = level::PROPS;
    k.size = {size, size};
    k.hit_share = {0.95, 0.95};
    k.glow = glow;
    k.glow_radius = glow_radius;
    return k;
}

// Indexed by Kind.
const Prop::KindInfo KINDS[] = {
    vehicle(255, 2.05),                                   // CAR (a sports car is 290 wide)
    vehicle(148, 2.0),                                    // SCOOTER
    vehicle(385, 2.9),                                    // BUS
    vehicle(277, 2.05),                                   // POLICE
    vehicle(330, 2.2),                                    // VAN
    hazard(false, {0.85, 0}, {0, 145}, 255, {0.7, 0.62}), // ROADWORKS
    hazard(true, {0.82, 0.47}, {}, 1e9, {0.6, 0.5}),      // POTHOLE
    hazard(true, {0.95, 0.56}, {}, 1e9, {0.72, 0.55}),    // OIL
    pickup(175, {1.0, 0.62, 0.16, 0.4}, 150),             // SUPPLI
    pickup(200, {0.25, 0.95, 0.85, 0.36}, 170),           // HELMET
    pickup(200, {0.78, 0.35, 1.0, 0.36}, 170),            // COFFEE
};
// Checks the number of rows only. Rows in the wrong order would still compile and give kinds each
// other's numbers.
static_assert(std::size(KINDS) == size_t(Prop::Kind::COFFEE) + 1, "one row per kind");

constexpr double SPORTS_CAR_WIDTH = 290;

} // namespace

// The kind is the row index and is not checked, so it must be one of the enum's values.
const Prop::KindInfo& Prop::info(Kind k) { return KINDS[size_t(k)]; }

// lane_width matters only to hazards that set lane_share; vehicles are sized by their sprite and
// pickups by their fixed size.
Vec2 Prop::box_for(Kind k, int variant, double lane_width) {
    const KindInfo& row = info(k);
    if (row.vehicle) return sprite_box(k, variant);
    Vec2 box = row.size;
    if (row.lane_share.x > 0) box.x = std::min(row.max_width, row.lane_share.x * lane_width);
    if (row.lane_share.y > 0) box.y = row.lane_share.y * lane_width;
    return box;
}

std::unique_ptr<Prop> Prop::make(Kind k, int variant, double lane_width) {
    auto p = std::make_unique<Prop>(k);
    p->variant = variant;
    p->box = box_for(k, variant, lane_width);
    p->z_index = info(k).level;
    return p;
}

const std::vector<std::string> Prop::CAR_TEX = {"vehicles/car_0.png", "vehicles/car_1.png", "vehicles/car_2.png",
                                                "vehicles/car_3.png", "vehicles/car_4.png", "vehicles/car_5.png"};
const std::vector<std::string> Prop::SPORT_TEX = {"vehicles/sport_0.png", "vehicles/sport_1.png",
                                                  "vehicles/sport_2.png"};

// Cut evenly on all sides. A car's box of 255 by 522.75 with shares 0.62 and 0.72 gives a touching
// area of about 158 by 376.
eng::Rect2 Prop::hit_box() const {
    const Vec2 f = info(kind).hit_share;
    Vec2 size{box.x * f.x, box.y * f.y};
    return {position - size * 0.5, size};
}

// The wish is stored first, since _start_glow reads it from the fields; outside the scene that is
// all that happens, and ready() picks it up.
void Prop::breathe(Color colour, double radius) {
    _aura_colour = colour;
    _aura_radius = radius;
    if (is_inside_tree()) _start_glow();
}

// The _aura check keeps a prop whose glow is already there from getting a second pair of lights.
void Prop::ready() {
    if (_aura_radius > 0 && !_aura.get()) _start_glow();
}

void Prop::_start_glow() {
    const double r = _aura_radius;
    if (r <= 0) return;
    const Color c = _aura_colour;

    // Core: the colour pulled towards white, a quick additive blink.
    eng::CanvasItem* core = make_child<PropGlow>(r, Color{0.4 * c.r + 0.6, 0.4 * c.g + 0.6, 0.4 * c.b + 0.6, 1});
    core->z_index = level::PICKUP_GLOW_CORE;
    core->blend = eng::BlendMode::ADD;
    core->modulate.a = 0.95;
    core->scale = {0.26, 0.26};
    auto blink = core->create_tween();
    // One blink takes 0.44 s, two steps of 0.22 s, each moving opacity and scale together through
    // parallel().
    blink->set_loops(0);
    blink->tween_property(core, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.25}, 0.22);
    blink->parallel().tween_property(core, &eng::CanvasItem::scale, Vec2{0.18, 0.18}, 0.22);
    blink->tween_property(core, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.85}, 0.22);
    blink->parallel().tween_property(core, &eng::CanvasItem::scale, Vec2{0.32, 0.32}, 0.22);

    // Aura: the colour itself, a slow breath under the prop.
    eng::CanvasItem* aura = make_child<PropGlow>(r, c);
    aura->z_index = level::PICKUP_AURA;
    // Only the aura is remembered; its handle is what tells ready() that the glow exists.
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
    // The lamps are on in even periods and off in odd ones. For the police car at 0.5 s, 0.5 / 0.2
    // rounds down to 2, so they are on; at 0.6 s and a little more they go off. A redraw is asked
    // for only when the state flips, not on each frame.
    _flash_clock += delta;
    bool now = static_cast<long long>(std::floor(_flash_clock / period)) % 2 == 0;
    if (now != flash) {
        flash = now;
        queue_redraw();
    }
}

void Prop::draw(eng::Canvas& canvas) { draw_prop(*this, canvas); }

// The lists are built on the first call and live until the program ends, so the references that
// sprite_path hands out stay valid.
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

// One car variant in ten, those ending in 9: 9, 19, 29 and so on.
bool Prop::is_sports_car(Kind k, int variant) { return k == Kind::CAR && variant % SPORT_ONE_IN == 9; }

// The sign is dropped first so that the index cannot be negative. Car variant 13 gives 13 % 6 = 1,
// the second car file; sports variants 9, 19 and 29 give the three sports files in turn, and 39
// begins again.
const std::string& Prop::sprite_path(Kind k, int variant) {
    int v = variant < 0 ? -variant : variant;
    if (is_sports_car(k, v)) return SPORT_TEX[(v / 10) % SPORT_TEX.size()];
    const auto& list = vehicle_tex(k);
    return list[v % list.size()];
}

double Prop::_drawn_width(Kind k, int variant) {
    const KindInfo& row = info(is_vehicle(k) ? k : Kind::CAR); // the sprite table reads others as cars
    return is_sports_car(k, variant) ? SPORTS_CAR_WIDTH : row.sprite_width;
}

// The widths requested here must match those that texture_for and sprite_box ask for later, so
// both sides take them from _drawn_width or SPORTS_CAR_WIDTH. Variant 0 is never a sports car,
// hence the separate loop for those.
void Prop::preload_sprites(bool pixels) {
    std::vector<SpriteShelf::Request> all;
    for (Kind k : {Kind::CAR, Kind::SCOOTER, Kind::BUS, Kind::POLICE, Kind::VAN})
        for (const std::string& rel : vehicle_tex(k)) all.push_back({rel, _drawn_width(k, 0)});
    for (const std::string& rel : SPORT_TEX) all.push_back({rel, SPORTS_CAR_WIDTH});
    SpriteShelf::preload(std::move(all), pixels);
}

eng::TextureRef Prop::texture_for(Kind k, int variant) {
    return SpriteShelf::get(sprite_path(k, variant), _drawn_width(k, variant)).texture;
}

// The width is fixed and the height follows the sprite's proportions. Without a texture the row's
// fallback is used: a bus becomes 385 by 1116.5, so traffic rules still work with a plausible box.
Vec2 Prop::sprite_box(Kind k, int variant) {
    const double w = _drawn_width(k, variant);
    const SpriteShelf::Sprite& s = SpriteShelf::get(sprite_path(k, variant), w);
    const double aspect = s.texture && s.aspect > 0 ? s.aspect : info(is_vehicle(k) ? k : Kind::CAR).fallback_aspect;
    return {w, w * aspect};
}

} // namespace zelmor
