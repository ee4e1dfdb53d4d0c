// Fonts through FreeType: a face with optional synthetic emboldening and shear, a chain of
// fallback fonts for glyphs the face lacks, and a glyph atlas shared by all sizes of a font and its
// variations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/texture.hpp"

namespace eng {

class Font;
using FontRef = std::shared_ptr<Font>;

// One glyph of laid-out text: where it goes (view pixels, relative to the origin given to
// layout_line) and where it is in the atlas (texture pixels).
struct GlyphQuad {
    TextureRef atlas;
    Rect2 dest;
    Rect2 source;
};

class Font {
public:
    virtual ~Font() = default;

    // Loads the first face of a font file; nullptr (and a warning) when it cannot be loaded.
    static FontRef load(const std::string& path);
    // A system font found through fontconfig by family name (e.g. "Sans-Serif"); nullptr if none.
    static FontRef system(const std::string& family);
    // The font compiled into the program; always there.
    static FontRef builtin();

    // A variation of this font: emboldened by `embolden` (0 = none; 1 thickens every stroke by a
    // 16th of the size, a heavy stroke), its glyph outlines sheared by x' = x - shear * y (y down,
    // so a positive shear leans the tops right), and with fallback fonts tried in order for
    // characters this face lacks. Emboldening and shear add to this font's own, so a variation of
    // a bold variation is bolder still; an empty fallback list keeps this font's fallbacks.
    // Glyphs taken from a fallback get the same emboldening and shear as the text around them.
    // The variation's glyphs go into this font's atlas, within its bound.
    virtual FontRef variation(double embolden, double shear, std::vector<FontRef> fallbacks) const = 0;

    // Text is UTF-8; broken sequences show as U+FFFD and control characters take no room.
    // Sizes are pixels; above 1024 the text is set at 1024.

    // Width in pixels of the text set on one line at the size (advance sum, kerning included).
    virtual double measure(const std::string& utf8, int size) const = 0;
    virtual double ascent(int size) const = 0;
    virtual double descent(int size) const = 0; // positive, below the baseline
    double line_height(int size) const { return ascent(size) + descent(size); }

    // Lays out one line with its baseline starting at origin, appending one quad per visible glyph
    // to out. outline > 0 grows every glyph by that many pixels (for outlines and shadow outlines)
    // without moving the pen, so an outlined pass lines up with the plain one.
    virtual void layout_line(const std::string& utf8, int size, Vec2 origin, std::vector<GlyphQuad>& out,
                             int outline = 0) const = 0;
};

} // namespace eng
