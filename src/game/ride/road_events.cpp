/*
 * Runs the timed events of a ride, among them rain, a tunnel and a police chase, one at a time.
 * update() either counts down to the next event or ticks the current one and ends it when its
 * timer runs out. start() sets an event up through its _begin function, and finish() fades its
 * overlays away. Overlays are reached through handles that go empty when the node is gone.
 * Callbacks that may outlast an event compare generation_, which reset() raises, so nothing from
 * an old run plays in a new one.
 */
#include "game/ride/road_events.hpp"

#include <algorithm>
#include <cmath>

#include "engine/tween.hpp"
#include "game/art/event_art.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/rain_layer.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/road_event_host.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

constexpr double FADE_OUT = 0.5;
constexpr Color FLASH_COLOUR{0.86, 0.9, 1.0, 1};
constexpr Color WRECK_TINT{0.26, 0.21, 0.19, 1};
// Marks a node that already has its own way out, so that finish() does not start a second fade on
// it.
const char* const FADING = "event_fading";

} // namespace

RoadEvents::~RoadEvents() = default;

Prop* RoadEvents::police() const { return _police.get(); }
RainLayer* RoadEvents::rain() const { return _rain.get(); }

// ---- scheduling

void RoadEvents::update(double delta, double travelled) {
    if (!host_) return;
    if (kind != Kind::NONE) {
        // Taken off before the tick, because the police tick may raise the timer again and so keep
        // the event alive.
        timer -= delta;
        switch (kind) {
        case Kind::RAIN: _tick_rain(delta); break;
        case Kind::TUNNEL: _tick_tunnel(travelled); break;
        case Kind::POLICE: _tick_police(delta); break;
        default: break;
        }
        // The kind is tested again because a tick can report outcomes to the host, which may have
        // ended the event meanwhile.
        if (kind != Kind::NONE && timer <= 0) finish();
        return;
    }
    // Runs only between events. Once it is at or below zero it stays there, so an event held back
    // by relief or a short distance starts on the first frame that allows it.
    clock -= delta;
    if (clock > 0 || host_->in_relief() || host_->distance() <= MIN_DISTANCE) return;
    start(PLAYABLE[host_->random().bounded(uint32_t(PLAYABLE.size()))]);
}

void RoadEvents::start(Kind next) {
    if (!host_ || next == Kind::NONE) return;
    // Only one event runs at a time: one still running when another takes over (the rider rolls
    // onto the cobbled square in the rain or with the police behind) is ended properly first, so
    // nothing of it is left hanging on screen. A police car left behind just gives up the chase.
    if (kind != Kind::NONE) {
        // Must come before finish(), which deletes the car it still finds in _police at once.
        // Letting it go empties that handle and leaves the car to roll away.
        _let_police_go();
        finish();
    }
    kind = next;
    timer = DURATIONS[size_t(next)];
    // Set at the start but not counted down while the event runs, so the full GAP lies between the
    // end of one event and the next.
    clock = GAP;
    switch (next) {
    case Kind::RAIN: _begin_rain(); break;
    case Kind::TUNNEL: _begin_tunnel(); break;
    case Kind::POLICE: _begin_police(); break;
    default: break;
    }
    host_->announce(title(next), Palette::NEON_CYAN);
}

// Ends the event at once as far as the rules go; only the pictures linger for the fade. A police
// car still held is removed without one.
void RoadEvents::finish() {
    kind = Kind::NONE;
    timer = 0;
    police_progress = 0;
    police_drain = 0;
    if (Prop* car = _police.get()) car->queue_free();
    _police.reset();
    for (auto& c : children()) {
        auto* item = dynamic_cast<eng::CanvasItem*>(c.get());
        // Skips children that are leaving already: those queued for deletion and those in the
        // FADING group, such as a police car that was let go.
        if (!item || item->is_queued_for_deletion() || item->is_in_group(FADING)) continue;
        item->add_to_group(FADING);
        auto tw = item->create_tween();
        Color gone = item->modulate.with_alpha(0);
        tw->tween_property(item, &eng::CanvasItem::modulate, gone, FADE_OUT);
        tw->tween_callback([h = eng::Handle<eng::CanvasItem>(item)] {
            if (auto* n = h.get()) n->queue_free();
        });
    }
    // The old layers go on fading without their handles, so the next event cannot steer them by
    // mistake.
    _rain.reset();
    _mask.reset();
}

// For a new run: unlike finish() it drops everything without a fade. Raising the generation
// disarms thunder and second explosions still waiting on their tweens.
void RoadEvents::reset() {
    ++generation_;
    kind = Kind::NONE;
    timer = 0;
    clock = GAP;
    police_progress = police_drain = _sbro_burn = 0;
    _storm_clock = FIRST_STRIKE;
    _police.reset();
    _rain.reset();
    _mask.reset();
    queue_free_children();
}

