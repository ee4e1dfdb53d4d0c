// What the game keeps between runs and launches, seen from the controller: recording a run,
// the unlocks on the rider, the settings accessors, and the per-leg mission of the run.
#include <climits>

#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

namespace {

int to_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

void Game::_record_run(int score, std::vector<std::string>& new_unlock_notices) {
    for (const Progress::Unlock unlock : progress->record(distance, score, power.suppli, contact.near_misses))
        new_unlock_notices.push_back(Progress::unlock_notice(unlock));
    best_score = to_int(progress->best);
    // The record has just read and written the file: one read per game over is enough.
    pothole_taught = progress->written_bool(Progress::POTHOLE_TAUGHT);
}

void Game::_apply_unlocks() {
    if (!rider) return;
    rider->flames_unlocked = progress->is_earned(Progress::Unlock::GOLD_HELMET);
    rider->tuned = progress->is_earned(Progress::Unlock::TUNED_BIKE);
    rider->new_jacket = progress->is_earned(Progress::Unlock::NEW_JACKET);
    rider->queue_redraw();
}

eng::ConfigValue Game::_load_value(const std::string& key, const eng::ConfigValue& fallback) const {
    return progress->load_value(key, fallback);
}

void Game::_save_value(const std::string& key, const eng::ConfigValue& value) { progress->save_value(key, value); }

void Game::_reset_mission() { mission_run.reset(); }

void Game::_start_mission(int leg_index) { mission_run.start(leg_index, distance, state == State::PLAYING); }

void Game::_update_mission() {
    const std::int64_t reward = mission_run.update(distance, *progress);
    if (reward <= 0) return;
    mission_score = to_int(std::int64_t{mission_score} + reward);
    audio->play("shield");
    _show_mission_notice(to_int(reward));
}

void Game::_show_mission_notice(int reward) {
    if (!hud_root) return;
    // The label hangs from a holder at the band's centre, so it grows about its middle.
    auto* holder = hud_root->make_child<eng::CanvasItem>("mission_notice");
    holder->position = {geometry_.screen.x / 2, geometry_.screen.y - 420 + 35};
    eng::Label* label = holder->add_child(labels_.make_label(52, Palette::SODIUM));
    label->full_width = true;
    label->set_box({-geometry_.screen.x / 2, -35}, {geometry_.screen.x, 70});
    label->h_align = eng::HAlign::CENTER;
    label->v_align = eng::VAlign::CENTER;
    label->set_text(Progress::Mission::done_notice(reward));
    labels_.fit(label, 52);

    eng::Handle<eng::CanvasItem> handle(holder);
    auto tw = holder->create_tween();
    tw->tween_property(holder, &eng::CanvasItem::scale, eng::Vec2{1.25, 1.25}, 0.5);
    tw->parallel().tween_property(holder, &eng::CanvasItem::modulate, eng::Color{1, 1, 1, 0}, 0.8);
    tw->tween_callback([handle] {
        if (auto* h = handle.get()) h->queue_free();
    });
}

} // namespace zelmor
