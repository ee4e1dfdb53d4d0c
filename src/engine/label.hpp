// Text labels and the theme that supplies what a label leaves unset (looked up through ancestors).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/font.hpp"

namespace eng {

struct Theme {
    FontRef font;
    int font_size = 16;
    Color font_color{1, 1, 1, 1};
    Color shadow_color{0, 0, 0, 0};
    Vec2 shadow_offset{1, 1};
    int shadow_outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    int outline_size = 0;
    int line_spacing = 0;
};

enum class VAlign { TOP, CENTER, BOTTOM };

// A label is drawn inside its box: position is the box's top-left corner, size its extent.
// Without a box set by its owner, the box takes the width (and height) of the text as last laid
// out, that is when the label last recorded its drawing, and does not shrink back when the text
// gets shorter.
class Label : public CanvasItem {
public:
    Label() = default;
    explicit Label(std::string text) : text_(std::move(text)) {}

    void set_text(const std::string& t);
    const std::string& text() const { return text_; }

    // Overrides; unset values come from the nearest ancestor's theme, then the defaults.
    std::optional<FontRef> font;
    std::optional<int> font_size;
    std::optional<Color> font_color;
    std::optional<Color> shadow_color;
    std::optional<Vec2> shadow_offset;
    std::optional<int> shadow_outline_size;
    std::optional<Color> outline_color;
    std::optional<int> outline_size;
    std::optional<int> line_spacing;

    HAlign h_align = HAlign::LEFT;
    VAlign v_align = VAlign::TOP;
    // Breaks lines at spaces to keep them inside the box's width (only when a box is set).
    bool autowrap = false;
    // Marks a line that spans the whole screen width (text fitting uses the screen width).
    bool full_width = false;

    void set_box(Vec2 top_left, Vec2 extent);
    void set_size(Vec2 s);
    Vec2 size() const;
    bool has_box() const { return has_box_; }

    // The effective values after the theme lookup.
    FontRef effective_font() const;
    int effective_font_size() const;
    const Theme& effective_theme() const;
    // Width of the whole text on one line at the effective (or given) size.
    double text_width(int size = -1) const;
    // The extent of the text as it would be laid out now: widest line by the height of all lines.
    Vec2 minimum_size() const;

    void draw(Canvas& canvas) override;

    // Labels re-record when any override changes; callers that write the public overrides
    // directly call queue_redraw() afterwards (set_text does it itself).
private:
    // The text broken into lines with the effective font, size and spacing.
    struct Layout {
        FontRef font;
        int size = 0;
        int spacing = 0;
        std::vector<std::string> lines;
        std::vector<double> widths;
        Vec2 extent;
    };
    Layout _layout() const;

    std::string text_;
    Vec2 size_;
    bool has_box_ = false;
    Vec2 laid_out_; // the largest text extent drawn so far: the box when none is set
};

} // namespace eng