// Puts the car straight into the rider's lane, where the follow in _tick_police would slide it
// over gradually.
void RoadEvents::realign_police() {
    Prop* car = _police.get();
    if (!car || !host_) return;
    car->lane = host_->lane();
    car->position.x = host_->lane_x(host_->lane());
}

// ---- rain

void RoadEvents::_begin_rain() {
    const Vec2 view = host_->view();
    auto sheen = std::make_unique<EventArt>(EventArt::Mode::WET_SHEEN);
    sheen->box = {host_->road_width(), view.y + 700};
    sheen->position = view * 0.5;
    // The fade-in works on self_modulate and the fade-out in finish() on modulate, so an event
    // that ends early does not have two tweens pulling at one property.
    sheen->self_modulate.a = 0;
    auto* s = _add_overlay(std::move(sheen), level::WET_SHEEN);
    s->create_tween()->tween_property(s, &eng::CanvasItem::self_modulate, Color{1, 1, 1, 0.9}, 1.2);
    _rain = _add_overlay(std::make_unique<RainLayer>(host_->random(), view), level::RAIN);
}

void RoadEvents::_tick_rain(double delta) {
    // Not touched when a rain ends, so the wait for the next strike carries over to the next rain
    // of the same run.
    _storm_clock -= delta;
    if (_storm_clock <= 0) {
        _storm_clock = host_->random().randf_range(4.5, 9.0);
        _strike();
    }
    RainLayer* rain = _rain.get();
    _rain_clock += delta;
    // Drops follow elapsed time, not frames. A frame 2.5 times DROP_EVERY long, from an empty
    // clock, spawns two drops and carries the remaining half over.
    while (_rain_clock > DROP_EVERY) {
        _rain_clock -= DROP_EVERY;
        if (rain) rain->spawn_drop();
    }
}

void RoadEvents::_strike() {
    const Vec2 view = host_->view();
    // A fifth larger than the view and shifted by a tenth, so it overhangs on all sides: for a
    // view 1000 wide it reaches from -100 to 1100.
    auto flash = std::make_unique<eng::ColorRect>(view * 1.2, FLASH_COLOUR);
    flash->name = "lightning";
    flash->position = -view * 0.1;
    flash->self_modulate.a = 0;
    auto* f = _add_overlay(std::move(flash), level::LIGHTNING);
    auto tw = f->create_tween();
    // Two flashes, the second weaker, over 0.52 s in all; then the rectangle frees itself.
    tw->tween_property(f, &eng::CanvasItem::self_modulate, Color{1, 1, 1, 0.62}, 0.05);
    tw->tween_property(f, &eng::CanvasItem::self_modulate, Color{1, 1, 1, 0.05}, 0.07);
    tw->tween_property(f, &eng::CanvasItem::self_modulate, Color{1, 1, 1, 0.48}, 0.05);
    tw->tween_property(f, &eng::CanvasItem::self_modulate, Color{1, 1, 1, 0.0}, 0.35);
    tw->tween_callback([h = eng::Handle<eng::CanvasItem>(f)] {
        if (auto* n = h.get()) n->queue_free();
    });
    // The thunder follows the flash on its own clock, even if the rain ends meanwhile; a new run
    // silences one still on its way.
    double delay = host_->random().randf_range(0.35, 1.1);
    // Created on this node and not on the flash, which is gone after 0.52 s while the thunder may
    // take up to 1.1 s.
    auto thunder = create_tween();
    thunder->tween_interval(delay);
    thunder->tween_callback([this, gen = generation_, self = eng::Handle<RoadEvents>(this)] {
        if (!self.get() || gen != generation_ || !host_) return;
        host_->play("thunder");
        host_->shake(16);
    });
}

// ---- tunnel

void RoadEvents::_begin_tunnel() {
    auto mask = std::make_unique<EventArt>(EventArt::Mode::TUNNEL_MASK);
    mask->box = {2600, 2600};
    mask->position = host_->rider_position() - Vec2{0, 140};
    mask->self_modulate.a = 0;
    auto* m = _add_overlay(std::move(mask), level::TUNNEL_MASK);
    m->create_tween()->tween_property(m, &eng::CanvasItem::self_modulate, Color{1, 1, 1, 1}, 0.8);
    _mask = m;
}

