// Arbitrary bytes as label text: decoding, measuring, wrapping and recording must never fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/label.hpp"
#include "quiet_log.hpp"

// The first two bytes choose the font size, the outline and the label's width, and the rest is the
// text. That text goes straight through the font and then through a wrapping label.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static eng::FontRef font = eng::Font::builtin()->variation(0.55, 0.24, {});
    // Gives sizes 8 to 71, so a first byte of 70 means 14.
    const int font_size = 8 + data[0] % 64;
    const int outline = data[1] % 6;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    (void)font->measure(text, font_size);
    std::vector<eng::GlyphQuad> quads;
    font->layout_line(text, font_size, {0, 0}, quads, outline);
    eng::Label label(text);
    label.font = font;
    label.font_size = font_size;
    label.outline_size = outline;
    label.autowrap = true;
    label.set_size({double(50 + data[1]), 100});
    (void)label.draw_list();
    return 0;
}
