// Engine-internal: turns laid-out glyphs into textured quads on a canvas (shared by
// Canvas::draw_string and Label).
#pragma once

#include <vector>

#include "engine/canvas.hpp"
#include "engine/font.hpp"

namespace eng {

// One quad per glyph in the colour, one add_triangles call per run of glyphs on the same page.
void add_glyph_quads(Canvas& canvas, const std::vector<GlyphQuad>& quads, Color color);

} // namespace eng
