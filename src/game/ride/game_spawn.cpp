// Wave spawning: every wave gap of road a line of suppli, a bonus or an obstacle wave laid just
// above the screen around one open lane that the rider can still reach and whose path is free.
#include <algorithm>
#include <cmath>

#include "engine/translate.hpp"
#include "game/game.hpp"

namespace zelmor {

using K = Prop::Kind;

// The first term grows with speed; the second holds the gap up when slow, 900 at a standstill. The
// factors multiply: relief on a two-lane road gives 1.3 * 1.45 = 1.885 times the base.
double Game::wave_gap() const {
    double base = std::max(1.22 * speed * REACTION_TIME, 900 - 0.18 * speed);
    if (power.sbro_timer > 0) base *= 0.62;
    if (geometry_.lane_count < 3) base *= 1.3;
    if (in_relief()) base *= 1.45;
    return base;
}

void Game::_try_spawn() {
    // _apply_lanes can push the accumulator down to -400, which delays the next wave by that much
    // more road.
    if (waves.spawn_accumulator < wave_gap()) return;
    waves.spawn_accumulator = 0;
    double r = random().randf();
    // In relief 55% of waves are suppli and the rest obstacles, since a roll of 0.55 or more also
    // fails the tests below. Elsewhere it is 13% suppli, 7% bonus and 80% obstacles.
    if (in_relief() && r < 0.55) {
        _spawn_pickup_line();
    } else if (r < 0.13) {
        _spawn_pickup_line();
    } else if (r < 0.2) {
        _spawn_bonus();
    } else {
        bool may_double =
            distance > 200 && !last_wave_double && !in_relief() && intensity > 0.32 && speed < 0.94 * TOP_SPEED;
        // The second roll is drawn just when a double is allowed. Moving or adding a draw shifts
        // the later ones, and a seed would no longer give the same run.
        bool twice = may_double && random().randf() < 0.74;
        _spawn_obstacles(twice ? 2 : 1);
        last_wave_double = twice;
    }
}

// Counts the lanes the rider can cross before something at from_y arrives. Whole lanes count:
// REACTION_TIME plus 2.5 times LANE_TIME gives 2, and less than REACTION_TIME gives 0, the rider's
// own lane. A closing speed of 1 or less skips the division and puts every lane in reach.
int Game::_lanes_reachable(double from_y, double closing) const {
    if (closing <= 1) return geometry_.lane_count;
    double seconds = (player_y() - from_y) / closing;
    int reach = static_cast<int>((seconds - REACTION_TIME) / LANE_TIME);
    return std::max(0, reach);
}

// Looks from 200 px above the new wave to 300 px below the rider, so an open lane isn't one that
// an earlier obstacle already shuts.
bool Game::_corridor_clear(int l, double from_y) const {
    for (const auto& h : props) {
        const Prop* p = h.get();
        if (p && p->is_obstacle() && p->lane == l && p->position.y > from_y - 200 && p->position.y < player_y() + 300)
            return false;
    }
    return true;
}

// The open lane is chosen first and obstacles go in the others, so the wave itself never fills the
// road.
void Game::_spawn_obstacles(int count) {
    double spawn_y = -400 - 160 * random().randf();
    int reach = _lanes_reachable(spawn_y, speed);
    std::vector<int> candidates;
    for (int l = 0; l < geometry_.lane_count; ++l)
        if (std::abs(l - lane) <= reach && _corridor_clear(l, spawn_y)) candidates.push_back(l);
    // With no lane both reachable and free, the wave is given up rather than laid without a way
    // through.
    if (candidates.empty()) {
        ++_skipped_waves;
        _audit_line("ONDATA SALTATA %d a %d m: corsia %d, reach %d, props %d", _skipped_waves, int(distance), lane,
                    reach, int(props.size()));
        return;
    }
    // The rider could pass this wave by staying put, so it is dropped too. One in five of these is
    // logged.
    if (candidates.size() == 1 && candidates[0] == lane) {
        ++_parked_waves;
        if (_parked_waves % 5 == 0)
            _audit_line("ONDATA RIMANDATA %d a %d m: solo la sua corsia era apribile", _parked_waves, int(distance));
        return;
    }
    auto drop = [&candidates](int l) { std::erase(candidates, l); };
    auto has = [&candidates](int l) { return std::find(candidates.begin(), candidates.end(), l) != candidates.end(); };
    // Usually takes the rider's lane, then the last open one, out of the choice, so that the way
    // through moves. The size checks keep at least one candidate for the pick below.
    if (candidates.size() > 1 && has(lane) && random().randf() < 0.88) drop(lane);
    if (candidates.size() > 1 && waves.last_open_lane >= 0 && random().randf() < 0.72) drop(waves.last_open_lane);
    int open = candidates[random().bounded(uint32_t(candidates.size()))];
    waves.last_open_lane = open;

    std::vector<int> blocked;
    for (int l = 0; l < geometry_.lane_count; ++l)
        if (l != open) blocked.push_back(l);
    random().shuffle(blocked);
    if (open != lane && random().randf() < 0.8) {
        auto it = std::find(blocked.begin(), blocked.end(), lane);
        // Brings the rider's lane to the front so the cut to count keeps it: with lane 1, {2, 0,
        // 1} becomes {1, 2, 0}.
        if (it != blocked.end()) std::rotate(blocked.begin(), it, it + 1);
    }
    // A rider who can cross one lane at most gets two lanes without obstacles from this wave: on
    // three lanes a double wave shrinks to one.
    if (reach <= 1 && geometry_.lane_count >= 3) count = std::min(count, geometry_.lane_count - 2);
    if (int(blocked.size()) > count) blocked.resize(count);

    for (int l : blocked) {
        bool crowded = std::any_of(props.begin(), props.end(), [l](const eng::Handle<Prop>& h) {
            const Prop* p = h.get();
            return p && p->is_obstacle() && p->lane == l && p->position.y < 400;
        });
        // A lane with an obstacle still above y 400 gets no more, so a wave may come out smaller
        // than count.
        if (crowded) continue;
        double r = random().randf();
        // 46% cars, 24% roadworks, 15% potholes and 15% oil.
        K kind = r < 0.46 ? K::CAR : r < 0.7 ? K::ROADWORKS : r < 0.85 ? K::POTHOLE : K::OIL;
        _spawn(kind, l, spawn_y);
        if (kind == K::CAR && random().randf() < 0.75) _spawn(K::CAR, l, spawn_y - random().randf_range(380, 620));
    }
    // The next pickups go in this lane, unless a lane change opens all of them first.
    open_lanes = {open};
}

namespace {

// A lane for pickups: one the last wave left open, else any.
int pickup_lane(eng::Rng& rng, const std::vector<int>& open_lanes, int lane_count) {
    int l = open_lanes.empty() ? int(rng.bounded(uint32_t(lane_count)))
                               : open_lanes[rng.bounded(uint32_t(open_lanes.size()))];
    return std::clamp(l, 0, lane_count - 1);
}

} // namespace

void Game::_spawn_pickup_line() {
    int l = pickup_lane(random(), open_lanes, geometry_.lane_count);
    int n = random().randi_range(3, 4);
    for (int i = 0; i < n; ++i) {
        int li = l;
        // Steps aside from the line's own lane, not from the previous pickup, so the line strays
        // one lane at most. At the road's edge the clamp can cancel the step.
        if (i > 0 && random().randf() < 0.35)
            li = std::clamp(l + (random().randf() < 0.5 ? 1 : -1), 0, geometry_.lane_count - 1);
        double s = random().randf_range(320, 460);
        // The distance is drawn afresh and multiplied by i, so gaps vary: the second lies at -620
        // to -760, the third at -940 to -1220.
        _spawn(K::SUPPLI, li, -300 - i * s);
    }
    open_lanes = _all_lanes();
}

void Game::_spawn_bonus() {
    int l = pickup_lane(random(), open_lanes, geometry_.lane_count);
    _spawn(random().randf() < 0.5 ? K::HELMET : K::COFFEE, l, -400);
    open_lanes = _all_lanes();
}

// Returns null without a world or when an obstacle is too near. That check comes after the random
// draws, so a refused prop still advances the generator.
Prop* Game::_spawn(Prop::Kind kind, int l, double y) {
    if (!world) return nullptr;
    const int variant = random().randi_range(0, 59);
    // A car is one of the fleet, each with its own pace.
    double speed_scale = 1.0;
    if (kind == K::CAR) {
        // Splits cars into 80% cars, 8% scooters, 8% buses and 4% vans. It runs before the prop is
        // made, since kind decides what is built.
        double r = random().randf();
        if (r < 0.8) {
            speed_scale = random().randf_range(0.82, 1.22);
        } else if (r < 0.88) {
            kind = K::SCOOTER;
            speed_scale = random().randf_range(0.62, 0.85);
        } else if (r < 0.96) {
            kind = K::BUS;
            speed_scale = random().randf_range(1.2, 1.4);
        } else {
            kind = K::VAN;
            speed_scale = random().randf_range(1.05, 1.25);
        }
    }
    const double lw = lane_width();
    auto prop = Prop::make(kind, variant, lw);
    Prop* p = prop.get();
    p->speed_scale = speed_scale;
    if (kind == K::BUS) p->bus_line = Route::position_at(distance).leg->bus;
    if (const auto& info = Prop::info(kind); info.glow_radius > 0) p->breathe(info.glow, info.glow_radius);
    double cap = 0.92 * lw;
    // Both sides shrink by the same factor, so the box keeps its shape: in a 200 px lane the cap
    // is 184, and a 230 px box is scaled by 0.8.
    if (p->box.x > cap) p->box = p->box * (cap / p->box.x);
    for (const auto& h : props) {
        const Prop* o = h.get();
        // Centres must be at least half of both heights plus 60 px apart: boxes of 200 and 240
        // need 280. Pickups are held to this too, but don't block others.
        if (o && o->is_obstacle() && o->lane == l && std::fabs(o->position.y - y) < (p->box.y + o->box.y) / 2 + 60)
            return nullptr;
    }
    return _put_on_road(std::move(prop), l, y);
}

// The world takes ownership; props keeps a handle, which is why its readers check for null.
Prop* Game::_put_on_road(std::unique_ptr<Prop> prop, int l, double y) {
    prop->lane = l;
    prop->position = {lane_x(l), y};
    Prop* p = world->add_child(std::move(prop));
    props.emplace_back(p);
    return p;
}

void Game::_open_pizzeria() {
    // Four suppli lead up the rider's lane, 200 px apart: on a screen 1000 px high they start at
    // 450, 250, 50 and -150.
    for (int i = 0; i < 4; ++i) _spawn(K::SUPPLI, lane, 0.45 * geometry_.screen.y - 200 * i);
    texts_->float_text(Route::ORIGIN, {geometry_.screen.x * 0.5, geometry_.screen.y * 0.3}, Palette::SODIUM, 52);
}

} // namespace zelmor
