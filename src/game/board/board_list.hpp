// The world board's list: every row as a line of text, scrolled inside a fixed band of the
// screen. Only lines wholly inside the band are shown, so a long list never runs over the title
// or the footer.
#pragma once

#include <string>
#include <vector>

#include "engine/canvas_item.hpp"

namespace eng {
class Label;
}

namespace zelmor {

class BoardList : public eng::CanvasItem {
public:
    // The band's top and height on the screen, its width, and the lines' size and colour.
    BoardList(double top, double height, double width, int size, eng::Color colour);

    // Lines are separated by "\n"; a new text scrolls back to the top.
    void set_text(const std::string& text);
    const std::string& text() const { return text_; }
    size_t line_count() const { return lines_.size(); }

    void scroll_by(double dy);
    void scroll_to(double offset);
    double scroll() const { return scroll_; }
    double max_scroll() const;
    double line_step() const;
    // The lines now shown (their index in the text), first to last.
    std::vector<size_t> shown_lines() const;

private:
    void _place();

    double top_, height_, width_;
    int size_;
    eng::Color colour_;
    std::string text_;
    std::vector<eng::Label*> lines_;
    double scroll_ = 0;
};

} // namespace zelmor
