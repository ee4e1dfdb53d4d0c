// Contact between the rider and the props: pickups collected; obstacles jumped, ignored or hit;
// near misses and jumps feeding the combo and its multiplier; the heckles of passing drivers.
#include <cmath>

#include "engine/translate.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

using K = Prop::Kind;

namespace {

// Settles what happens when the rider's box meets a prop's hit box, by kind: pickups pay out and
// leave the list, while an obstacle is passed through, jumped or hit. A hit costs a shield or ends
// the run. Jumps and near misses with vehicles go through _bump_combo, whose multiplier in turn
// scales the pickups' worth. The shared state sits in contact and power, with wheelie_timer
// deciding whether a jumpable prop is cleared.
std::string numbered(const char* pattern, int n) { return eng::tr_fill(pattern, {std::to_string(n)}); }

} // namespace

// The box is centred on the rider, or on the current lane when there is none. Its width is half a
// lane up to 140: a lane of 240 gives 120, one of 300 gives 140.
eng::Rect2 Game::player_box() const {
    eng::Vec2 at = rider ? rider->position : eng::Vec2{lane_x(lane), player_y()};
    eng::Vec2 size{std::min(0.5 * lane_width(), 140.0), 230};
    return {at - size * 0.5, size};
}

void Game::_check_collisions() {
    if (!rider) return;
    const eng::Rect2 me = player_box();
    // Looping over a copy keeps the iteration valid while the cases below take props off the list;
    // the handles are checked because a prop may be gone by its turn.
    const auto copy = props; // bottom of the screen first, as the drive left it
    for (const auto& h : copy) {
        Prop* p = h.get();
        if (!p || !p->hit_box().intersects(me)) continue;
        switch (p->kind) {
        case K::SUPPLI: {
            ++power.suppli;
            mission_run.on_suppli();
            ++power.sbro_charge;
            audio->play("pickup", stereo_pan(geometry_, p->position.x));
            // At multiplier 3 this is 75, added to the same graze_score as the helmet's extra.
            int worth = 25 * contact.multiplier;
            contact.graze_score += worth;
            _unlist_prop(p);
            effects_->pop(p, Palette::SODIUM, numbered("+%d", worth));
            break;
        }
        case K::HELMET:
            audio->play("shield", stereo_pan(geometry_, p->position.x));
            // With the shields full, a helmet pays points instead, so shields never passes
            // MAX_SHIELDS here.
            if (contact.shields >= MAX_SHIELDS) {
                int extra = 50 * contact.multiplier;
                contact.graze_score += extra;
                _unlist_prop(p);
                effects_->pop(p, Palette::NEON_CYAN, numbered("+%d", extra));
            } else {
                ++contact.shields;
                _audit_line("SCUDO PRESO, ora %d", contact.shields);
                _unlist_prop(p);
                effects_->pop(p, Palette::NEON_CYAN, numbered("SCUDO · NE HAI %d", contact.shields));
            }
            break;
        case K::COFFEE:
            // Set, not added: a second coffee restarts the boost and does not lengthen it.
            power.boost_timer = BOOST_TIME;
            rider->set_boosting(true);
            _light_nitro();
            audio->play("boost", stereo_pan(geometry_, p->position.x));
            _unlist_prop(p);
            effects_->pop(p, Palette::NEON_VIOLET, eng::tr("DAJEEEEEE!"));
            break;
        default:
            // A broken prop is harmless, which is how a barrier smashed in _reward_jump lets the
            // rider through.
            if (power.sbro_timer > 0 || p->broken) break;
            if (p->jumpable() && wheelie_timer > 0) {
                // The boxes can overlap for several frames; the flag pays the jump once.
                if (!p->has_jumped) {
                    p->has_jumped = true;
                    _reward_jump(p);
                }
                break;
            }
            if (contact.invulnerable > 0) break;
            _hit(p);
            if (state != State::PLAYING) return; // the run is over: nothing more is touched
            break;
        }
    }
}

void Game::_reward_jump(Prop* prop) {
    // The combo goes up first, so the text below shows the multiplier this jump has just earned.
    _bump_combo();
    _audit_line("SALTO su %d", int(prop->kind));
    if (prop->kind == K::ROADWORKS) {
        prop->broken = true;
        // Needed because the drawing is recorded: without it the barrier would keep its unbroken
        // look.
        prop->queue_redraw();
        audio->play("crash", stereo_pan(geometry_, prop->position.x));
        effects_->burst(prop->position, {0.95, 0.45, 0.08});
    }
    audio->play("jump", stereo_pan(geometry_, prop->position.x));
    shake(6);
    const char* pattern = prop->kind == K::OIL         ? "OLIO SALTATO! ×%d"
                          : prop->kind == K::ROADWORKS ? "TRANSENNA SPACCATA! ×%d"
                                                       : "BUCA SALTATA! ×%d";
    texts_->float_text(numbered(pattern, contact.multiplier), rider->position + eng::Vec2{0, -300}, Palette::SODIUM,
                       52);
    texts_->zelmor_maybe_says({"AHAHA!", "VISTO?", "DAJE!"}, 0.25, Palette::SODIUM);
}

