// Hit effects: sparks, explosions, the oil splash, the collection pop and the backfire. Each is a
// handful of small pictures that fly, grow or fade by animations and go when their animation ends.
#include "game/screens/effects.hpp"

#include <cmath>

#include "engine/tween.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/flame.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/screens/texts.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

// The kit's soft glow as a picture centred on its position, 96 px across at scale 1 (so it covers
// a disc of radius 48 × scale); its tint is its modulate.
class GlowSprite : public eng::CanvasItem {
public:
    GlowSprite() : eng::CanvasItem("glow") {}
    void draw(eng::Canvas& canvas) override { DrawUtils::draw_glow(canvas, {0, 0}, 48, {1, 1, 1, 1}); }
};

// Call it after the last step is added: `chain` makes the freeing wait for the steps before it,
// even in a parallel animation. The callback holds a handle rather than the pointer because the
// node may be gone by then, for instance along with its layer.
template <class T> void free_after(const eng::TweenRef& tw, T* node) {
    eng::Handle<eng::Node> h(node);
    tw->chain().tween_callback([h] {
        if (auto* n = h.get()) n->queue_free();
    });
}

} // namespace

void Effects::burst(Vec2 at, Color colour) {
    if (!layer) return;
    for (int i = 0; i < 14; ++i) {
        auto* spark = layer->make_child<eng::ColorRect>(Vec2{12, 12}, colour);
        spark->name = "spark";
        spark->position = at;
        spark->z_index = level::SPARKS;
        spark->blend = eng::BlendMode::ADD;
        // The angle is drawn before the reach, and from the shared gameplay generator: adding,
        // dropping or reordering draws changes what everything after them gets.
        double angle = rng_.randf_range(0, eng::TAU), reach = rng_.randf_range(70, 290);
        auto tw = spark->create_tween();
        tw->set_parallel(true);
        // The three steps run together for 0.45 s: the spark flies out, fades and shrinks from 12
        // px to 2.4 px.
        tw->tween_property(spark, &eng::CanvasItem::position, at + Vec2::from_angle(angle) * reach, 0.45);
        tw->tween_property(spark, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.45);
        tw->tween_property(spark, &eng::CanvasItem::scale, Vec2{0.2, 0.2}, 0.45);
        free_after(tw, spark);
    }
}

