// The one-time pothole prompt: the first pothole straight ahead slows the game down and asks for
// a wheelie; once it is jumped or gone the device remembers that the lesson was given.
#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/prop.hpp"
#include "game/save/progress.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

namespace {
constexpr double SLOW_MOTION = 0.32;
// Pixels above the rider, both ends excluded: with the rider at y 1500, a pothole qualifies
// between y 400 and y 1220.
constexpr double NEAREST_AHEAD = 280, FARTHEST_AHEAD = 1100;
} // namespace

// A non-zero target id means a prompt is running. The id is tested here rather than get(), because
// a target that has vanished must still reach _end_tutorial() to restore normal speed.
void Game::_update_tutorial() {
    if (pothole_taught) return;
    if (tutorial_target.id() == 0) {
        _consider_tutorial();
        return;
    }
    // Any wheelie counts as the lesson learnt, wherever the pothole is by then.
    if (wheelie_timer > 0) {
        _end_tutorial(true);
        return;
    }
    Prop* target = tutorial_target.get();
    const bool listed = target && std::any_of(props.begin(), props.end(),
                                              [&](const eng::Handle<Prop>& h) { return h.get() == target; });
    // A pothole that has left props, or lies over 100 px behind the rider, ends the prompt and
    // still counts as taught.
    if (!listed || !rider || target->position.y > rider->position.y + 100) _end_tutorial(true);
}

// Takes the first match in props order, not the nearest. The lane is checked only here, so
// changing lane later does not cancel the prompt.
void Game::_consider_tutorial() {
    if (state != State::PLAYING || !rider || !hud_root) return;
    const double ry = rider->position.y;
    Prop* found = nullptr;
    for (const auto& h : props) {
        Prop* p = h.get();
        if (p && p->kind == Prop::Kind::POTHOLE && p->lane == lane && p->position.y > ry - FARTHEST_AHEAD &&
            p->position.y < ry - NEAREST_AHEAD) {
            found = p;
            break;
        }
    }
    if (!found) return;
    tutorial_target = found;
    app().tree().time_scale = SLOW_MOTION;
    audio->play("shield");

    // The holder fades out at the end while the text inside keeps its own pulse.
    auto* prompt = hud_root->make_child<eng::CanvasItem>("tutorial");
    eng::Label* l = prompt->add_child(labels_.make_label(54, Palette::NEON_CYAN));
    l->h_align = eng::HAlign::CENTER;
    l->v_align = eng::VAlign::CENTER;
    labels_.stretch(l, 0.4 * geometry_.screen.y, 160);
    l->set_text(eng::tr("TOCCA: IMPENNATA") + "\n" + eng::tr("LE BUCHE SI SALTANO"));
    auto pulse = l->create_tween();
    pulse->set_loops();
    pulse->tween_property(l, &eng::CanvasItem::modulate, eng::Color{1, 1, 1, 0.55}, 0.5);
    pulse->tween_property(l, &eng::CanvasItem::modulate, eng::Color{1, 1, 1, 1}, 0.5);
}

void Game::_end_tutorial(bool taught) {
    // Makes a second call harmless: without a running prompt, neither the speed nor the saved flag
    // is touched.
    if (tutorial_target.id() == 0) return;
    tutorial_target.reset();
    app().tree().time_scale = 1.0;
    if (hud_root) {
        for (auto& child : hud_root->children()) {
            auto* prompt = dynamic_cast<eng::CanvasItem*>(child.get());
            if (!prompt || prompt->name != "tutorial" || prompt->is_queued_for_deletion()) continue;
            auto tw = prompt->create_tween();
            tw->tween_property(prompt, &eng::CanvasItem::modulate, eng::Color{1, 1, 1, 0}, 0.25);
            // The handle covers a prompt freed before its fade has ended.
            tw->tween_callback([h = eng::Handle<eng::CanvasItem>(prompt)] {
                if (auto* p = h.get()) p->queue_free();
            });
        }
    }
    // With false, pothole_taught stays unset and a later pothole can prompt again.
    if (taught) {
        pothole_taught = true;
        _save_value(std::string(Progress::POTHOLE_TAUGHT), true);
    }
}

} // namespace zelmor
