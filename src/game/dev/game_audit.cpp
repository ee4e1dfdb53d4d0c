// Audits: the audit lines behind the switch "audit", and the escape audit, which checks every
// playing frame that the rider's lane index matches where the rider is and that some lane within
// one step is passable.
#include <cstdarg>
#include <cstdio>

#include "engine/log.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"

namespace zelmor {

void Game::_audit_line(const char* fmt, ...) {
    if (!has_switch("audit")) return;
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    eng::log_line("%s", buf);
}

void Game::_audit_escape() {
    if (!rider) return;
    const bool moving = _lane_move && _lane_move->is_running();
    if (!moving) {
        int under = _lane_at(rider->position.x);
        if (under != lane) {
            ++_audit_hits;
            eng::log_line("DESYNC at %d m: index %d, bike on %d of %d", int(distance), lane, under,
                          geometry_.lane_count);
            lane = under;
        }
    }
    const double py = player_y();
    auto passable = [&](int l) {
        for (const auto& h : props) {
            const Prop* p = h.get();
            if (!p || !p->is_obstacle() || p->is_ground_hazard() || p->lane != l) continue;
            if (p->position.y > py - 900 && p->position.y < py + 200) return false;
        }
        return true;
    };
    for (int l : {lane, lane - 1, lane + 1}) {
        if (l < 0 || l >= geometry_.lane_count) continue;
        if (passable(l)) return;
    }
    ++_audit_hits;
    eng::log_line("TRAP at %d m, lane %d of %d (hit %d)", int(distance), lane, geometry_.lane_count, _audit_hits);
}

} // namespace zelmor
