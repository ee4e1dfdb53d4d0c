// Labels: the theme lookup, line breaking and the three passes of a label's drawing (shadow,
// outline, text), each a run of glyph quads from the font's atlas.
#include "engine/label.hpp"

#include <algorithm>
#include <string_view>

#include "engine/detail/text_draw.hpp"

namespace eng {

namespace {

// Splits at '\n', then (when wrapping) greedily fills each line with whole words up to the width.
// A word wider than the width stays whole on its own line: Italian words are not hyphenated
// here, and cutting one would garble it.
void break_lines(const std::string& text, const Font& font, int size, double wrap_width,
                 std::vector<std::string>& lines) {
    lines.clear();
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string_view para(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        if (wrap_width <= 0 || font.measure(std::string(para), size) <= wrap_width) {
            lines.emplace_back(para);
        } else {
            std::string line;
            bool line_has_word = false;
            size_t w = 0;
            while (w <= para.size()) {
                size_t sp = para.find(' ', w);
                if (sp == std::string_view::npos) sp = para.size();
                std::string_view word = para.substr(w, sp - w);
                if (!line_has_word) {
                    line.assign(word);
                    line_has_word = true;
                } else {
                    std::string candidate = line + ' ' + std::string(word);
                    if (font.measure(candidate, size) <= wrap_width) {
                        line = std::move(candidate);
                    } else {
                        lines.push_back(std::move(line)); // the breaking space goes
                        line.assign(word);
                    }
                }
                w = sp + 1;
            }
            lines.push_back(std::move(line));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

} // namespace

void Label::set_text(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    queue_redraw();
}

void Label::set_box(Vec2 top_left, Vec2 extent) {
    position = top_left;
    set_size(extent);
}

void Label::set_size(Vec2 s) {
    size_ = s;
    has_box_ = true;
    queue_redraw();
}

Vec2 Label::size() const { return has_box_ ? size_ : laid_out_; }

const Theme& Label::effective_theme() const {
    // Every node counts as a link of the chain, also those that draw nothing (layers, plain
    // containers), so a theme set high up reaches labels under a CanvasLayer.
    for (const Node* n = this; n; n = n->parent())
        if (const auto* item = as_canvas_item(n); item && item->theme) return *item->theme;
    static const Theme defaults;
    return defaults;
}

FontRef Label::effective_font() const {
    if (font && *font) return *font;
    // A theme without a font does not hide one further up.
    for (const Node* n = this; n; n = n->parent())
        if (const auto* item = as_canvas_item(n); item && item->theme && item->theme->font) return item->theme->font;
    return Font::builtin();
}

int Label::effective_font_size() const { return std::max(1, font_size.value_or(effective_theme().font_size)); }

double Label::text_width(int size) const {
    return effective_font()->measure(text_, size < 0 ? effective_font_size() : size);
}

Label::Layout Label::_layout() const {
    Layout l;
    l.font = effective_font();
    l.size = effective_font_size();
    l.spacing = line_spacing.value_or(effective_theme().line_spacing);
    break_lines(text_, *l.font, l.size, autowrap && has_box_ ? size_.x : 0.0, l.lines);
    l.widths.reserve(l.lines.size());
    for (const std::string& line : l.lines) {
        l.widths.push_back(l.font->measure(line, l.size));
        l.extent.x = std::max(l.extent.x, l.widths.back());
    }
    const double n = double(l.lines.size());
    l.extent.y = n * l.font->line_height(l.size) + std::max(0.0, n - 1) * l.spacing;
    return l;
}

Vec2 Label::minimum_size() const { return _layout().extent; }

void Label::draw(Canvas& canvas) {
    const Layout l = _layout();
    // Without a box the label is as wide as the widest text it has shown (and as tall).
    laid_out_ = {std::max(laid_out_.x, l.extent.x), std::max(laid_out_.y, l.extent.y)};
    if (text_.empty()) return;
    const Theme& theme = effective_theme();
    const Vec2 box = size();

    double top = 0.0;
    if (v_align == VAlign::CENTER) top = (box.y - l.extent.y) * 0.5;
    else if (v_align == VAlign::BOTTOM) top = box.y - l.extent.y;
    const double step = l.font->line_height(l.size) + l.spacing;

    static std::vector<GlyphQuad> quads;
    const auto pass = [&](Vec2 offset, int outline, Color color) {
        if (color.a <= 0.0) return;
        quads.clear();
        for (size_t i = 0; i < l.lines.size(); ++i) {
            double x = 0.0;
            if (h_align == HAlign::CENTER) x = (box.x - l.widths[i]) * 0.5;
            else if (h_align == HAlign::RIGHT) x = box.x - l.widths[i];
            const Vec2 origin{x + offset.x, top + double(i) * step + l.font->ascent(l.size) + offset.y};
            l.font->layout_line(l.lines[i], l.size, origin, quads, outline);
        }
        add_glyph_quads(canvas, quads, color);
        quads.clear();
    };
    // Under the text: the shadow (with its own outline), then the outline.
    const int shadow_outline = std::max(0, shadow_outline_size.value_or(theme.shadow_outline_size));
    pass(shadow_offset.value_or(theme.shadow_offset), shadow_outline, shadow_color.value_or(theme.shadow_color));
    const int outline = outline_size.value_or(theme.outline_size);
    if (outline > 0) pass({0, 0}, outline, outline_color.value_or(theme.outline_color));
    pass({0, 0}, 0, font_color.value_or(theme.font_color));
}

} // namespace eng
