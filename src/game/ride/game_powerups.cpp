// Power-ups: the nitro flame of the coffee, and SBRO mode with its sweep of the rider's lane.
#include "engine/translate.hpp"
#include "game/art/flame.hpp"
#include "game/art/levels.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

using K = Prop::Kind;
using eng::Color;
using eng::Vec2;

// Any flame still burning is put out first, so at most one holds the name and one pulse runs.
// Without a rider the call stops there, with the nitro sound off and no flame.
void Game::_light_nitro() {
    _kill_nitro();
    if (!rider) return;
    auto made = std::make_unique<Flame>(true);
    made->name = "nitro"; // the backfire finds the nitro flame by this name
    made->position = {46, 132};
    made->rotation = 0.12;
    made->scale = {0.72, 0.86};
    made->z_index = level::NITRO_FLAME;
    made->blend = eng::BlendMode::ADD;
    eng::CanvasItem* flame = rider->add_child(std::move(made));
    nitro = flame;
    audio->set_nitro(true);
    _nitro_pulse = flame->create_tween();
    _nitro_pulse->set_loops(0);
    // The flame stretches to 1.0 in 0.09 s and sinks to 0.74 in 0.07 s, a beat of 0.16 s. Its
    // opacity moves alongside, between 1.0 and 0.8.
    _nitro_pulse->tween_property(flame, &eng::CanvasItem::scale, Vec2{0.72, 1.0}, 0.09);
    _nitro_pulse->parallel().tween_property(flame, &eng::CanvasItem::modulate, Color{1, 1, 1, 1.0}, 0.09);
    _nitro_pulse->tween_property(flame, &eng::CanvasItem::scale, Vec2{0.72, 0.74}, 0.07);
    _nitro_pulse->parallel().tween_property(flame, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.8}, 0.07);
}

// Sound and pulse stop even when no flame is burning, so callers need not check first. A burning
// flame is not freed at once: it fades for 0.2 s and is then queued for freeing.
void Game::_kill_nitro() {
    audio->set_nitro(false);
    eng::CanvasItem* flame = nitro.get();
    // The handle is emptied before the fade, so a second call finds no flame to fade again, and a
    // new one can be lit while the old one goes out.
    nitro.reset();
    // The pulse drives the same scale and opacity as the fade below; left running, it would work
    // against it.
    if (_nitro_pulse) _nitro_pulse->kill();
    _nitro_pulse.reset();
    if (!flame) return;
    flame->name = "nitro_out"; // fading: no longer the flame a backfire punches
    auto tw = flame->create_tween();
    tw->tween_property(flame, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.2);
    tw->parallel().tween_property(flame, &eng::CanvasItem::scale, Vec2{0.72, 0.2}, 0.2);
    // Holds a handle and not the bare pointer, because the flame may already be gone when the
    // callback runs.
    tw->tween_callback([h = eng::Handle<eng::CanvasItem>(flame)] {
        if (auto* f = h.get()) f->queue_free();
    });
}

// Does nothing outside play or below the full cost. Charge above SBRO_COST stays for the next
// time, and the timer is set rather than added to, so starting again never stacks time.
void Game::_start_sbro() {
    if (state != State::PLAYING || power.sbro_charge < SBRO_COST) return;
    power.sbro_charge -= SBRO_COST;
    power.sbro_timer = SBRO_TIME;
    if (rider) rider->set_sbro(true);
    audio->play("sbro");
    audio->play("boost");
    shake(26);
    texts_->announce("SPACCA TUTTO!!", Palette::SODIUM, 96);
    texts_->zelmor_says("MO VE FACCIO VEDÈ IO", Palette::SODIUM);
}

void Game::_end_sbro() {
    // Zeroed here because the wave gap and the road events take a timer above zero to mean that
    // the mode is on.
    power.sbro_timer = 0;
    if (rider) {
        rider->set_sbro(false);
        rider->queue_redraw();
    }
}

void Game::_sbro_sweep() {
    if (!rider) return;
    // A lane of 200 px gives a sweep 132 px wide; one of 300 px would give 198 and is held to 180.
    const double width = std::min(0.66 * lane_width(), 180.0);
    // From 250 px above the rider's position to 180 px below it, as 430 - 250 = 180.
    const eng::Rect2 reach{rider->position.x - width / 2, rider->position.y - 250, width, 430};
    // _unlist_prop erases from props inside the loop, which would break iteration over the list
    // itself, so the loop walks a copy.
    const auto copy = props;
    for (const auto& h : copy) {
        Prop* p = h.get();
        // The lane must match as well as the box: a prop of the next lane that leans into the
        // reach is spared. Pickups stay on the road to be collected.
        if (!p || p->is_pickup() || p->lane != lane || !p->hit_box().intersects(reach)) continue;
        const Vec2 at = p->position;
        // Out of the list at once: it stays where it is on screen for its last animation.
        _unlist_prop(p);
        eng::Handle<Prop> gone(p);
        auto free_it = [gone] {
            if (auto* q = gone.get()) q->queue_free();
        };
        eng::CanvasItem* item = p;
        if (p->is_ground_hazard()) {
            // Worked out before _bump_combo runs, so the hazard pays at the multiplier it was met
            // with: 180 points at 3.
            int paid = 60 * contact.multiplier;
            contact.graze_score += paid;
            _bump_combo();
            auto tw = p->create_tween();
            if (p->kind == K::POTHOLE) {
                audio->play("jump", stereo_pan(geometry_, at.x));
                effects_->burst(at, {0.46, 0.43, 0.4});
                texts_->float_text(eng::tr_fill("TAPPATA! +%d", {std::to_string(paid)}), at, Palette::PAPER, 46);
                // The pothole is squashed and darkened in 0.14 s, then fades in place for 0.45 s
                // before it is freed.
                tw->tween_property(item, &eng::CanvasItem::modulate, Color{0.36, 0.35, 0.34, 1}, 0.14);
                tw->parallel().tween_property(item, &eng::CanvasItem::scale, Vec2{0.88, 0.45}, 0.14);
                tw->tween_property(item, &eng::CanvasItem::modulate, Color{0.36, 0.35, 0.34, 0}, 0.45);
            } else {
                audio->play("crash", stereo_pan(geometry_, at.x));
                effects_->oil_splash(at);
                texts_->float_text(eng::tr_fill("SCHIZZO! +%d", {std::to_string(paid)}), at, Palette::NEON_VIOLET, 46);
                tw->tween_property(item, &eng::CanvasItem::scale, Vec2{2.6, 0.22}, 0.18);
                tw->parallel().tween_property(item, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.3);
            }
            tw->tween_callback(free_it);
        } else {
            // Other obstacles pay 40 per multiplier step against 60 for a ground hazard, and leave
            // the combo as it is.
            int paid = 40 * contact.multiplier;
            contact.graze_score += paid;
            audio->play("crash", stereo_pan(geometry_, at.x));
            shake(14);
            effects_->burst(at, Palette::BRAKE);
            effects_->burst(at + Vec2{0, 30}, Palette::SODIUM);
            texts_->float_text(eng::tr_fill("BOOM! +%d", {std::to_string(paid)}), at, Palette::SODIUM, 48);
            auto tw = p->create_tween();
            tw->tween_property(item, &eng::CanvasItem::scale, Vec2{1.6, 1.6}, 0.18);
            tw->parallel().tween_property(item, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.18);
            tw->tween_callback(free_it);
        }
    }
}

} // namespace zelmor