void Effects::explosion(Vec2 at) {
    // Sound and shake come before the check for a layer, so they happen even when there is nothing
    // to draw on.
    if (audio_) {
        audio_->play("crash", stereo_pan(geometry_, at.x));
        audio_->play("backfire", stereo_pan(geometry_, at.x));
    }
    shake_(46);
    if (!layer) return;
    auto glow = [this, at](Color tint, double scale, int z, bool additive) {
        auto* g = layer->make_child<GlowSprite>();
        g->position = at;
        g->modulate = tint;
        g->scale = {scale, scale};
        g->z_index = z;
        // Only the fire is added to the picture beneath; dark smoke drawn that way would brighten
        // the road instead of covering it.
        if (additive) g->blend = eng::BlendMode::ADD;
        return g;
    };
    auto* fireball = glow({1.0, 0.86, 0.45, 0.95}, 0.6, level::FIREBALL, true);
    auto tw = fireball->create_tween();
    tw->set_parallel(true);
    // The glow is 96 px wide at scale 1, so it grows from about 58 px to 864 px in 0.24 s, and
    // goes on fading until 0.45 s.
    tw->tween_property(fireball, &eng::CanvasItem::scale, Vec2{9, 9}, 0.24);
    tw->tween_property(fireball, &eng::CanvasItem::modulate, Color{1.0, 0.35, 0.08, 0}, 0.45);
    free_after(tw, fireball);

    // A whiter, smaller flash that reaches 432 px in 0.1 s and is gone at 0.18 s, well before the
    // fireball around it.
    auto* core = glow({1.0, 1.0, 0.92, 1.0}, 0.4, level::FIREBALL_CORE, true);
    tw = core->create_tween();
    tw->set_parallel(true);
    tw->tween_property(core, &eng::CanvasItem::scale, Vec2{4.5, 4.5}, 0.1);
    tw->tween_property(core, &eng::CanvasItem::modulate, Color{1.0, 1.0, 0.92, 0}, 0.18);
    free_after(tw, core);

    burst(at, {1.0, 0.72, 0.2, 1});
    burst(at + Vec2{0, -50}, Palette::BRAKE);

    for (int i = 0; i < 12; ++i) {
        // Indices 0, 3, 6 and 9 are light, the other eight pieces dark.
        Color c = i % 3 == 0 ? Color{0.9, 0.9, 0.9, 1} : Color{0.16, 0.16, 0.18, 1};
        double w = rng_.randf_range(10, 26), h = rng_.randf_range(8, 18);
        auto* bit = layer->make_child<eng::ColorRect>(Vec2{w, h}, c);
        bit->name = "debris";
        bit->position = at;
        bit->z_index = level::DEBRIS;
        double angle = rng_.randf_range(0, eng::TAU), reach = rng_.randf_range(120, 420);
        double turn = rng_.randf_range(-7, 7);
        auto t = bit->create_tween();
        t->set_parallel(true);
        t->tween_property(bit, &eng::CanvasItem::position, at + Vec2::from_angle(angle) * reach, 0.7);
        t->tween_property(bit, &eng::CanvasItem::rotation, turn, 0.7);
        t->tween_property(bit, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.7);
        free_after(t, bit);
    }
    for (int i = 0; i < 7; ++i) {
        double dx = rng_.randf_range(-60, 60), dy = rng_.randf_range(-40, 40);
        auto* puff = glow({0.22, 0.2, 0.2, 0.55}, 0.5, 34, false);
        puff->name = "smoke";
        // Replaces the position set by `glow`, so that the puffs are scattered around the hit.
        puff->position = at + Vec2{dx, dy};
        auto t = puff->create_tween();
        t->set_parallel(true);
        t->tween_property(puff, &eng::CanvasItem::scale, Vec2{3.4, 3.4}, 1.1);
        // A glow's colour is its modulate, so the fade keeps the tint and lowers only the alpha;
        // going to {1, 1, 1, 0}, as the rectangles do, would whiten the smoke on its way out.
        t->tween_property(puff, &eng::CanvasItem::modulate, Color{0.22, 0.2, 0.2, 0}, 1.1);
        free_after(t, puff);
    }
}

