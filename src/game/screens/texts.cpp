// Short-lived texts: announcements stacking in the notices list, penalty flashes, floating texts
// that pop on the road, and the rider's speech bubbles.
#include "game/screens/texts.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/label.hpp"
#include "engine/translate.hpp"
#include "engine/tween.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

constexpr double NOTICE_GAP = 6;
constexpr double BUBBLE_H = 66;
// No text of the moment comes nearer than this to the view's edges.
constexpr double VIEW_MARGIN = 40;
// A floating text at its largest, the top of its pop.
constexpr double POP_PEAK = 1.18;
constexpr int FLOAT_OUTLINE = 12;
constexpr double RISE = 150; // a floating text's way up

// Where a floating text or a bubble covers the view now, about its centre.
struct Cover : Texts::TextCover {
    Cover(Vec2 c, Vec2 h, double r = 0) : Texts::TextCover{c, h, r} {}
    Cover(const Texts::TextCover& t) : Texts::TextCover(t) {}
    bool overlaps(const Cover& o, double gap) const {
        return std::abs(centre.x - o.centre.x) < half.x + o.half.x + gap &&
               std::abs(centre.y - o.centre.y) < half.y + o.half.y + gap;
    }
};

// A floating text knows where its rise ends, so that one laid above it can keep out of its way.
class FloatingText : public eng::CanvasItem {
public:
    FloatingText() : eng::CanvasItem("float_text") {}
    double rest_y = 0;
};

// The floating texts and bubbles still showing on the road: a new text is not laid over them.
std::vector<Cover> covers_showing(const eng::Node& effects) {
    std::vector<Cover> out;
    for (auto& child : effects.children()) {
        auto* item = dynamic_cast<eng::CanvasItem*>(child.get());
        if (!item || item->is_queued_for_deletion() || item->modulate.a < 0.2) continue;
        if (item->name != "float_text" && item->name != "speech_bubble") continue;
        auto* label = item->child_count() ? dynamic_cast<eng::Label*>(item->child(item->child_count() - 1)) : nullptr;
        if (!label) continue;
        // At their largest: a text at the top of its pop, a bubble at its full size.
        const double grow = item->name == "float_text" ? POP_PEAK : 1.0;
        const double w = item->name == "float_text" ? label->text_width() + 2 * FLOAT_OUTLINE : label->size().x;
        const double h = item->name == "float_text" ? label->effective_font_size() + 2 * FLOAT_OUTLINE : BUBBLE_H;
        const auto* rising = dynamic_cast<const FloatingText*>(item);
        out.push_back(
            {item->position, Vec2{w, h} * (grow / 2), rising ? std::max(0.0, item->position.y - rising->rest_y) : 0});
    }
    return out;
}

// Stacks its items downward from its top, 6 px apart, and closes the gap as soon as an item
// goes. Laid out every frame, also while paused, since announcements keep fading then.
class NoticeList : public eng::CanvasItem {
public:
    using eng::CanvasItem::CanvasItem;
    void process(double) override {
        double y = 0;
        for (auto& child : children()) {
            auto* item = dynamic_cast<eng::Label*>(child.get());
            if (!item || item->is_queued_for_deletion()) continue;
            item->position = {0, y};
            y += item->size().y + NOTICE_GAP;
        }
    }
};

// The plate, border and tail of a remark, drawn about the bubble's origin.
class SpeechBubble : public eng::CanvasItem {
public:
    SpeechBubble(double width, Color border) : eng::CanvasItem("speech_bubble"), width_(width), border_(border) {}
    void draw(eng::Canvas& c) override {
        const Color fill{0, 0, 0, 0.8};
        const eng::Rect2 plate{{-width_ / 2, -BUBBLE_H / 2}, {width_, BUBBLE_H}};
        // The tail from (-14, 30), (14, 30) to (0, 58), cut at the plate's lower edge so the two
        // translucent fills never overlap into a darker seam.
        const double cut = BUBBLE_H / 2, half = 14.0 * (58 - cut) / 28;
        c.draw_polygon({{-half, cut}, {half, cut}, {0, 58}}, fill);
        DrawUtils::fill_round_rect(c, plate, fill, 14);
        DrawUtils::stroke_round_rect(c, plate, border_, 3, 14);
    }

private:
    double width_;
    Color border_;
};

void free_later(eng::Tween& tw, eng::Node* node) {
    tw.tween_callback([h = eng::Handle<eng::Node>(node)] {
        if (auto* n = h.get()) n->queue_free();
    });
}

} // namespace

void Texts::make_notices(eng::CanvasItem* hud_root) {
    hud_root_ = hud_root;
    notices = hud_root->make_child<NoticeList>("notices");
    notices->position = {0, 0.3 * geometry_.screen.y};
}

