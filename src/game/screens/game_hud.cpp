// The HUD layer: score and multiplier, best line, SUPPLÌ count and mark, SBRO charge and button,
// the place banner with its rules, the boost bar, the mission line and the two buttons.
#include <cmath>
#include <cstdio>

#include "engine/translate.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/prop_art.hpp"
#include "game/game.hpp"
#include "game/ride/prop.hpp"
#include "game/ride/road_events.hpp"
#include "game/ride/route.hpp"
#include "game/screens/layout.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

constexpr double SBRO_W = layout::SBRO_PLATE.x, SBRO_H = layout::SBRO_PLATE.y;

// The SBRO plate: drawn about its centre so that its beat scales it in place. The soft shadow is
// a band of triangles fading outwards from the plate's edge, cheaper than stacking glow stamps.
class SbroButton : public eng::CanvasItem {
public:
    void draw(eng::Canvas& c) override {
        const eng::Rect2 plate{{-SBRO_W / 2, -SBRO_H / 2}, {SBRO_W, SBRO_H}};
        const Color shadow{1.0, 0.25, 0.15, 0.55};
        constexpr double RADIUS = 34, SPREAD = 26;
        // Two rings (edge to the middle, the middle to nothing) give the falloff a soft shoulder.
        const double grow[3] = {0, SPREAD * 0.45, SPREAD};
        const double alpha[3] = {shadow.a, shadow.a * 0.3, 0};
        c.set_antialiased(false); // the band's quads meet edge to edge and fade out on their own
        for (int ring = 0; ring < 2; ++ring) {
            auto inner = DrawUtils::round_rect(plate.grown(grow[ring]), RADIUS + grow[ring]);
            auto outer = DrawUtils::round_rect(plate.grown(grow[ring + 1]), RADIUS + grow[ring + 1]);
            const Color ci = shadow.with_alpha(alpha[ring]), co = shadow.with_alpha(alpha[ring + 1]);
            const size_t n = std::min(inner.size(), outer.size());
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                c.draw_polygon_colors({inner[i], outer[i], outer[j], inner[j]}, {ci, co, co, ci});
            }
        }
        c.set_antialiased(true);
        DrawUtils::fill_round_rect(c, plate, {0.78, 0.09, 0.1}, RADIUS);
        DrawUtils::stroke_round_rect(c, plate, {1.0, 0.83, 0.35}, 7, RADIUS);
    }
};

// The SUPPLÌ beside the count: the road's own drawing, at the HUD's size.
class SuppliMark : public eng::CanvasItem {
public:
    SuppliMark() : look_(Prop::Kind::SUPPLI) { look_.box = {84, 84}; }
    void draw(eng::Canvas& c) override { draw_prop(look_, c, false); }

private:
    Prop look_;
};

// The sign that stays while paused, after "PAUSA" has faded: the pause mark on a dark disc, so
// that a still picture reads as a held game and not a frozen one.
class PauseSign : public eng::CanvasItem {
public:
    static constexpr double RADIUS = 120;
    void draw(eng::Canvas& c) override {
        c.draw_circle({}, RADIUS, {0, 0, 0, 1});
        c.draw_circle_outline({}, RADIUS, Palette::NEON_CYAN.with_alpha(0.8), 6);
        for (double x : {-36.0, 36.0})
            DrawUtils::fill_round_rect(c, {{x - 20, -56}, {40, 112}}, Palette::NEON_CYAN, 10);
    }
};

void recolour(eng::Label* label, Color colour) {
    if (!label || label->font_color == colour) return;
    label->font_color = colour;
    label->queue_redraw();
}

std::string tenths(double v) {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", v);
    return number;
}

} // namespace