void RoadEvents::_tick_tunnel(double travelled) {
    if (auto* m = _mask.get()) {
        const Vec2 rider = host_->rider_position();
        // Height follows the rider exactly, while sideways the mask covers a quarter of the
        // remaining distance per call: 100 px off, it moves 25, then 18.75, and so trails a lane
        // change softly.
        m->position.y = rider.y - 140;
        m->position.x += (rider.x - m->position.x) * 0.25;
    }
    // Counts road travelled, not time, so lamps come more often at higher speed. The count starts
    // afresh at 620, giving at most one pair per call.
    tunnel_light_timer -= travelled;
    if (tunnel_light_timer > 0) return;
    tunnel_light_timer = 620;
    const Vec2 view = host_->view();
    for (int side : {-1, 1}) {
        auto light = std::make_unique<EventArt>(EventArt::Mode::TUNNEL_LIGHT);
        // One lamp 48 px outside each road edge: with a view of 1080 and a road of 900 they stand
        // at x = 42 and x = 1038. They start above the view and sweep to 300 px below it in 1.1 s.
        light->position = {view.x / 2 + side * (host_->road_width() / 2 + 48), -180};
        light->blend = eng::BlendMode::ADD;
        light->self_modulate.a = 0.75;
        auto* l = _add_overlay(std::move(light), level::TUNNEL_LIGHTS);
        auto tw = l->create_tween();
        tw->tween_method(
            [h = eng::Handle<eng::CanvasItem>(l)](double y) {
                if (auto* n = h.get()) n->position.y = y;
            },
            -180, view.y + 300, 1.1);
        tw->tween_callback([h = eng::Handle<eng::CanvasItem>(l)] {
            if (auto* n = h.get()) n->queue_free();
        });
    }
}

// ---- police chase

void RoadEvents::_begin_police() {
    police_progress = 0;
    // A burn left from a car destroyed earlier in the run must not destroy this one at once.
    _sbro_burn = 0;
    // The lane width argument has no effect here, since a vehicle's box comes from its sprite.
    auto car = Prop::make(Prop::Kind::POLICE, 0, host_->road_width());
    car->name = "police";
    car->lane = host_->lane();
    car->position = {host_->lane_x(host_->lane()), host_->view().y + 300};
    Prop* c = _add_overlay(std::move(car), level::POLICE_CAR);
    _police = c;
    double rider_y = host_->rider_position().y;
    // The car rolls up into view while the follow below steers it sideways.
    c->create_tween()->tween_method(
        [h = eng::Handle<Prop>(c)](double y) {
            if (auto* p = h.get()) p->position.y = y;
        },
        c->position.y, rider_y + 360, 1.6);
    host_->play_at("siren", c->position.x);
    siren_timer = 2.4;
}

void RoadEvents::_tick_police(double delta) {
    Prop* car = _police.get();
    // After the car has burned, crashed or been shaken off, the event lives on without it until
    // its short remaining timer runs out in update().
    if (!car) return;
    RoadEventHost& g = *host_;
    // 1. SBRO burns the car away in two seconds; the burn starts again if SBRO stops short.
    if (g.sbro()) {
        _sbro_burn += delta;
        if (_sbro_burn >= SBRO_BURN) {
            _burn_police();
            return;
        }
    } else {
        _sbro_burn = 0;
    }
    // 2. While the car chases, the event cannot run out.
    timer = std::max(timer, HOLD);
    // 3. Nitro pulls away.
    if (g.nitro()) police_progress += ESCAPE_RATE * delta;
    // 4. The drain, in whole points, the fraction carried to the next frame.
    police_drain += DRAIN_PER_SECOND * delta;
    // The score is in whole points: a drain of 2.3 takes 2 now and keeps 0.3, so slow drains are
    // not lost to rounding at any frame rate.
    if (police_drain >= 1) {
        double whole = std::floor(police_drain);
        g.penalty(int(whole));
        police_drain -= whole;
    }
    // Checked after this frame's penalty, and the tick stops there, so no bonus or crash can
    // follow an arrest in the same frame.
    if (g.score() <= 0) {
        g.arrest();
        return;
    }
    // 5. Follow: hang at the bottom of the view, drop back as the rider pulls away.
    const double rider_y = g.rider_position().y;
    // Progress shows as distance: at 0.5 the car hangs 85 px further back than at 0.
    double wanted = rider_y + 360 + 170 * police_progress + (timer < 8 ? 100 : 0);
    // Limits the car's centre so that it never sinks out of sight: a car 500 high stays 110 px
    // above the bottom edge, with 360 px of it visible.
    const double lowest = g.view().y - 0.22 * car->box.y;
    wanted = std::min(wanted, lowest);
    // Covers a share of the remaining distance that grows with the frame time: at 0.02 s that is
    // 2.8% of the height difference and 6.8% of the sideways one, so the car swings into the
    // rider's lane faster than it closes in.
    car->position.y += (wanted - car->position.y) * delta * 1.4;
    car->position.y = std::min(car->position.y, lowest);
    car->position.x += (g.lane_x(g.lane()) - car->position.x) * delta * 3.4;
    // 6. Traffic or roadworks coming down into the car's box wrecks both.
    const eng::Rect2 box{car->position - car->box * 0.5, car->box};
    // The car counts with its whole box and the other prop with its smaller hit box. Potholes, oil
    // and pickups are passed over; the first match ends the chase and the tick, because _pile_up
    // empties the handle that the later steps rely on.
    for (Prop* p : g.traffic()) {
        if (!(p->is_vehicle() || p->kind == Prop::Kind::ROADWORKS)) continue;
        if (box.intersects(p->hit_box())) {
            _pile_up(p);
            return;
        }
    }
    // 7. The siren wails again every 2.4 s.
    siren_timer -= delta;
    if (siren_timer <= 0) {
        siren_timer = 2.4;
        g.play_at("siren", car->position.x);
    }
    // 8. Far enough ahead, the rider has shaken the car off.
    if (police_progress >= SHAKEN_OFF) _shake_off();
}

