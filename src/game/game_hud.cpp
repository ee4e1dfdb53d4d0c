// The HUD layer with the score, the buttons, the menu card and the game-over card.
#include "engine/translate.hpp"
#include "game/draw_utils.hpp"
#include "game/game.hpp"
#include "game/palette.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {
// The SBRO button: a rounded plate that beats, with its text centred on it.
class SbroButton : public eng::CanvasItem {
public:
    // The plate is laid out around the local origin, from -180 to 180 across and -75 to 75 down,
    // so scaling the node makes it beat about its own centre. The glow goes down first so that the
    // plate covers its middle, and the outline last so that the fill can't hide its inner half.
    void draw(eng::Canvas& c) override {
        eng::Rect2 plate{{-180, -75}, {360, 150}};
        DrawUtils::draw_glow(c, {0, 0}, 230, Color{1.0, 0.25, 0.15, 0.55});
        DrawUtils::fill_round_rect(c, plate, {0.78, 0.09, 0.1}, 34);
        DrawUtils::stroke_round_rect(c, plate, {1.0, 0.83, 0.35}, 7, 34);
    }
};

// Fades the item to 45% opacity and back in a 1.1 s loop. Only modulate is animated, so the item's
// position, text and font colour stay free for other code.
void pulse(eng::CanvasItem* item) {
    auto tw = item->create_tween();
    tw->set_loops();
    tw->tween_property(item, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.45}, 0.55);
    tw->tween_property(item, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.55);
}
} // namespace

// Builds the HUD tree and fills the member pointers that the update and menu methods test for
// null. Both cards start hidden, as does the SBRO button, whose visibility _update_hud then
// decides.
void Game::_build_hud() {
    hud = make_child<eng::CanvasLayer>(10);
    hud->name = "hud";
    hud_root = hud->make_child<eng::CanvasItem>("hud_root");
    hud_root->theme = label_style;
    hud_root->modulate = {1, 1, 1, 0.78};

    auto add = [this](eng::CanvasItem* parent, int size, Color colour, Vec2 at) {
        eng::Label* l = parent->add_child(_make_label(size, colour));
        l->position = at;
        return l;
    };
    score_label = add(hud_root, 96, Palette::PAPER, {76, 120});
    score_label->name = "score_label";
    pause_button = add(hud_root, 50, Palette::SODIUM, {screen.x - 300, screen.y - 120});
    pause_button->set_text(eng::tr("❚❚ PAUSA"));
    mute_button = add(hud_root, 50, Palette::SODIUM, {120, screen.y - 120});
    mute_button->set_text(eng::tr("♪ AUDIO"));
    sbro_button = hud_root->make_child<SbroButton>();
    sbro_button->name = "sbro_button";
    // The position is the plate's centre, hence the added half height of 75: the plate runs from
    // screen.y - 470 to screen.y - 320, above the row of text buttons at screen.y - 120.
    sbro_button->position = {screen.x / 2, screen.y - 470 + 75};
    sbro_button->visible = false;
    eng::Label* sbro_text = sbro_button->add_child(_make_label(92, {1.0, 0.95, 0.86}));
    // The same rectangle as the plate in SbroButton::draw. Change both together, or the centred
    // text drifts off the plate.
    sbro_text->set_box({-180, -75}, {360, 150});
    sbro_text->h_align = eng::HAlign::CENTER;
    sbro_text->v_align = eng::VAlign::CENTER;
    sbro_text->set_text("SBRO");
    // The beat swells the plate from 360 to about 385 px wide and back every 0.9 s. It animates
    // scale alone, apart from the visible flag.
    auto beat = sbro_button->create_tween();
    beat->set_loops();
    beat->tween_property(sbro_button, &eng::CanvasItem::scale, Vec2{1.07, 1.07}, 0.45);
    beat->tween_property(sbro_button, &eng::CanvasItem::scale, Vec2{1, 1}, 0.45);

    // The menu card.
    menu_root = hud_root->make_child<eng::CanvasItem>("menu_root");
    menu_root->make_child<eng::ColorRect>(screen, Color{0, 0, 0, 0.5});
    eng::Label* title = menu_root->add_child(_make_label(230, Palette::PAPER));
    _stretch(title, 0.045 * screen.y, 260);
    title->h_align = eng::HAlign::CENTER;
    title->shadow_offset = Vec2{12, 14};
    title->shadow_color = Color{0.32, 0.17, 0.09, 0.95};
    title->set_text("ZELMOR");
    _fit(title, 230, 90);
    _menu_line(menu_root, eng::tr("NOTTE FONDA"), 66, Palette::SODIUM, 0.175);
    _menu_line(menu_root, eng::tr("Da VIALE MARX a COLLE SALARIO"), 44, {0.72, 0.7, 0.66}, 0.213);
    _menu_line(menu_root, eng::tr("COMANDI:"), 44, Palette::NEON_CYAN, 0.285);
    _menu_line(menu_root, eng::tr("SCORRI ← →  CAMBIA CORSIA"), 46, {0.82, 0.8, 0.76}, 0.322);
    _menu_line(menu_root, eng::tr("TOCCA OVUNQUE = IMPENNATA (SALTA BUCHE E OLIO)"), 40, {0.82, 0.8, 0.76}, 0.36);
    _menu_line(menu_root, eng::tr("OGGETTI:"), 44, Palette::NEON_CYAN, 0.425);
    _menu_line(menu_root, eng::tr("SUPPLÌ = PUNTI SBRO"), 42, {0.82, 0.8, 0.76}, 0.462);
    _menu_line(menu_root, eng::tr("SCODELLA = SCUDO"), 42, {0.82, 0.8, 0.76}, 0.497);
    _menu_line(menu_root, eng::tr("CAFFÈ = NITRO"), 42, {0.82, 0.8, 0.76}, 0.532);
    eng::Label* invite = menu_root->add_child(_make_label(96, Palette::SODIUM));
    _stretch(invite, 0.595 * screen.y, 130);
    invite->h_align = eng::HAlign::CENTER;
    invite->set_text(eng::tr("TOCCA PE PARTI'"));
    _fit(invite, 96, 130);
    pulse(invite);
    menu_root->visible = false;

    // The game-over card.
    over_root = hud_root->make_child<eng::CanvasItem>("over_root");
    over_root->make_child<eng::ColorRect>(screen, Color{0, 0, 0, 0.66});
    // Here y is a fraction of the screen height, while h is a box height in pixels. Labels come
    // back empty.
    auto field = [this](int size, Color colour, double y, double h) {
        eng::Label* l = over_root->add_child(_make_label(size, colour));
        _stretch(l, y * screen.y, h);
        l->h_align = eng::HAlign::CENTER;
        return l;
    };
    over_title = field(150, Palette::SODIUM, 0.24, 160);
    over_title->shadow_offset = Vec2{10, 12};
    over_title->shadow_color = Color{0.24, 0.04, 0.03, 0.9};
    over_score = field(200, Palette::PAPER, 0.36, 240);
    over_score->shadow_offset = Vec2{10, 12};
    over_score->shadow_color = Color{0.3, 0.16, 0.08, 0.9};
    over_detail = field(40, Palette::NEON_CYAN, 0.56, 60);
    over_detail->autowrap = true;
    over_where = field(72, Palette::SODIUM, 0.62, 200);
    // A long text wraps onto further lines; the 200 px box has room for two at size 72.
    over_where->autowrap = true;
    eng::Label* again = field(76, Palette::SODIUM, 0.8, 110);
    again->set_text(eng::tr("TOCCA PER RIMONTARE IN SELLA"));
    _fit(again, 76, 120);
    pulse(again);
    over_root->visible = false;
}