void Game::_build_hud() {
    hud = make_child<eng::CanvasLayer>(level::HUD_LAYER);
    hud->name = "hud";
    hud_root = hud->make_child<eng::CanvasItem>("hud_root");
    hud_root->theme = labels_.style();
    hud_root->modulate = {1, 1, 1, 0.78};

    auto add = [this](int size, Color colour, Vec2 at, const char* name) {
        eng::Label* l = hud_root->add_child(labels_.make_label(size, colour));
        l->position = at;
        l->name = name;
        return l;
    };
    auto rect = [this](Vec2 at, Vec2 size, Color colour, const char* name) {
        auto* r = hud_root->make_child<eng::ColorRect>(size, colour);
        r->position = at;
        r->name = name;
        r->visible = false;
        return r;
    };

    // Under every HUD element, the announcements included: while paused the view is dimmed a
    // little, a steady sign that lasts after "PAUSA" has faded.
    pause_veil = hud_root->make_child<eng::ColorRect>(geometry_.screen, Color{0, 0, 0, 0.4});
    pause_veil->name = "pause_veil";
    pause_veil->visible = false;
    // Between the announcements' list and the board's hint under it, with the veil.
    auto* sign = pause_veil->make_child<PauseSign>();
    sign->name = "pause_sign";
    sign->position = {geometry_.screen.x / 2, 0.4 * geometry_.screen.y};
    auto breathe = sign->create_tween();
    breathe->set_loops();
    breathe->tween_property(sign, &eng::CanvasItem::modulate, Color{1, 1, 1, 0.75}, 0.9);
    breathe->tween_property(sign, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.9);
    texts_->make_notices(hud_root);
    score_label = add(96, Palette::PAPER, {76, 120}, "score_label");
    best_label = add(38, Palette::NEON_CYAN.with_alpha(0.9), {80, 240}, "best_label");
    suppli_label = add(74, Palette::SODIUM, {}, "suppli_label");
    suppli_label->set_box({geometry_.screen.x - 660, 120}, {480, 100});
    suppli_label->h_align = eng::HAlign::RIGHT;
    pause_button = add(50, Palette::SODIUM, {geometry_.screen.x - 300, geometry_.screen.y - 120}, "pause_button");
    pause_button->set_text(eng::tr("❚❚ PAUSA"));
    mute_button = add(50, Palette::SODIUM, {120, geometry_.screen.y - 120}, "mute_button");
    mute_button->set_text(eng::tr("♪ AUDIO"));
    multiplier_label = add(68, Palette::NEON_VIOLET, {}, "multiplier_label");
    boost_track = rect({geometry_.screen.x / 2 - 190, geometry_.screen.y - 210}, {380, 14},
                       Palette::PAPER.with_alpha(0.12), "boost_track");
    boost_bar = rect(boost_track->position, {0, 14}, Palette::NEON_VIOLET, "boost_bar");

    suppli_mark = hud_root->make_child<SuppliMark>();
    suppli_mark->name = "suppli_mark";
    suppli_mark->position = {geometry_.screen.x - 105, 172};

    sbro_button = hud_root->make_child<SbroButton>();
    sbro_button->name = "sbro_button";
    sbro_button->position = {geometry_.screen.x / 2, geometry_.screen.y - 470 + SBRO_H / 2};
    sbro_button->visible = false;
    eng::Label* sbro_text = sbro_button->add_child(labels_.make_label(92, {1.0, 0.95, 0.86}));
    sbro_text->set_box({-SBRO_W / 2, -SBRO_H / 2}, {SBRO_W, SBRO_H});
    sbro_text->h_align = eng::HAlign::CENTER;
    sbro_text->v_align = eng::VAlign::CENTER;
    sbro_text->set_text(eng::tr("SBRO"));
    auto beat = sbro_button->create_tween();
    beat->set_loops();
    beat->tween_property(sbro_button, &eng::CanvasItem::scale, Vec2{1.07, 1.07}, 0.45);
    beat->tween_property(sbro_button, &eng::CanvasItem::scale, Vec2{1, 1}, 0.45);

    charge_label = add(38, Palette::SODIUM.with_alpha(0.85), {}, "charge_label");
    charge_label->set_box({geometry_.screen.x - 660, 226}, {480, 60});
    charge_label->h_align = eng::HAlign::RIGHT;
    for (int i = 0; i < 2; ++i)
        banner_rules[i] =
            rect({0, 322}, {0, 3}, Palette::SODIUM.with_alpha(0.3), i ? "banner_rule_right" : "banner_rule_left");
    banner_label = add(38, Palette::SODIUM, {}, "banner_label");
    labels_.stretch(banner_label, 300, 70);
    banner_label->h_align = eng::HAlign::CENTER;

    // Under the banner and above the announcements (which start at 0.3 of the height), where no
    // other element of the HUD ever sits.
    mission_label = add(34, Palette::PAPER.with_alpha(0.72), {}, "mission_label");
    labels_.stretch(mission_label, 384, 50);
    mission_label->h_align = eng::HAlign::CENTER;
    mission_label->visible = false;

    menu_root = _build_menu();
    menu_root->visible = false;
    over_root = _build_game_over();
    over_root->visible = false;
}

