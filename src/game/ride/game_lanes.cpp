// Lane availability: the lane count changes only on a clear road, once a repainted road tile
// reaches the rider; then the rider and the props are put into the new lanes and one obstacle
// goes wherever the props would close every lane.
#include <algorithm>

#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/road_events.hpp"

namespace zelmor {

void Game::_unlist_prop(Prop* prop) {
    if (!prop) return;
    std::erase_if(props, [prop](const eng::Handle<Prop>& h) { return h.refers_to(prop); });
}

void Game::_drop_prop(Prop* prop) {
    if (!prop) return;
    _unlist_prop(prop);
    prop->queue_free();
}

std::vector<int> Game::_all_lanes() const {
    std::vector<int> all;
    for (int l = 0; l < geometry_.lane_count; ++l) all.push_back(l);
    return all;
}

void Game::_clear_props() {
    for (auto& h : props)
        if (Prop* p = h.get()) p->queue_free();
    props.clear();
}

bool Game::_road_is_clear() const {
    for (const auto& h : props) {
        const Prop* p = h.get();
        if (p && p->is_obstacle() && p->position.y > -700 && p->position.y < geometry_.screen.y) return false;
    }
    return true;
}

void Game::_force_lane_change() {
    std::vector<Prop*> gone;
    for (auto& h : props)
        if (Prop* p = h.get(); p && p->position.y < -300) gone.push_back(p);
    for (Prop* p : gone) _drop_prop(p);
}

void Game::_serve_pending_lanes() {
    if (waves.pending_lanes == 0 || waves.pending_lanes == geometry_.lane_count) {
        waves.pending_lanes = 0;
        waves._lane_tile.reset();
        return;
    }
    eng::CanvasItem* tile = waves._lane_tile.get();
    if (!tile) {
        _lane_wait += _frame_delta;
        if (!_road_is_clear()) {
            if (_lane_wait < 5.0) return;
            _lane_wait = 0;
            _force_lane_change();
            if (!_road_is_clear()) return;
        }
        if (eng::CanvasItem* repainted = _repaint_offscreen_tile(waves.pending_lanes)) waves._lane_tile = repainted;
        return;
    }
    // The tile's position is its centre: switch once the repainted road is under the rider.
    double half = tile_height() / 2;
    if (player_y() > tile->position.y - half && player_y() < tile->position.y + half) {
        int count = waves.pending_lanes;
        waves.pending_lanes = 0;
        _lane_wait = 0;
        waves._lane_tile.reset();
        _apply_lanes(count, false);
    }
}

void Game::_apply_lanes(int count, bool may_defer) {
    if (count == geometry_.lane_count) return;
    if (may_defer) {
        waves.pending_lanes = count;
        return;
    }
    double x = lane_x(lane);
    geometry_.lane_count = count;
    lane = _lane_at(x);
    _slide_rider({{lane_x(lane), 0.35}});
    std::vector<eng::Handle<Prop>> kept;
    kept.reserve(props.size());
    for (auto& h : props) {
        Prop* p = h.get();
        if (!p) continue;
        if (p->position.y < -100 || p->lane >= count) {
            p->queue_free();
            continue;
        }
        p->position.x = lane_x(p->lane);
        kept.push_back(h);
    }
    props = std::move(kept);
    _free_a_lane();
    if (events) events->realign_police();
    open_lanes = _all_lanes();
    waves.spawn_accumulator = std::min(waves.spawn_accumulator, -400.0);
    if (current_leg) _rebake_road(*current_leg);
}

void Game::_free_a_lane() {
    // Bands of 260 px; each blocker also counts in the bands beside its own, so two blockers up to
    // a band apart close the road together.
    struct Band {
        int band;
        std::vector<Prop*> list;
    };
    std::vector<Band> bands;
    auto band_of = [&bands](int b) -> Band& {
        for (auto& x : bands)
            if (x.band == b) return x;
        bands.push_back({b, {}});
        return bands.back();
    };
    for (auto& h : props) {
        Prop* p = h.get();
        if (!p || !p->is_obstacle() || p->is_ground_hazard()) continue;
        int b = static_cast<int>(p->position.y / 260);
        for (int d = -1; d <= 1; ++d) band_of(b + d).list.push_back(p);
    }
    for (auto& band : bands) {
        std::vector<int> lanes_used;
        for (Prop* p : band.list)
            if (std::find(lanes_used.begin(), lanes_used.end(), p->lane) == lanes_used.end())
                lanes_used.push_back(p->lane);
        if (int(lanes_used.size()) < geometry_.lane_count) continue;
        Prop* top = band.list.front();
        for (Prop* p : band.list)
            if (p->position.y < top->position.y) top = p;
        // Already taken out for another band: nothing more goes for this one.
        bool listed =
            std::any_of(props.begin(), props.end(), [top](const eng::Handle<Prop>& h) { return h.refers_to(top); });
        if (listed) _drop_prop(top);
    }
}

} // namespace zelmor
