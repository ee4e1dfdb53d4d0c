/*
 * Shows the how-to-play pages as small road scenes with arrows, a title and a caption. start()
 * builds the layers and labels and must run before swipe() or tap(), which lead to _show_page().
 * That method replaces the pieces and refills the arrow paths and marks, which GuideArrows reads
 * back from the guide when it draws. The guide's own draw() paints the road and the page dots
 * behind them. A tap on the last page emits finished and queues the guide for deletion.
 */
#include "game/screens/guide.hpp"

#include <cmath>

#include "engine/translate.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

// Both strings are source texts, translated through eng::tr() when the page is shown. An entry's
// index must match its scene's case in _show_page().
struct Page {
    const char* title;
    const char* text;
};

constexpr Page PAGE_TEXTS[Guide::PAGES] = {
    {"CAMBIARE CORSIA", "SCORRI IL DITO VERSO LA CORSIA DOVE VUOI ANDARE"},
    {"SALTARE", "TOCCA LO SCHERMO PER IMPENNARE. IN IMPENNATA SUPERI BUCHE, OLIO E TRANSENNE"},
    {"LA SCHIVATA", "METTITI DIETRO A UN'AUTO E SPOSTATI ALL'ULTIMO MOMENTO. OGNI SCHIVATA AUMENTA IL MOLTIPLICATORE"},
    {"SEMINARE LA VOLANTE", "LA VOLANTE SEGUE LA TUA TRAIETTORIA. PASSALE DAVANTI A UN'AUTO E CI ANDRÀ ADDOSSO"},
    {"LO SBRO", "CON VENTI SUPPLÌ DIVENTI INVULNERABILE PER DIECI SECONDI. TRAVOLGI TUTTO QUELLO CHE PUOI"},
};

// The arrows and the marks, drawn over the pieces.
class GuideArrows : public eng::CanvasItem {
public:
    // Keeps a reference, not a copy, so each redraw sees the current page's paths. The guide makes
    // this item as its own child.
    explicit GuideArrows(const Guide& guide) : eng::CanvasItem("guide_arrows"), guide_(guide) {}
    void draw(eng::Canvas& canvas) override {
        _arrow(canvas, guide_._arrow, Guide::VIOLET);
        _arrow(canvas, guide_._extra, Guide::RED);
        for (const Guide::Mark& m : guide_._marks) {
            canvas.draw_string(DrawUtils::punch_font(), m.at + Vec2{2, 2}, m.text, 40, {0, 0, 0, 0.8});
            canvas.draw_string(DrawUtils::punch_font(), m.at, m.text, 40, m.colour);
        }
    }

private:
    static void _arrow(eng::Canvas& canvas, const Guide::Points& pts, Color colour) {
        // A page without a second arrow leaves that path empty, and nothing is drawn for it.
        if (pts.size() < 2) return;
        canvas.draw_polyline(pts, {0, 0, 0, 0.7}, 18, true);
        canvas.draw_polyline(pts, colour, 10, true);
        const Vec2 tip = pts.back();
        // The head takes its direction from three points back, or from the first point of a
        // shorter path, so that one tiny last segment does not decide it.
        const Vec2 from = pts[pts.size() >= 4 ? pts.size() - 4 : 0];
        Vec2 dir = tip - from;
        if (dir.length() < 1e-9) return;
        dir = dir / dir.length();
        const Vec2 across{-dir.y, dir.x};
        canvas.draw_polygon({tip + dir * 34, tip + across * 22, tip - across * 22}, colour);
    }

    const Guide& guide_;
};

} // namespace

Guide::Guide() : eng::CanvasItem("Guide") {}

