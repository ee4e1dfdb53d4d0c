// Text on a canvas: glyph quads from the font's atlas, recorded like any other triangles.
#include <vector>

#include "engine/canvas.hpp"
#include "engine/detail/text_draw.hpp"
#include "engine/font.hpp"

namespace eng {

// Quads are drawn in the order given and only neighbours on one page are batched: pages A, A, B, A
// make three add_triangles calls.
void add_glyph_quads(Canvas& canvas, const std::vector<GlyphQuad>& quads, Color color) {
    // Recording happens on the main thread only; reusing the buffers keeps a redraw allocation-free.
    static std::vector<Vertex> verts;
    static std::vector<uint32_t> idx;
    const float r = float(color.r), g = float(color.g), b = float(color.b), a = float(color.a);
    size_t i = 0;
    while (i < quads.size()) {
        const TextureRef& page = quads[i].atlas;
        verts.clear();
        idx.clear();
        // Turns texture pixels into 0..1 coordinates: x = 128 on a page 512 wide gives u = 0.25. A
        // null page gives 0 throughout.
        const float iw = page ? 1.0f / float(page->width()) : 0.0f;
        const float ih = page ? 1.0f / float(page->height()) : 0.0f;
        // Advances the outer loop's i. The first quad matches its own page, so each pass takes at
        // least one and the outer loop ends.
        for (; i < quads.size() && quads[i].atlas == page; ++i) {
            const Rect2& d = quads[i].dest;
            const Rect2& s = quads[i].source;
            const float x0 = float(d.position.x), y0 = float(d.position.y);
            const float x1 = float(d.position.x + d.size.x), y1 = float(d.position.y + d.size.y);
            const float u0 = float(s.position.x) * iw, v0 = float(s.position.y) * ih;
            const float u1 = float(s.position.x + s.size.x) * iw, v1 = float(s.position.y + s.size.y) * ih;
            const auto base = uint32_t(verts.size());
            verts.push_back({x0, y0, r, g, b, a, u0, v0});
            verts.push_back({x1, y0, r, g, b, a, u1, v0});
            verts.push_back({x1, y1, r, g, b, a, u1, v1});
            verts.push_back({x0, y1, r, g, b, a, u0, v1});
            // Two triangles sharing the diagonal from top left to bottom right. The second glyph
            // of a run has base 4: 4, 5, 6 and 4, 6, 7.
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        canvas.add_triangles(verts, idx, page);
    }
}

// The position's y is the baseline, as layout_line takes it, not the top of the text.
void Canvas::draw_string(const FontRef& font, Vec2 position, const std::string& text, int size, Color color,
                         HAlign align, double width) {
    if (!font || text.empty() || size <= 0) return;
    if (width > 0 && align != HAlign::LEFT) {
        const double w = font->measure(text, size);
        // With width 200 and text 120 wide, centring shifts by 40 and the other case by 80. Text
        // wider than the box gives a negative shift, so it sticks out on the left.
        position.x += align == HAlign::CENTER ? (width - w) * 0.5 : width - w;
    }
    static std::vector<GlyphQuad> quads;
    quads.clear();
    font->layout_line(text, size, position, quads);
    add_glyph_quads(*this, quads, color);
    quads.clear(); // drop the page references until the next call
}

} // namespace eng