void Effects::oil_splash(Vec2 at) {
    if (!layer) return;
    static const Color SHEEN[5] = {
        {0.46, 0.2, 0.62, 1}, {0.16, 0.36, 0.7, 1}, {0.18, 0.64, 0.52, 1}, {0.74, 0.62, 0.2, 1}, {0.7, 0.28, 0.42, 1}};
    for (int i = 0; i < 18; ++i) {
        // Even drops go left and odd ones right, nine to each side.
        double side = i % 2 == 0 ? -1 : 1;
        double wd = rng_.randf_range(9, 22), ht = wd * rng_.randf_range(0.4, 0.8);
        auto* drop = layer->make_child<eng::ColorRect>(Vec2{wd, ht}, SHEEN[i % 5]);
        drop->name = "oil_drop";
        drop->position = at;
        drop->z_index = level::OIL_DROPS;
        // Braces evaluate their values from left to right, so the sideways draw comes first; in a
        // call with parentheses the order would be up to the compiler.
        Vec2 reach{side * rng_.randf_range(90, 320), rng_.randf_range(-40, 150)};
        auto tw = drop->create_tween();
        // Without `set_parallel` the two moves follow each other: a slowing throw over 60% of the
        // reach, then a quickening fall to the end. For a reach of {200, 100} the drop passes
        // {120, 60} and ends at {200, 190} from the hit.
        tw->tween_property(drop, &eng::CanvasItem::position, at + reach * 0.6, 0.14)
            .set_trans(eng::Trans::QUAD)
            .set_ease(eng::Ease::OUT);
        tw->tween_property(drop, &eng::CanvasItem::position, at + reach + Vec2{0, 90}, 0.34)
            .set_trans(eng::Trans::QUAD)
            .set_ease(eng::Ease::IN);
        // `parallel` joins this step to the one before it, so the drop stays opaque during the
        // throw and fades only as it falls.
        tw->parallel().tween_property(drop, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.34);
        free_after(tw, drop);
    }
    for (double side : {-1.0, 1.0}) {
        auto* smear = layer->make_child<eng::ColorRect>(Vec2{26, 10}, Color{0.2, 0.16, 0.26, 0.75});
        smear->name = "oil_smear";
        smear->position = at + Vec2{40 * side, 20};
        smear->z_index = level::OIL_SMEAR;
        auto tw = smear->create_tween();
        // Stretched to 240 × 26 through its scale, which turns about its top-left corner.
        tw->tween_property(smear, &eng::CanvasItem::scale, Vec2{240.0 / 26, 26.0 / 10}, 0.22);
        // The slide runs alongside the stretch, both taking 0.22 s; the fade after it is not
        // parallel and so waits for the full-size smear.
        tw->parallel().tween_property(smear, &eng::CanvasItem::position, at + Vec2{190 * side, 30}, 0.22);
        tw->tween_property(smear, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.5);
        free_after(tw, smear);
    }
}

void Effects::pop(eng::CanvasItem* prop, Color colour, const std::string& text) {
    if (!prop) return;
    // Used unchanged for the sparks, so the prop's parent and the effects layer must share the
    // same coordinates.
    const Vec2 at = prop->position;
    texts_.float_text(text, at, colour, 44);
    burst(at, colour);
    prop->queue_free();
}

void Effects::backfire(eng::CanvasItem* rider, bool nitro_on) {
    // Without a rider the bang is still heard, in the centre, and still shakes the view; only the
    // flame and sparks are left out.
    if (audio_) audio_->play("backfire", rider ? stereo_pan(geometry_, rider->position.x) : 0.0);
    shake_(9);
    if (!rider) return;
    eng::Node* blue = rider->find_child("nitro");
    // A flame already queued for deletion would take the punch away with it, so that case gets the
    // orange flame below, as does a rider with no "nitro" child.
    if (nitro_on && blue && !blue->is_queued_for_deletion()) {
        if (auto* flame = dynamic_cast<eng::CanvasItem*>(blue)) {
            // The punch is made after the flame's pulse, so for its 0.19 s it sets the scale.
            auto tw = flame->create_tween();
            tw->tween_property(flame, &eng::CanvasItem::scale, Vec2{1.35, 1.85}, 0.05);
            tw->tween_property(flame, &eng::CanvasItem::scale, Vec2{0.72, 0.86}, 0.14);
        }
        // The sparks belong to the layer, so the offset is added to the rider's position and they
        // stay behind as the rider moves on.
        burst(rider->position + Vec2{60, 170}, {0.35, 0.65, 1.0, 1});
        return;
    }
    // A child of the rider, unlike the sparks: its position is relative to the rider and it moves
    // along.
    auto* flame = rider->make_child<Flame>(false);
    flame->name = "backfire";
    flame->position = {46, 132};
    flame->rotation = 0.12;
    flame->scale = {0.18, 0.18};
    flame->z_index = level::BACKFIRE_FLAME;
    auto tw = flame->create_tween();
    tw->tween_property(flame, &eng::CanvasItem::scale, Vec2{0.92, 1.05}, 0.05);
    tw->tween_property(flame, &eng::CanvasItem::scale, Vec2{0.34, 0.3}, 0.1);
    // Fades during the shrink only, so the flame lives 0.05 + 0.1 = 0.15 s.
    tw->parallel().tween_property(flame, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.1);
    free_after(tw, flame);
}

} // namespace zelmor
