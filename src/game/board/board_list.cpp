/*
 * Splits a text into lines, one label each, and slides them behind a fixed band. New text reuses
 * existing labels, adding or dropping only the difference, then returns to the top. Scrolling
 * changes one clamped offset, from which _place() derives each label's position and visibility.
 */
#include "game/board/board_list.hpp"

#include <algorithm>

#include "engine/label.hpp"

namespace zelmor {

BoardList::BoardList(double top, double height, double width, int size, eng::Color colour)
    : eng::CanvasItem("board_list"), top_(top), height_(height), width_(width), size_(size), colour_(colour) {}

void BoardList::set_text(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    std::vector<std::string> parts;
    size_t start = 0;
    // With <=, "a\nb\n" yields a, b and an empty part, which is dropped below; an empty text
    // leaves no lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A closing newline ends the last line; it does not start another.
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    while (lines_.size() > parts.size()) {
        lines_.back()->queue_free();
        lines_.pop_back();
    }
    while (lines_.size() < parts.size()) {
        auto* l = make_child<eng::Label>();
        l->font_size = size_;
        l->font_color = colour_;
        l->full_width = true;
        l->h_align = eng::HAlign::CENTER;
        l->set_size({width_, line_step() + size_});
        lines_.push_back(l);
    }
    for (size_t i = 0; i < parts.size(); ++i) lines_[i]->set_text(parts[i]);
    scroll_ = 0;
    // Called directly, since scroll_to(0) would return early at offset 0 and leave new labels
    // unplaced.
    _place();
}

double BoardList::line_step() const {
    // The size's line height, measured once a font is at hand (through the theme).
    if (!lines_.empty()) {
        auto* l = lines_.front();
        return l->effective_font()->line_height(l->effective_font_size());
    }
    return size_ * 1.25;
}

double BoardList::max_scroll() const { return std::max(0.0, double(lines_.size()) * line_step() - height_); }

void BoardList::scroll_by(double dy) { scroll_to(scroll_ + dy); }

void BoardList::scroll_to(double offset) {
    // Twenty lines of 50 in a band of 800 stop at 200.
    const double clamped = std::clamp(offset, 0.0, max_scroll());
    if (clamped == scroll_) return;
    scroll_ = clamped;
    _place();
}

void BoardList::_place() {
    const double step = line_step();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const double y = top_ + double(i) * step - scroll_;
        lines_[i]->position = {0, y}; // moving a line does not record its text again
        lines_[i]->visible = y >= top_ - 0.5 && y + step <= top_ + height_ + 0.5;
    }
}

std::vector<size_t> BoardList::shown_lines() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i]->visible) out.push_back(i);
    return out;
}

} // namespace zelmor
