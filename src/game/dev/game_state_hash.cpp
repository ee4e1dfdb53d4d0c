// The run's state as one number, checked by replays once a second of game time: everything that
// decides what happens next (the run fields, the lanes and waves, the road event, the rider's
// place, every prop's kind, lane and position). Only what the rules decide goes in: nothing that
// depends on drawing (textures, node counts, frame rates), so a run drawn in a window and the same
// run headless have the same hash.
#include <bit>
#include <cstring>

#include "engine/scene_tree.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"

namespace zelmor {

namespace {

// FNV-1a over the fields' bytes, in a fixed order.
struct Hasher {
    uint64_t h = 0xcbf29ce484222325ULL;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001b3ULL;
        }
    }
    Hasher& operator<<(double v) {
        uint64_t bits = 0; // -0 and 0 are the same state
        if (v != 0) std::memcpy(&bits, &v, sizeof bits);
        bytes(&bits, sizeof bits);
        return *this;
    }
    Hasher& operator<<(int64_t v) {
        bytes(&v, sizeof v);
        return *this;
    }
    Hasher& operator<<(int v) { return *this << int64_t{v}; }
    Hasher& operator<<(bool v) { return *this << int64_t{v ? 1 : 0}; }
    Hasher& operator<<(eng::Vec2 v) { return *this << v.x << v.y; }
};

} // namespace

uint64_t Game::state_hash() const {
    Hasher h;
    h << int(state) << speed << distance << distance_score << contact.graze_score << mission_score << penalty;
    h << contact.multiplier << contact.combo << contact.combo_timer << contact.shields << power.suppli
      << power.sbro_charge;
    h << power.boost_timer << wheelie_timer << contact.invulnerable << power.sbro_timer << contact.near_misses;
    h << elapsed << phase_clock << intensity << lane << geometry_.lane_count << last_lane_change
      << waves.spawn_accumulator;
    h << leg_index << last_trip << best_score << pothole_taught << lamp_accumulator << decor_accumulator;
    h << _shake << _rumble_clock << _arrested << contact._went_down_on_oil << app_.tree().time_scale;
    h << waves.pending_lanes << _lane_wait << waves.last_open_lane << last_wave_double << _skipped_waves
      << _parked_waves;
    h << _pilot_clock << mission_run.mission_count << mission_run.mission_clean_from << mission_run.mission_done;
    h << int64_t(mission_run.mission ? int(mission_run.mission->kind) : -1);
    for (int l : open_lanes) h << l;
    if (events) {
        h << int(events->kind) << events->timer << events->clock << events->police_progress << events->police_drain;
        h << events->siren_timer << events->_sbro_burn << events->_rain_clock << events->_storm_clock;
    }
    if (rider) h << rider->position << rider->scale << rider->rotation;
    h << int64_t(props.size());
    for (const auto& handle : props) {
        const Prop* p = handle.get();
        if (!p) {
            h << int64_t{-1};
            continue;
        }
        h << int(p->kind) << p->lane << p->variant << p->position << p->box << p->speed_scale << p->broken;
        h << p->has_shouted << p->has_grazed << p->has_jumped << p->tailed_at;
    }
    return h.h;
}

} // namespace zelmor