// Takes text that is already translated. The box is 24 px taller than the font size, so a line of
// size 66 gets 90 px. The text is set before the fit, which has to work on the final words.
eng::Label* Game::_menu_line(eng::CanvasItem* card, const std::string& text, int size, Color colour, double y) {
    eng::Label* l = card->add_child(_make_label(size, colour));
    _stretch(l, y * screen.y, size + 24);
    l->h_align = eng::HAlign::CENTER;
    l->set_text(text);
    _fit(l, size, 90);
    return l;
}

// Does nothing until the HUD is built. It changes neither the game's state nor the other card.
void Game::_show_menu(bool visible) {
    if (menu_root) menu_root->visible = visible;
}

// Derives visibility from the run's state on each call, so no caller has to show or hide these
// items when the state changes. A paused game keeps its score and pause button.
void Game::_update_hud() {
    bool racing = state == State::PLAYING || state == State::PAUSED;
    if (score_label) {
        _set_text(score_label, std::to_string(current_score()), 96);
        // Fitted again after each text update, because the score gains digits during a run.
        _fit(score_label, 96, 160);
        score_label->visible = racing;
        Color c = _police_chasing() ? Palette::BRAKE : Palette::PAPER;
        // Assigning the colour field doesn't itself ask for a redraw, so one is queued, and only
        // when the colour really changes.
        if (score_label->font_color != c) {
            score_label->font_color = c;
            score_label->queue_redraw();
        }
    }
    if (pause_button) pause_button->visible = racing;
    // Offered only while riding, with enough charge and no SBRO running: a charge of 20 with the
    // timer at 0 shows it, while 19, or 25 with 3 s left, hides it.
    if (sbro_button) sbro_button->visible = state == State::PLAYING && sbro_charge >= SBRO_COST && sbro_timer <= 0;
}

} // namespace zelmor