void Texts::announce(const std::string& text, Color colour, int size) {
    if (!notices) return;
    auto label = labels_.make_label(size, colour);
    const eng::FontRef punch = DrawUtils::punch_font();
    label->font = punch;
    label->outline_size = 10;
    label->outline_color = Color{0, 0, 0, 0.8};
    label->h_align = eng::HAlign::CENTER;
    label->v_align = eng::VAlign::CENTER;
    label->set_text(eng::tr(text));
    label->set_size({geometry_.screen.x, 66});
    label->modulate.a = 0;
    eng::Label* l = notices->add_child(std::move(label));
    // A line wider than the view, outline included, comes smaller rather than cut at its edges.
    labels_.fit(l, size, 2 * VIEW_MARGIN + 2 * 10);
    l->set_size({geometry_.screen.x, std::max(66.0, l->minimum_size().y)});
    auto tw = l->create_tween();
    tw->tween_property(l, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.15);
    tw->tween_interval(1.25);
    tw->tween_property(l, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.3);
    free_later(*tw, l);
}

void Texts::flash_penalty(const std::string& text, Color colour) {
    if (hud_root_) {
        eng::Label* l = hud_root_->add_child(labels_.make_label(60, colour));
        l->name = "penalty_flash";
        l->h_align = eng::HAlign::CENTER;
        labels_.stretch(l, 0.62 * geometry_.screen.y, 90);
        l->set_text(eng::tr(text));
        // Fitted so that it still lies inside the view at the top of its swell, which grows about
        // the line's middle: about the corner, a centred line would slide off to the right.
        constexpr double SWELL = 1.3;
        labels_.fit(l, 60, geometry_.screen.x - (geometry_.screen.x - 2 * VIEW_MARGIN) / SWELL);
        const Vec2 middle = l->position + l->size() / 2;
        auto tw = l->create_tween();
        tw->set_parallel(true);
        tw->tween_method(
            [h = eng::Handle<eng::Label>(l), middle](double s) {
                if (eng::Label* label = h.get()) {
                    label->scale = {s, s};
                    label->position = middle - label->size() * (s / 2);
                }
            },
            1.0, SWELL, 0.5);
        tw->tween_property(l, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.7);
        tw->chain();
        free_later(*tw, l);
    }
    host_.shake(30);
}

double Texts::clear_of_texts_showing(const TextCover& wanted) const {
    // Not over a text or a bubble still showing: up and clear of it (they rise the same way), but
    // never out of the view's top margin.
    if (!effects_) return wanted.centre.y;
    const std::vector<Cover> showing = covers_showing(*effects_);
    constexpr double GAP = 8;
    Vec2 centre = wanted.centre;
    for (size_t tries = 0; tries <= showing.size(); ++tries) {
        // Above every one it meets where it is (a hair more, so that it no longer touches them).
        double above = centre.y;
        for (const Cover& o : showing) {
            // A text rising under a bubble, which holds still, would come up into it: against a
            // bubble a text covers its way up as well. (Two texts rise alike and fade as they go.)
            const double mine = o.rise <= 0 ? wanted.rise : 0, its = wanted.rise <= 0 ? o.rise : 0;
            const Cover here{centre - Vec2{0, mine / 2}, wanted.half + Vec2{0, mine / 2}};
            const Cover reach{o.centre - Vec2{0, its / 2}, o.half + Vec2{0, its / 2}};
            if (here.overlaps(reach, GAP))
                above = std::min(above, reach.centre.y - reach.half.y - GAP - wanted.half.y - 0.5);
        }
        if (above == centre.y) break;
        centre.y = above;
    }
    return std::max(centre.y, VIEW_MARGIN + wanted.half.y);
}

