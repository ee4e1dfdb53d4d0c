// The developer's frame-time overlay: F3 shows the engine's latest second of frame times (median,
// 99th percentile, worst frame and where the time went) at the top of the view, F3 again hides it.
#include "engine/app.hpp"
#include "engine/label.hpp"
#include "game/art/palette.hpp"
#include "game/game.hpp"

namespace zelmor {

void Game::_toggle_frame_overlay() {
    if (!hud) return;
    if (!frame_overlay_) {
        frame_overlay_ = hud->add_child(labels_.make_label(24, Palette::PAPER));
        frame_overlay_->position = {24, 12};
        frame_overlay_->set_size({geometry_.screen.x - 48, 40});
        frame_overlay_->shadow_color = eng::Color{0, 0, 0, 0.9};
        frame_overlay_->shadow_offset = eng::Vec2{2, 2};
        frame_overlay_->visible = false;
    }
    frame_overlay_->visible = !frame_overlay_->visible;
    _update_frame_overlay();
}

void Game::_update_frame_overlay() {
    if (!frame_overlay_ || !frame_overlay_->visible) return;
    const eng::FrameStats& stats = app().frame_stats();
    const std::string line = stats.has_second() ? stats.last().line() : std::string("frame times: measuring...");
    if (line != frame_overlay_->text()) frame_overlay_->set_text(line);
}

} // namespace zelmor
