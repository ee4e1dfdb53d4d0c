/*
 * Draws the scooter as one picture over a ground shadow, with a plain rounded block when the
 * picture is missing. The setters request a redraw only when a flag really changes, so code that
 * writes the public flags directly must call queue_redraw itself.
 */
#include "game/rider.hpp"

#include "engine/paths.hpp"
#include "game/draw_utils.hpp"
#include "game/palette.hpp"

namespace zelmor {

void Rider::set_wheelie(bool on) {
    if (wheelie != on) { wheelie = on; queue_redraw(); }
}
void Rider::set_boosting(bool on) {
    if (boosting != on) { boosting = on; queue_redraw(); }
}
void Rider::set_sbro(bool on) {
    if (sbro != on) { sbro = on; queue_redraw(); }
}

void Rider::draw(eng::Canvas& canvas) {
    // Loaded at the first draw and shared by every Rider.
    static eng::TextureRef photo = eng::Texture::load(eng::asset_path("rider/zelmor.png"));
    static eng::TextureRef sbro_pic = eng::Texture::load(eng::asset_path("sbro/sbro.png"));
    // Shadow under the wheels, lighter during a wheelie.
    DrawUtils::fill_ellipse(canvas, {0, H / 2 - 6}, {W * 0.42, 18}, {0, 0, 0, wheelie ? 0.25 : 0.45});
    const eng::TextureRef& pic = sbro ? sbro_pic : photo;
    // Negative y is up; the shadow stays on the ground.
    double lift = wheelie ? -22 : 0;
    if (pic) {
        // Height is fixed and width follows the picture's proportions: 600 by 800 becomes 255 by
        // 340. The max avoids dividing by zero.
        double h = H, w = h * pic->width() / std::max(1, pic->height());
        canvas.draw_texture_rect(pic, {{-w / 2, -h / 2 + lift}, {w, h}});
    } else {
        DrawUtils::fill_round_rect(canvas, {{-W * 0.3, -H / 2 + lift}, {W * 0.6, H}}, sbro ? Palette::BRAKE : Palette::PAPER, 30);
    }
}

} // namespace zelmor
