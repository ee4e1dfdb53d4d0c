// Traffic movement: every prop comes down with the road at its share of the scroll; vehicles keep
// their lanes, queue behind what is below them and smash barriers. Marks the heckle, tailing and
// passing moments that the scoring needs.
#include <algorithm>

#include "engine/translate.hpp"
#include "game/art/levels.hpp"
#include "game/game.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

using K = Prop::Kind;

namespace {
const eng::Color ORANGE{0.95, 0.45, 0.08};
}

// Costs one scan and no allocation when nothing is dead, the usual case. Otherwise it copies the
// live handles before the first dead one, then goes on from there, so the order of the survivors
// is kept and each dead handle is counted and logged once.
void Game::_prune_props() {
    auto first_dead = std::find_if(props.begin(), props.end(), [](const eng::Handle<Prop>& h) { return !h.get(); });
    if (first_dead == props.end()) return;
    std::vector<eng::Handle<Prop>> kept(props.begin(), first_dead);
    for (auto it = first_dead; it != props.end(); ++it) {
        if (it == first_dead || !it->get()) {
            ++_pruned;
            _audit_line("PRUNED a dead prop (total %d)", _pruned);
        } else {
            kept.push_back(*it);
        }
    }
    props = std::move(kept);
}

std::vector<Prop*> Game::_live_props() const {
    std::vector<Prop*> live;
    live.reserve(props.size());
    for (const auto& h : props)
        if (Prop* p = h.get()) live.push_back(p);
    return live;
}

// One frame of movement. The list is rebuilt from what survives, so props ends up sorted from the
// bottom of the road to the top, and barrier contacts are settled last, on the final positions.
void Game::_drive_props(double travelled) {
    // Raw pointers for this pass only: nothing is freed before the frame ends, and a prop marked
    // during the pass (a smashed barrier) is skipped by its mark.
    std::vector<Prop*> road = _live_props();
    // y grows downwards, so the lowest prop moves first. By the time a vehicle measures the gap to
    // the one below it, that one has already taken its step for this frame; in the other order
    // queues would be measured against stale positions.
    std::stable_sort(road.begin(), road.end(),
                     [](const Prop* a, const Prop* b) { return a->position.y > b->position.y; });
    const bool playing = state == State::PLAYING;
    const double py = player_y();
    std::vector<eng::Handle<Prop>> next;
    next.reserve(road.size());
    for (Prop* p : road) {
        if (p->is_queued_for_deletion()) continue; // smashed earlier in this pass
        // With 10 px travelled, a pothole (share 1.0) comes down 10 px and a car (share 0.45) 4.5
        // px; a car slowed to 0.7 by a smashed barrier comes down 3.15 px.
        double step = travelled * p->base_speed_factor() * p->speed_scale;
        if (p->is_vehicle()) step = _traffic_step(p, step, road);
        p->position.y += step;
        if (p->position.y > geometry_.screen.y + 400) {
            p->queue_free();
            continue;
        }
        // Outside PLAYING the road still moves, but no shout, tailing or passing mark is set.
        if (playing) {
            if (p->is_vehicle() && !p->has_shouted && p->position.y > py - 360) {
                // Marked before the dice are rolled: a vehicle gets one 45% chance to heckle, not
                // one per frame.
                p->has_shouted = true;
                if (random().randf() < 0.45) _heckle(p);
            }
            // Refreshed on each frame that the obstacle is ahead of the rider in the same lane
            // within 520 px, so tailed_at holds the last moment the two were lined up.
            if (p->is_obstacle() && p->lane == lane && p->position.y > py - 520 && p->position.y < py)
                p->tailed_at = elapsed;
            if (p->is_obstacle() && !p->has_grazed && p->position.y > py + 60) {
                p->has_grazed = true;
                // Judged once, when the obstacle is more than 60 px behind the rider. Lined up
                // until 40.0 s, lane changed at 40.3 s, passed at 41.5 s: 1.5 s and 1.2 s are both
                // within the limits, so it counts.
                if (elapsed - p->tailed_at <= 2.5 && elapsed - last_lane_change <= 1.5) _register_near_miss(p);
            }
        }
        next.emplace_back(p);
    }
    // A barrier smashed by a vehicle further up was already carried over: leave it out.
    std::erase_if(next, [](const eng::Handle<Prop>& h) { return !h.get(); });
    props = std::move(next);
    _resolve_prop_contacts();
}