// The order matters: _show_page(0) comes last because it uses pieces_, arrows_ and all three
// labels.
void Guide::start(Vec2 view_size) {
    screen = view_size;
    pieces_ = make_child<eng::CanvasItem>("guide_pieces");
    arrows_ = make_child<GuideArrows>(*this);
    arrows_->z_index = level::GUIDE_ARROWS;
    auto label = [this](int size, Color colour) {
        auto* l = make_child<eng::Label>();
        l->font_size = size;
        l->font_color = colour;
        l->h_align = eng::HAlign::CENTER;
        l->z_index = level::GUIDE_TEXTS;
        return l;
    };
    title_ = label(72, Palette::SODIUM);
    title_->full_width = true;
    title_->v_align = eng::VAlign::CENTER;
    title_->set_box({0, 0.1 * screen.y}, {screen.x, 120});
    caption_ = label(42, Palette::PAPER);
    caption_->autowrap = true;
    caption_->set_box({80, 0.745 * screen.y}, {screen.x - 160, 260});
    hint_ = label(38, Palette::PAPER.with_alpha(0.45));
    hint_->full_width = true;
    hint_->set_box({0, 0.925 * screen.y}, {screen.x, 60});
    _show_page(0);
}

// Only the sign of dx counts: negative goes forward, positive back. Swipes stop at both ends, so
// only a tap can finish the guide.
void Guide::swipe(double dx) {
    if (finished_) return;
    if (dx < 0 && _page < PAGES - 1) _show_page(_page + 1);
    else if (dx > 0 && _page > 0) _show_page(_page - 1);
}

void Guide::tap() {
    if (finished_) return;
    if (_page < PAGES - 1) {
        _show_page(_page + 1);
        return;
    }
    // Set before emitting, so that further input before the deletion cannot emit finished twice. A
    // listener must not delete the guide on the spot, since queue_free() is still to be called on
    // it.
    finished_ = true;
    finished.emit();
    queue_free();
}

// A cubic Bézier of 25 points that leaves and arrives vertically. It expects to run up the screen:
// from y 1000 to y 600, dy is 400 and the control points sit at y 820 and y 780.
Guide::Points Guide::curve(Vec2 from, Vec2 to) {
    const double dy = std::fabs(to.y - from.y);
    const Vec2 c1{from.x, from.y - 0.45 * dy}, c2{to.x, to.y + 0.45 * dy};
    Points pts;
    for (int i = 0; i <= 24; ++i) {
        const double t = i / 24.0, u = 1 - t;
        pts.push_back(from * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + to * (t * t * t));
    }
    return pts;
}

// A straight path pushed sideways by a sine: nothing at the ends, 120 px to the right halfway.
// Within one lane this bends the arrow round the obstacle.
Guide::Points Guide::hop(Vec2 from, Vec2 to) {
    Points pts;
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        pts.push_back(from + (to - from) * t + Vec2{120 * std::sin(eng::PI * t), 0});
    }
    return pts;
}

void Guide::_place_rider(int lane, double y, bool sbro) {
    auto* r = pieces_->make_child<Rider>();
    r->name = "guide_rider";
    r->position = {lane_x(lane), y};
    r->scale = {0.8, 0.8};
    if (sbro) r->set_sbro(true);
}

void Guide::_place_prop(Prop::Kind kind, int variant, int lane, double y) {
    auto* p = pieces_->make_child<Prop>(kind);
    p->variant = variant;
    p->lane = lane;
    // The in-play roadworks box of a three-lane road; vehicles take their sprite box.
    const Vec2 box = kind == Prop::Kind::ROADWORKS ? Vec2{255, 145} : Prop::sprite_box(kind, variant);
    // Shrinks the box to the guide's scale: roadworks of 255 by 145 become about 158 by 90.
    p->box = box * 0.62;
    p->position = {lane_x(lane), y};
}

