// The two full-screen cards on the HUD: the menu shown before the first run, with its
// leaderboard lines, and the game-over card that every crash or arrest fills.
#include "engine/translate.hpp"
#include "game/art/palette.hpp"
#include "game/game.hpp"
#include "game/screens/layout.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

const Color MENU_TEXT{0.82, 0.8, 0.76};
const Color MENU_ROUTE{0.72, 0.7, 0.66};
const Color MENU_ROWS{0.86, 0.84, 0.8};

// The invitations breathe so the eye finds them over the rolling road.
void pulse(eng::CanvasItem* item) {
    auto tw = item->create_tween();
    tw->set_loops();
    tw->tween_property(item, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.45}, 0.55);
    tw->tween_property(item, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.55);
}

} // namespace

eng::Label* Game::_card_line(eng::CanvasItem* card, int size, Color colour, double y, double height) {
    eng::Label* l = card->add_child(labels_.make_label(size, colour));
    labels_.stretch(l, y * geometry_.screen.y, height);
    l->h_align = eng::HAlign::CENTER;
    return l;
}

eng::Label* Game::_menu_line(eng::CanvasItem* card, const std::string& text, int size, Color colour, double y) {
    eng::Label* l = _card_line(card, size, colour, y, size + 24);
    l->set_text(text);
    labels_.fit(l, size, 90);
    return l;
}

eng::CanvasItem* Game::_build_menu() {
    auto* card = hud_root->make_child<eng::CanvasItem>("menu_root");
    card->make_child<eng::ColorRect>(geometry_.screen, Color{0, 0, 0, 0.5});
    // Lines whose text comes later (the leaderboard's) are fitted when it is set.
    auto board_line = [this, card](int size, Color colour, double y, double height) {
        return _card_line(card, size, colour, y, height);
    };

    eng::Label* title = board_line(230, Palette::PAPER, 0.045, 260);
    title->shadow_offset = Vec2{12, 14};
    title->shadow_color = Color{0.32, 0.17, 0.09, 0.95};
    title->set_text("ZELMOR"); // the game's name is the same in every language
    labels_.fit(title, 230, 90);
    _menu_line(card, eng::tr("NOTTE FONDA"), 66, Palette::SODIUM, 0.175);
    _menu_line(card, eng::tr("Da VIALE MARX a COLLE SALARIO"), 44, MENU_ROUTE, 0.213);
    _menu_line(card, eng::tr("COMANDI:"), 44, Palette::NEON_CYAN, 0.285);
    _menu_line(card, eng::tr("SCORRI ← →  CAMBIA CORSIA"), 46, MENU_TEXT, 0.322);
    _menu_line(card, eng::tr("TOCCA OVUNQUE = IMPENNATA (SALTA BUCHE E OLIO)"), 40, MENU_TEXT, 0.36);
    _menu_line(card, eng::tr("OGGETTI:"), 44, Palette::NEON_CYAN, 0.425);
    _menu_line(card, eng::tr("SUPPLÌ = PUNTI SBRO"), 42, MENU_TEXT, 0.462);
    _menu_line(card, eng::tr("SCODELLA = SCUDO"), 42, MENU_TEXT, 0.497);
    _menu_line(card, eng::tr("CAFFÈ = NITRO"), 42, MENU_TEXT, 0.532);
    eng::Label* invite = board_line(96, Palette::SODIUM, 0.595, 130);
    invite->set_text(eng::tr("TOCCA PE PARTI'"));
    labels_.fit(invite, 96, 130);
    pulse(invite);

    menu_board = board_line(44, Palette::SODIUM, layout::MENU_NAME_LINE, 70);
    menu_board->name = "menu_board";
    _menu_line(card, eng::tr("CLASSIFICA:"), 44, Palette::NEON_CYAN, 0.745);
    const double rows[3] = {0.785, 0.821, 0.857};
    for (int i = 0; i < 3; ++i) menu_top[i] = board_line(44, MENU_ROWS, rows[i], 64);
    menu_first = board_line(56, Palette::SODIUM, 0.895, 80);
    menu_first->visible = false;
    menu_more = board_line(42, Palette::NEON_CYAN, layout::MENU_MORE_LINE, 64);
    menu_more->set_text(eng::tr("VEDI I PRIMI 100 IN CLASSIFICA"));
    // The last two lines share the bottom of the screen with the sound button: they, and the tap
    // band above 0.905 that opens the board, begin right of its touch area, with their texts
    // centred in the width that is left, so that neither covers or catches the other.
    menu_band_left = mute_button ? _button_area(mute_button).end().x + 20 : 0;
    for (eng::Label* line : {menu_first, menu_more}) {
        line->full_width = false;
        line->set_box({menu_band_left, line->position.y}, {geometry_.screen.x - menu_band_left - 20, line->size().y});
    }
    _refresh_menu_board();
    return card;
}

eng::CanvasItem* Game::_build_game_over() {
    auto* card = hud_root->make_child<eng::CanvasItem>("over_root");
    card->make_child<eng::ColorRect>(geometry_.screen, Color{0, 0, 0, 0.66});
    auto field = [this, card](int size, Color colour, double y, double h) {
        return _card_line(card, size, colour, y, h);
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
    over_where->autowrap = true;
    eng::Label* again = field(76, Palette::SODIUM, 0.8, 110);
    again->set_text(eng::tr("TOCCA PER RIMONTARE IN SELLA"));
    labels_.fit(again, 76, 120);
    pulse(again);
    return card;
}

void Game::_show_menu(bool visible) {
    if (menu_root) menu_root->visible = visible;
}

// Where announcements and the pothole prompt stand in a run (0.3 and 0.4 of the height) the card
// has its title and score. On the card they move to its free bands, at their own sizes: the
// announcements (unlocks, the world rank) stack above the title, three of them ending above it; a
// prompt left over from the run stands between the arrival line and the invitation, its 160 px
// ending 20 px above the invitation (at 0.8).
void Game::_make_room_on_card(bool over) {
    constexpr double NOTICES_Y = 0.3, OVER_NOTICES_Y = 0.115;
    constexpr double PROMPT_Y = 0.4, PROMPT_H = 160, INVITATION_Y = 0.8;
    if (texts_->notices) texts_->notices->position.y = (over ? OVER_NOTICES_Y : NOTICES_Y) * geometry_.screen.y;
    if (!hud_root) return;
    const double prompt_shift = (INVITATION_Y - PROMPT_Y) * geometry_.screen.y - PROMPT_H - 20;
    for (auto& child : hud_root->children())
        if (auto* prompt = dynamic_cast<eng::CanvasItem*>(child.get()); prompt && prompt->name == "tutorial")
            prompt->position.y = over ? prompt_shift : 0.0;
}

} // namespace zelmor