// For callers without a road list; it collects the live props anew on each call, which is why
// _drive_props passes its own list instead.
double Game::_traffic_step(Prop* prop, double step) { return _traffic_step(prop, step, _live_props()); }

double Game::_traffic_step(Prop* prop, double step, const std::vector<Prop*>& road) {
    Prop* below = nullptr;
    for (Prop* o : road) {
        // Pickups never block, and neither does a prop at exactly the same height, so two props
        // level with each other cannot hold each other up.
        if (o == prop || o->lane != prop->lane || !o->is_obstacle() || o->position.y <= prop->position.y) continue;
        if (below && o->position.y >= below->position.y) continue;
        if (o->is_queued_for_deletion()) continue;
        below = o;
    }
    if (!below) return step;
    // Centre distance at which the two boxes are still 110 px apart. With heights of 500 and 300
    // the margin is 510; at a distance of 520 the gap is 10, so a step of 4.5 passes whole and a
    // step of 15 is cut to 10.
    double margin = (prop->box.y + below->box.y) / 2 + 110;
    double gap = below->position.y - prop->position.y - margin;
    if (gap > step) return step;
    // Scooters do not break through: they fall to the last line and queue behind the barrier.
    if (below->kind == K::ROADWORKS && prop->kind != K::SCOOTER) {
        _smash_barrier(below, prop);
        return step;
    }
    if (below->is_ground_hazard()) return step;
    // A vehicle already closer than the margin has a negative gap; it stands still on the screen
    // instead of being pushed back up.
    return std::max(0.0, gap);
}

// Catches the overlaps that the gap test does not prevent, such as a vehicle that came into the
// barrier's lane beside it. Here scooters smash barriers too.
void Game::_resolve_prop_contacts() {
    const std::vector<Prop*> road = _live_props();
    for (Prop* b : road) {
        if (b->kind != K::ROADWORKS || b->is_queued_for_deletion()) continue;
        for (Prop* v : road) {
            if (!v->is_vehicle() || v->lane != b->lane || v->is_queued_for_deletion()) continue;
            // The boxes must overlap by at least 30 px: a barrier 145 high and a car 500 high
            // touch at a centre distance of 292.5 or less.
            if (std::fabs(v->position.y - b->position.y) <= (b->box.y + v->box.y) / 2 - 30) {
                _smash_barrier(b, v);
                break;
            }
        }
    }
}

// Expects a live barrier, which is marked for deletion here, so callers must not smash it twice.
// The vehicle pays with speed, 0.7 of its scale per barrier but never under 0.55: 1.0 becomes 0.7,
// then 0.55 rather than 0.49.
void Game::_smash_barrier(Prop* barrier, Prop* by) {
    const eng::Vec2 at = barrier->position;
    const double width = barrier->box.x;
    _unlist_prop(barrier);
    audio->play("crash", stereo_pan(geometry_, at.x));
    shake(20);
    effects_->burst(at, ORANGE);
    effects_->burst(at + eng::Vec2{0, 40}, Palette::PAPER);
    texts_->float_text("SBAM!", at + eng::Vec2{0, -60}, Palette::BRAKE, 52);
    if (world) {
        // The two halves fly apart, s giving the side for both the sideways throw and the spin.
        // The three tweens run together for 0.7 s, and the chained callback frees the plank after
        // them.
        for (int s : {-1, 1}) {
            eng::Vec2 size{0.42 * width, 26};
            eng::CanvasItem* plank = world->make_child<eng::ColorRect>(size, ORANGE);
            plank->position = at - size * 0.5;
            plank->z_index = level::PLANKS;
            double u = random().randf_range(160, 320);
            double v = random().randf_range(60, 220);
            double w = random().randf_range(2, 5);
            auto tw = plank->create_tween();
            tw->set_parallel(true);
            tw->tween_property(plank, &eng::CanvasItem::position, plank->position + eng::Vec2{s * u, v}, 0.7);
            tw->tween_property(plank, &eng::CanvasItem::rotation, s * w, 0.7);
            tw->tween_property(plank, &eng::CanvasItem::modulate, eng::Color{1, 1, 1, 0}, 0.7);
            tw->chain().tween_callback([h = eng::Handle<eng::CanvasItem>(plank)] {
                if (auto* p = h.get()) p->queue_free();
            });
        }
    }
    barrier->queue_free();
    by->speed_scale = std::max(0.55, 0.7 * by->speed_scale);
}

} // namespace zelmor
