/*
 * Builds and runs a name keyboard: setup lays out one list of key rectangles, which draw paints
 * and press tests, so what is seen and what is hit stay the same. Taps and physical keys meet in
 * _press_key, which edits typed and refreshes the field and the hint line. Leaving emits
 * cancelled, and OK emits confirmed when the name is valid. The owner then reports back through
 * waiting and failed, which write to that same hint line. setup must run first, since it makes the
 * labels and keys.
 */
#include "game/board/name_entry.hpp"

#include "engine/input.hpp"
#include "engine/label.hpp"
#include "engine/translate.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/palette.hpp"
#include "game/board/board_reply.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

constexpr double KEY_H = 118, RADIUS = 14;
const Color LETTER_FACE{0.16, 0.16, 0.19};
const Color DELETE_FACE{0.24, 0.16, 0.16};
const Color LEAVE_FACE{0.14, 0.14, 0.16};
const Color OK_TEXT{0.06, 0.06, 0.06};

struct Look {
    Color face, text;
};

Look look_of(const std::string& key) {
    if (key == NameEntry::DELETE) return {DELETE_FACE, Palette::PAPER};
    if (key == NameEntry::OK) return {Palette::SODIUM, OK_TEXT};
    if (key == NameEntry::LEAVE) return {LEAVE_FACE, Palette::PAPER.with_alpha(0.75)};
    return {LETTER_FACE, Palette::PAPER};
}

// Key texts of three characters or more are set smaller.
int text_size(const std::string& key) {
    size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes: "←" is three bytes but one
    // character, so it gets 58, while "ESCI" gets 44.
    for (unsigned char c : key) chars += (c & 0xC0) != 0x80;
    return chars >= 3 ? 44 : 58;
}

} // namespace

// Reads screen_ for the width, so setup stores the screen before its first call.
eng::Label* NameEntry::_text(const std::string& text, int size, Color colour, double y) {
    auto* l = make_child<eng::Label>(text);
    l->font_size = size;
    l->font_color = colour;
    l->full_width = true;
    l->h_align = eng::HAlign::CENTER;
    l->set_box({0, y}, {screen_.x, double(size + 30)});
    return l;
}

void NameEntry::setup(Vec2 screen, const std::string& suggestion) {
    screen_ = screen;
    typed = clean_name(suggestion);
    keys_.clear();
    _text(eng::tr("COME TE CHIAMI?"), 84, Palette::SODIUM, 0.1 * screen.y);
    _text(eng::tr("DA 3 A 8 LETTERE O NUMERI"), 40, Palette::PAPER.with_alpha(0.7), 0.1 * screen.y + 110);
    _field = _text("", 120, Palette::PAPER, 0.2 * screen.y);
    _field->name = "name_field";
    _hint = _text("", 40, Palette::BRAKE, 0.2 * screen.y + 150);
    _hint->name = "name_hint";

    // Six cells of a seventh of the width leave half a cell on each side: at 1080 wide a cell is
    // about 154 and the margin about 77.
    const double cell = screen.x / 7;
    const double left = (screen.x - 6 * cell) / 2;
    for (size_t r = 0; r < ROWS.size(); ++r)
        for (int c = 0; c < 6; ++c)
            keys_.push_back({std::string(1, ROWS[r][c]),
                             {{left + c * cell + 6, 0.33 * screen.y + double(r) * 130}, {cell - 12, KEY_H}}});
    // At 1080 wide a key is 302.4, and the three start at about 71, 389 and 706, leaving gaps of
    // about 15.
    const double wide = 0.28 * screen.x, bottom = 0.33 * screen.y + 6 * 130 + 30;
    keys_.push_back({DELETE, {{screen.x / 2 - 1.55 * wide, bottom}, {wide, KEY_H}}});
    keys_.push_back({OK, {{screen.x / 2 - 0.5 * wide, bottom}, {wide, KEY_H}}});
    keys_.push_back({LEAVE, {{screen.x / 2 + 0.55 * wide, bottom}, {wide, KEY_H}}});
    for (const Key& k : keys_) {
        // Only the label is translated; k.text keeps the constant that _press_key and look_of
        // compare with.
        auto* l = make_child<eng::Label>(k.text == LEAVE ? eng::tr(k.text) : k.text);
        l->font_size = text_size(k.text);
        l->font_color = look_of(k.text).text;
        l->shadow_color = Color{0, 0, 0, 0};
        l->h_align = eng::HAlign::CENTER;
        l->v_align = eng::VAlign::CENTER;
        l->set_box(k.rect.position, k.rect.size);
    }
    _show_field();
    queue_redraw();
}

void NameEntry::draw(eng::Canvas& canvas) {
    canvas.draw_rect({{0, 0}, screen_}, Color{0, 0, 0, 0.86});
    for (const Key& k : keys_) {
        DrawUtils::fill_round_rect(canvas, k.rect, look_of(k.text).face, RADIUS);
        DrawUtils::stroke_round_rect(canvas, k.rect, Color{1, 1, 1, 0.16}, 2, RADIUS);
    }
}

void NameEntry::press(Vec2 point) {
    for (const Key& k : keys_) {
        // Letter keys stand 12 apart both ways, so a margin of 6 lets a tap between two of them
        // still count; the first match wins.
        if (!k.rect.grown(6).has_point(point)) continue;
        _press_key(k.text);
        return;
    }
}

bool NameEntry::key(const eng::InputEvent& e) {
    if (e.type == eng::InputEvent::Type::TEXT) {
        char32_t c = e.character;
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
        // Checked before the narrowing to char below, so an accented letter is refused rather than
        // cut to another character.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
        _press_key(std::string(1, char(c)));
        return true;
    }
    if (e.type != eng::InputEvent::Type::KEY_DOWN) return false;
    switch (e.key) {
    case eng::Key::BACKSPACE: _press_key(DELETE); return true;
    case eng::Key::ENTER:
        // A held key is taken but acts once, whereas Backspace goes on deleting as it repeats.
        if (e.repeat) return true;
        _press_key(OK);
        return true;
    case eng::Key::ESCAPE:
        if (e.repeat) return true;
        _press_key(LEAVE);
        return true;
    default: return false;
    }
}

void NameEntry::_press_key(const std::string& text) {
    if (text == LEAVE) {
        cancelled.emit();
        return;
    }
    if (text == OK) {
        _show_field();
        if (is_valid_name(typed)) confirmed.emit(typed);
        else _hint_text(eng::tr("SERVONO ALMENO 3 LETTERE"), Palette::BRAKE);
        return;
    }
    if (text == DELETE) {
        // Each key adds a single byte, so removing one byte undoes one key.
        if (!typed.empty()) typed.pop_back();
    } else if (typed.size() < 8) {
        typed += text;
    }
    _show_field();
    // The hint goes once the name is valid or still under three characters; a longer name that
    // is_valid_name refuses keeps it.
    if (is_valid_name(typed) || typed.size() < 3) _hint_text("", Palette::BRAKE);
}

void NameEntry::_show_field() {
    if (_field) _field->set_text(typed.empty() ? "_" : typed);
}

void NameEntry::_hint_text(const std::string& text, Color colour) {
    if (!_hint) return;
    _hint->font_color = colour;
    _hint->set_text(text);
    _hint->queue_redraw();
}

void NameEntry::waiting(const std::string& text) { _hint_text(text, Palette::NEON_CYAN); }
void NameEntry::failed(const std::string& text) { _hint_text(text, Palette::BRAKE); }

} // namespace zelmor
