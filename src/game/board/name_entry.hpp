// The on-screen keyboard for claiming a name: six rows of letters and digits, delete, OK and
// leave. Also takes a physical keyboard (letters and digits type, Backspace deletes, Enter is OK,
// Escape leaves). It only reports: the claim itself is its owner's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/canvas_item.hpp"
#include "engine/signal.hpp"

namespace eng {
class Label;
struct InputEvent;
} // namespace eng

namespace zelmor {

class NameEntry : public eng::CanvasItem {
public:
    static constexpr std::array<const char*, 6> ROWS = {"ABCDEF", "GHIJKL", "MNOPQR", "STUVWX", "YZ0123", "456789"};
    static constexpr const char* DELETE = "←";
    static constexpr const char* OK = "OK";
    static constexpr const char* LEAVE = "ESCI";

    struct Key {
        std::string text;
        eng::Rect2 rect;
    };

    NameEntry() : eng::CanvasItem("name_entry") {}
    void setup(eng::Vec2 screen, const std::string& suggestion);
    // A tap at a point of the screen.
    void press(eng::Vec2 point);
    // A key of a physical keyboard (key presses and typed characters); true when it was taken.
    bool key(const eng::InputEvent& event);
    void waiting(const std::string& text);
    void failed(const std::string& text);

    std::string typed;
    eng::Label* _field = nullptr;
    eng::Label* _hint = nullptr;
    const std::vector<Key>& keys() const { return keys_; }

    eng::Signal<const std::string&> confirmed;
    eng::Signal<> cancelled;

    void draw(eng::Canvas& canvas) override;

private:
    void _press_key(const std::string& text);
    void _show_field();
    void _hint_text(const std::string& text, eng::Color colour);
    eng::Label* _text(const std::string& text, int size, eng::Color colour, double y);

    std::vector<Key> keys_;
    eng::Vec2 screen_{1080, 1920};
};

} // namespace zelmor