void Game::_update_hud() {
    if (!hud_root) return;
    const bool racing = state == State::PLAYING || state == State::PAUSED;
    const bool sbro_on = power.sbro_timer > 0;

    // Each text is made again only when what it shows has changed (_shows_text_of).
    // 1. Score: the later fit (margin 160) decides its size.
    const auto score = current_score();
    if (!labels_.shows_text_of(score_label, {score})) labels_.set_text(score_label, _thousands(score), 96);
    labels_.fit(score_label, 96, 160);
    // 2. Best line, with the shields in front while there are any.
    const int metres = int(std::floor(distance));
    if (!labels_.shows_text_of(best_label, {best_score, metres, std::max(0, contact.shields)})) {
        std::string best = eng::tr_fill("BEST %s  ·  %d M", {_thousands(best_score), std::to_string(metres)});
        if (contact.shields > 0) best = eng::tr_fill("◈ %d  ·  ", {std::to_string(contact.shields)}) + best;
        labels_.set_text(best_label, best, 64);
    }
    labels_.fit(best_label, 38, 160);
    // 3. The SUPPLÌ count.
    if (!labels_.shows_text_of(suppli_label, {power.suppli}))
        labels_.set_text(suppli_label, eng::tr_fill("%d SUPPLÌ", {std::to_string(power.suppli)}), 74);
    // 4. Visibility.
    score_label->visible = best_label->visible = suppli_label->visible = suppli_mark->visible = racing;
    banner_label->visible = state == State::PLAYING;
    sbro_button->visible = state == State::PLAYING && power.sbro_charge >= SBRO_COST && !sbro_on;
    // 5-6. The banner: the SBRO countdown, or the place with its rules.
    bool place_shown = false;
    if (sbro_on) {
        labels_.set_text(banner_label, eng::tr_fill("SBRO · %.1f S", {tenths(power.sbro_timer)}), 38);
    } else if (state == State::PLAYING) {
        // The leg's banner and the trip's name: both follow from the leg and the trip alone.
        const Route::Position at = Route::position_at(distance);
        if (!labels_.shows_text_of(banner_label, {at.index, at.trip})) {
            std::string place = at.leg->banner();
            const std::string trip = Route::trip_name(distance);
            if (!trip.empty()) place += " · " + trip;
            labels_.set_text(banner_label, place, 38);
        }
        place_shown = true;
    }
    if (place_shown && banner_label->visible) {
        const auto font = labels_.style() ? labels_.style()->font : nullptr;
        _place_banner_rules(font ? banner_label->text_width() : 320);
    } else {
        banner_rules[0]->visible = banner_rules[1]->visible = false;
    }
    // 7. Multiplier beside the score.
    if (!labels_.shows_text_of(multiplier_label, {contact.multiplier}))
        labels_.set_text(multiplier_label, eng::tr_fill("×%d", {std::to_string(contact.multiplier)}), 68);
    recolour(multiplier_label, contact.multiplier > 1 ? Palette::NEON_VIOLET : Palette::NEON_VIOLET.with_alpha(0.42));
    multiplier_label->visible = racing;
    multiplier_label->position = score_label->position + Vec2{score_label->text_width() + 24, 34};
    // 8. Charge, capped at what SBRO costs.
    charge_label->visible = racing && !sbro_on;
    const int charge = std::min(power.sbro_charge, SBRO_COST);
    if (charge_label->visible && !labels_.shows_text_of(charge_label, {charge}))
        labels_.set_text(charge_label, eng::tr_fill("SBRO %d/%d", {std::to_string(charge), std::to_string(SBRO_COST)}),
                         38);
    // 9. Boost.
    const bool boosting = power.boost_timer > 0;
    boost_track->visible = boost_bar->visible = boosting;
    if (boosting) boost_bar->set_size({380 * std::clamp(power.boost_timer / BOOST_TIME, 0.0, 1.0), 14});
    // 10-11. The score turns red while the police chase; the pause button only while racing.
    recolour(score_label, (events->kind == RoadEvents::Kind::POLICE) ? Palette::BRAKE : Palette::PAPER);
    pause_button->visible = racing;
    // The mission the player is riding for: a line whenever there is one.
    mission_label->visible = racing && mission_run.mission.has_value();
    if (mission_label->visible && !labels_.shows_text_of(mission_label, mission_run.hud_key(distance)))
        labels_.set_text(mission_label, mission_run.hud_line(distance), 34);
    // 13. (12, the world-board hint, is the leaderboard's and optional.)
    if (state == State::MENU) _refresh_menu_board();
}

void Game::_place_banner_rules(double words) {
    const double reach = std::min(150.0, (geometry_.screen.x - words) / 2 - 60);
    const bool shown = reach > 30;
    for (auto* rule : banner_rules) {
        rule->visible = shown;
        if (shown) rule->set_size({reach, 3});
    }
    if (!shown) return;
    banner_rules[0]->position = {geometry_.screen.x / 2 - words / 2 - 26 - reach, 322};
    banner_rules[1]->position = {geometry_.screen.x / 2 + words / 2 + 26, 322};
}

} // namespace zelmor