void Texts::float_text(const std::string& text, Vec2 at, Color colour, int size) {
    if (!effects_) return;
    // A holder at the box's centre, so the pop and the tilt turn about the middle of the words.
    const std::string shown = eng::tr(text);
    const eng::FontRef punch = DrawUtils::punch_font();
    // At the top of its pop the text, outline and all, fits inside the view's margin: smaller
    // where it cannot, and shifted in from an edge.
    const double room = geometry_.screen.x - 2 * VIEW_MARGIN;
    auto extent = [&](int at_size) { return (punch ? punch->measure(shown, at_size) : 0) + 2 * FLOAT_OUTLINE; };
    while (size > 14 && extent(size) * POP_PEAK > room) size -= 2;
    const Texts::TextCover self{{}, Vec2{extent(size), size + 2.0 * FLOAT_OUTLINE} * (POP_PEAK / 2)};
    Vec2 centre = at + Vec2{0, 40};
    centre.x = std::clamp(centre.x, VIEW_MARGIN + self.half.x,
                          std::max(VIEW_MARGIN + self.half.x, geometry_.screen.x - VIEW_MARGIN - self.half.x));
    centre.y = clear_of_texts_showing({centre, self.half, RISE});

    auto* holder = effects_->make_child<FloatingText>();
    holder->position = centre;
    holder->rest_y = centre.y - RISE;
    holder->z_index = level::FLOATING_TEXTS;
    const double tilt = rng_.randf_range(-8.0, 8.0) * eng::PI / 180;
    holder->rotation = tilt;
    holder->scale = {0.45, 0.45};
    eng::Label* l = holder->add_child(labels_.make_label(size, colour));
    l->font = punch;
    l->outline_size = FLOAT_OUTLINE;
    l->outline_color = Color{0, 0, 0, 0.85};
    l->h_align = eng::HAlign::CENTER;
    l->v_align = eng::VAlign::CENTER;
    const double box_w = std::max(800.0, extent(size));
    l->set_box({-box_w / 2, -40}, {box_w, 80});
    l->set_text(shown);

    auto pop = holder->create_tween();
    pop->tween_property(holder, &eng::CanvasItem::scale, Vec2{1.18, 1.18}, 0.1)
        .set_trans(eng::Trans::BACK)
        .set_ease(eng::Ease::OUT);
    pop->tween_property(holder, &eng::CanvasItem::scale, Vec2{1, 1}, 0.09);
    pop->parallel().tween_property(holder, &eng::CanvasItem::rotation, tilt * 0.35, 0.09);

    auto rise = holder->create_tween();
    rise->set_parallel(true);
    rise->tween_property(holder, &eng::CanvasItem::position, holder->position - Vec2{0, RISE}, 0.75)
        .set_trans(eng::Trans::QUAD)
        .set_ease(eng::Ease::OUT);
    rise->tween_property(holder, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.75).set_delay(0.25);
    rise->chain();
    free_later(*rise, holder);
}

void Texts::zelmor_says(const std::string& raw, Color colour) {
    const eng::CanvasItem* rider = host_.speaker();
    if (!rider || _saying || !effects_) return;
    _saying = true;
    // Whatever becomes of the bubble, the rider may speak again after this.
    auto guard = owner_.create_tween();
    guard->tween_interval(2.0);
    guard->tween_callback([this] { _saying = false; });

    const std::string text = eng::tr(raw);
    const eng::FontRef font = labels_.style() ? labels_.style()->font : nullptr;
    const double w = font ? font->measure(text, 38) + 56 : 60;
    auto bubble = std::make_unique<SpeechBubble>(w, colour);
    const double margin = w / 2 + 20;
    // A remark wider than the screen is centred rather than pushed against both edges at once.
    const double x = margin <= geometry_.screen.x - margin
                         ? std::clamp(rider->position.x, margin, geometry_.screen.x - margin)
                         : geometry_.screen.x / 2;
    // Above the rider, and clear of a floating text still showing there (a jump's, say, which
    // comes just before the remark on it).
    Vec2 at{x, rider->position.y - 250};
    at.y = clear_of_texts_showing({at, {w / 2, BUBBLE_H / 2}});
    bubble->position = at;
    bubble->z_index = level::SPEECH_BUBBLE;
    bubble->add_to_group("follows_bike");
    bubble->scale = {0.5, 0.5};
    bubble->modulate.a = 0;
    eng::Label* l = bubble->add_child(labels_.make_label(38, Palette::PAPER));
    l->set_box({-w / 2, -BUBBLE_H / 2}, {w, BUBBLE_H});
    l->h_align = eng::HAlign::CENTER;
    l->v_align = eng::VAlign::CENTER;
    l->set_text(text);
    SpeechBubble* b = effects_->add_child(std::move(bubble));

    auto tw = b->create_tween();
    tw->tween_property(b, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.1);
    tw->parallel().tween_property(b, &eng::CanvasItem::scale, Vec2{1, 1}, 0.14);
    tw->tween_interval(0.85);
    tw->tween_property(b, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.25);
    tw->parallel().tween_property(b, &eng::CanvasItem::position, b->position - Vec2{0, 40}, 0.25);
    tw->tween_callback([this] { _saying = false; });
    free_later(*tw, b);
}

void Texts::zelmor_maybe_says(const std::vector<std::string>& lines, double chance, Color colour) {
    if (lines.empty() || !rng_.chance(chance)) return;
    zelmor_says(rng_.pick(lines), colour);
}

void Texts::clear_transient_texts() {
    _saying = false;
    if (!hud_root_) return;
    for (auto& child : hud_root_->children())
        if (child->name == "tutorial") child->queue_free();
}

} // namespace zelmor