// n must lie within 0 and PAGES - 1, as it indexes PAGE_TEXTS unchecked; the callers see to that.
void Guide::_show_page(int n) {
    using K = Prop::Kind;
    // Must precede the switch, or the new page's pieces would be queued for deletion with the old
    // ones.
    pieces_->queue_free_children();
    _arrow.clear();
    _extra.clear();
    _marks.clear();
    _page = n;
    title_->set_text(eng::tr(PAGE_TEXTS[n].title));
    caption_->set_text(eng::tr(PAGE_TEXTS[n].text));
    hint_->set_text(eng::tr(n == PAGES - 1 ? "TOCCA PER INIZIARE" : "SCORRI PER CONTINUARE"));
    const double t = top(), b = bottom();
    auto at = [this](int lane, double y) { return Vec2{lane_x(lane), y}; };
    switch (n) {
    case 0:
        _place_rider(1, b, false);
        _arrow = curve(at(1, b - 40), at(2, t + 120));
        break;
    case 1:
        _place_prop(K::ROADWORKS, 0, 1, t + 190);
        _place_rider(1, b, false);
        _arrow = hop(at(1, b - 40), at(1, t + 60));
        break;
    case 2:
        _place_prop(K::CAR, 3, 1, t + 120);
        _place_rider(1, b, false);
        _arrow = curve(at(1, b - 40), at(2, t - 10));
        break;
    // The violet arrow passes 140 px to the side of the car, while the red one ends at t + 250 in
    // the car's lane, 130 px below its centre: the police run into it.
    case 3:
        _place_prop(K::CAR, 3, 2, t + 120);
        _place_rider(1, b - 60, false);
        _place_prop(K::POLICE, 0, 1, b + 150);
        _arrow = curve(at(1, b - 100), at(2, t - 20) + Vec2{140, 0});
        _extra = curve(at(1, b + 90), at(2, t + 250));
        _marks.push_back({at(2, t + 60) + Vec2{180, 0}, eng::tr("TU"), VIOLET});
        _marks.push_back({at(0, b + 110) + Vec2{40, 0}, eng::tr("VOLANTE"), RED});
        break;
    // The last page: roadworks ahead, and each arrow ends 60 px below a car's centre (t + 150
    // under t + 90, t + 210 under t + 150) to show it being rammed.
    default:
        _place_prop(K::CAR, 3, 0, t + 150);
        _place_prop(K::CAR, 3, 2, t + 90);
        _place_prop(K::ROADWORKS, 0, 1, t + 320);
        _place_rider(1, b, true);
        _arrow = curve(at(1, b - 40), at(2, t + 150));
        _extra = curve(at(1, b - 40), at(0, t + 210));
        break;
    }
    // Two redraws, because the page dots belong to the guide and the arrows to their own item.
    queue_redraw();
    arrows_->queue_redraw();
}

void Guide::draw(eng::Canvas& canvas) {
    canvas.draw_rect({{0, 0}, screen}, {0.02, 0.02, 0.035, 1});
    const double left = road_left(), w = road_width(), y0 = 0.2 * screen.y, y1 = 0.7 * screen.y;
    canvas.draw_rect({{left, y0}, {w, y1 - y0}}, {0.11, 0.11, 0.14, 1});
    const Color edge{0.5, 0.5, 0.55, 0.5};
    canvas.draw_line({left, y0}, {left, y1}, edge, 4, true);
    canvas.draw_line({left + w, y0}, {left + w, y1}, edge, 4, true);
    const Color dash{0.75, 0.72, 0.55, 0.35};
    for (int k = 1; k < LANES; ++k) {
        const double x = left + w * k / LANES;
        // Dashes of 26 px with equal gaps; the last is cut at the road's end.
        for (double y = y0; y < y1; y += 52) canvas.draw_line({x, y}, {x, std::min(y + 26, y1)}, dash, 4);
    }
    const double dots_y = 0.885 * screen.y;
    for (int i = 0; i < PAGES; ++i) {
        // Centres the row for any page count: with five pages the dots run from -68 to +68 px
        // about the middle.
        const Vec2 c{screen.x / 2 + (i - (PAGES - 1) / 2.0) * 34, dots_y};
        if (i == _page) canvas.draw_circle(c, 7, Palette::SODIUM);
        else canvas.draw_circle(c, 5, Palette::PAPER.with_alpha(0.3));
    }
}

} // namespace zelmor