// With a shield left, the hit costs one and removes the prop; without, the run ends. The oil flag
// is written either way, so it describes the latest hit.
void Game::_hit(Prop* prop) {
    contact._went_down_on_oil = prop->kind == K::OIL;
    if (contact.shields > 0) {
        --contact.shields;
        _audit_line("SCUDO SPESO, restano %d", contact.shields);
        eng::Vec2 at = (rider ? rider->position : eng::Vec2{lane_x(lane), player_y()}) + eng::Vec2{0, -280};
        if (contact.shields > 0)
            texts_->float_text(numbered("SCUDO ROTTO · NE RESTA %d", contact.shields), at, Palette::NEON_CYAN, 48);
        else texts_->float_text(eng::tr("SCUDO ROTTO · SEI SCOPERTO"), at, Palette::BRAKE, 48);
        // While this is above zero _check_collisions skips hits, so a second obstacle touched
        // right after does not cost another shield.
        contact.invulnerable = 0.8;
        audio->play("crash", stereo_pan(geometry_, at.x));
        _drop_prop(prop);
        return;
    }
    _audit_line("BOTTO a %d m (%.0f s)", int(distance), elapsed);
    _game_over();
}

void Game::_bump_combo(int n) {
    contact.combo += n;
    // Each bump restarts the full time instead of adding to what was left.
    contact.combo_timer = COMBO_TIME;
    int before = contact.multiplier;
    // Whole-number division: if COMBO_STEP were 4, a combo of 7 would give 2, 8 would give 3, and
    // 16 or more would stay at 5.
    contact.multiplier = std::min(5, 1 + contact.combo / COMBO_STEP);
    _audit_line("CATENA %d -> ×%d  (t=%.1f)", contact.combo, contact.multiplier, elapsed);
    if (contact.multiplier > before) {
        _audit_line("MOLTIPLICATORE ×%d (catena %d)", contact.multiplier, contact.combo);
        if (eng::CanvasItem* label = multiplier_label) {
            auto tw = label->create_tween();
            tw->tween_property(label, &eng::CanvasItem::scale, eng::Vec2{1.35, 1.35}, 0.1);
            tw->tween_property(label, &eng::CanvasItem::scale, eng::Vec2{1, 1}, 0.18);
        }
    }
}

void Game::_register_near_miss(Prop* prop) {
    double rider_x = rider ? rider->position.x : lane_x(lane);
    double gap = std::fabs(prop->position.x - rider_x);
    // Only the sideways distance is measured. With lanes of 300 the limit is 345, so a prop in the
    // next lane counts and one two lanes away does not; under 10 it is straight in line with the
    // rider, which is no near miss.
    if (gap > 1.15 * lane_width() || gap < 10) return;
    ++contact.near_misses;
    mission_run.on_near_miss();
    _audit_line("SFIORATO %d (veicolo=%s)", int(prop->kind), prop->is_vehicle() ? "true" : "false");
    // Other props still count as near misses for the tally and the mission, but only vehicles feed
    // the combo and get the sound and text.
    if (!prop->is_vehicle()) return;
    _bump_combo();
    audio->play("graze", stereo_pan(geometry_, prop->position.x));
    texts_->zelmor_maybe_says({"AHÒ!", "LEVATEVE", "STAMME A SENTÌ", "DE POCO!", "MA VATTENE!", "SVEJATE!"}, 0.34);
    texts_->float_text(numbered("SFIORATO! ×%d", contact.multiplier), prop->position + eng::Vec2{0, -40},
                       Palette::NEON_VIOLET, 52);
}

// Only sound and text: a heckle leaves score and combo alone.
void Game::_heckle(Prop* car) {
    static const std::vector<std::string> LINES = {
        "OH MA 'NDO VAI!!",   "BELLA ZELMOROO!!", "DAJE ZELMOROO!!",  "PIRATA DELLA STRADA!", "MA VA' A DORMÌ!",
        "AHÒ, MA CHE CORRI?", "SEI 'N KAMIKAZE!", "STAI CALMO, ZIO!", "VAI COSÌ, ZELMOR!",    "'NA BESTIA!",
    };
    audio->play("horn", stereo_pan(geometry_, car->position.x));
    texts_->float_text(random().pick(LINES), car->position + eng::Vec2{0, -90}, Palette::PAPER, 40);
}

} // namespace zelmor