// Called only with a live car, from the tick that has just checked it.
void RoadEvents::_burn_police() {
    Prop* car = _police.get();
    host_->explosion(car->position);
    host_->bonus(400, "SBRO! POLIZIA POLVERIZZATA", Palette::SODIUM);
    car->queue_free();
    _police.reset();
    police_drain = 0;
    // With the handle empty the tick no longer holds the timer up, so the event ends within 0.8 s.
    timer = std::min(timer, 0.8);
}

void RoadEvents::_shake_off() {
    _let_police_go();
    host_->bonus(400, "SEMINATO! +400", Palette::NEON_CYAN);
    police_drain = 0;
    timer = std::min(timer, 1.0);
}

void RoadEvents::_let_police_go() {
    Prop* car = _police.get();
    if (!car) return;
    // Emptied first, so the chase stops steering the car at once and finish() no longer finds it
    // to delete. Fall and fade then run side by side for 1.2 s, and the chained callback frees it.
    _police.reset();
    car->add_to_group(FADING); // it fades on its own, also when the event ends meanwhile
    auto tw = car->create_tween();
    tw->set_parallel(true);
    tw->tween_property(car, &eng::CanvasItem::position, car->position + Vec2{0, 900}, 1.2);
    tw->tween_property(car, &eng::CanvasItem::modulate, car->modulate.with_alpha(0), 1.2);
    tw->chain().tween_callback([h = eng::Handle<Prop>(car)] {
        if (auto* p = h.get()) p->queue_free();
    });
}

// Needs a live police car and a different prop. Both nodes stay for the wreck animation, but the
// car leaves the chase and the other is reported to the host before anything moves.
void RoadEvents::_pile_up(Prop* other) {
    RoadEventHost& g = *host_;
    Prop* car = _police.get();
    _police.reset();
    car->add_to_group(FADING);
    g.wrecked(other);
    const Vec2 mid = (car->position + other->position) * 0.5;
    g.explosion(mid);
    g.burst(mid, Palette::SODIUM);
    g.burst(mid + Vec2{0, -50}, Palette::BRAKE);
    g.bonus(250, "INCIDENTE! TE NE SEI LIBERATO", Palette::NEON_CYAN);
    for (Prop* p : {car, other}) {
        // Throws the two apart: with the car at 500 and the other at 520 the middle is 510, so the
        // car flies left and the other right. At equal x both go right.
        const double dir = p->position.x >= mid.x ? 1.0 : -1.0;
        auto tw = p->create_tween();
        tw->tween_property(p, &eng::CanvasItem::position, p->position + Vec2{220 * dir, -130}, 0.42)
            .set_trans(eng::Trans::QUAD)
            .set_ease(eng::Ease::OUT);
        tw->parallel().tween_property(p, &eng::CanvasItem::rotation, 1.6 * dir, 0.3);
        tw->parallel().tween_property(p, &eng::CanvasItem::modulate, WRECK_TINT, 0.3);
        // Starts after the throw, the longest of the parallel steps at 0.42 s, so each wreck is
        // freed about 0.7 s after the crash.
        tw->tween_property(p, &eng::CanvasItem::modulate, WRECK_TINT.with_alpha(0), 0.28);
        tw->tween_callback([h = eng::Handle<Prop>(p)] {
            if (auto* q = h.get()) q->queue_free();
        });
    }
    // The second blast hangs on this node rather than on a wreck, and the generation check cancels
    // it if a new run begins within the 0.24 s.
    auto later = create_tween();
    later->tween_interval(0.24);
    later->tween_callback([this, gen = generation_, self = eng::Handle<RoadEvents>(this), at = mid + Vec2{40, -40}] {
        if (!self.get() || gen != generation_ || !host_) return;
        host_->explosion(at);
    });
    police_drain = 0;
    timer = std::min(timer, 0.8);
}

} // namespace zelmor
