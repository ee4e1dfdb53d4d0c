// Drawing commands as data. A canvas item records its drawing into a DrawList once; the renderer
// replays the list every frame (transformed and tinted) until the item asks for a new recording.
// Shapes are tessellated into triangles at record time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/texture.hpp"

namespace eng {

class Font;
using FontRef = std::shared_ptr<Font>;

enum class BlendMode { MIX, ADD };

struct Vertex {
    float x, y;
    float r, g, b, a;
    float u, v;
    // A fringe vertex of an antialiased fill: moved by this much per pixel of the output when the
    // list is drawn, so the fringe is one output pixel wide at any scale.
    float ex = 0, ey = 0;
};

// A colour as the backends take it: one byte a channel.
struct Rgba8 {
    uint8_t r, g, b, a;
};

// A channel of 0..1 as a byte, rounded to nearest (halves up). Exact for every float: the sum is
// made in double, where adding the half cannot round. NaN gives 0.
inline uint8_t channel_byte(float c) {
    const float v = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    return uint8_t(double(v * 255.0f) + 0.5);
}

// A run of triangles that share a texture (or none) and a blend mode.
struct DrawBatch {
    TextureRef texture;
    BlendMode blend = BlendMode::MIX;
    uint32_t first_index = 0;
    uint32_t index_count = 0;
    // The least alpha among the vertices its triangles use (set by DrawList::finish).
    float min_alpha = 0;
    // Every texel it samples is opaque (a picture's opaque middle): at full alpha it is copied.
    bool solid = false;
};

struct DrawList {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawBatch> batches;
    // The vertices' colours in bytes, for lists drawn without a tint (set by finish).
    std::vector<Rgba8> colours;
    // The triangles' summed area in the list's own units with the fringes at fringe_k: the
    // renderer's overdraw figure, kept while the list is drawn at one scale.
    mutable float fringe_k = -1;
    mutable double area_at_k = 0;
    void clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
        colours.clear();
        fringe_k = -1;
    }
    bool empty() const { return indices.empty(); }
    // Once recorded: works out what the renderer would otherwise recompute every frame.
    void finish();
};

enum class HAlign { LEFT, CENTER, RIGHT };

class Canvas {
public:
    explicit Canvas(DrawList& out, BlendMode blend = BlendMode::MIX)
        : out_(out), blend_(blend), antialiased_(fills_antialiased_) {}
    // Whether new canvases antialias their fills (on unless turned off): the scene benchmark's
    // way of measuring what the fringes cost in a real frame.
    static void set_fill_antialiasing(bool on) { fills_antialiased_ = on; }
    // Whether a whole picture that knows its clear or opaque parts is drawn in pieces where
    // triangles cost by the pixels they cover (a GPU, or Mesa's software driver): a glow clear
    // outside a disc (see Texture::lit_radius) as the octagon round its disc, a third fewer
    // pixels; a picture with an opaque middle (see Texture::solid_rect) as that middle, copied
    // rather than blended at full alpha, and the frame round it. SDL's own software renderer
    // copies whole rectangles several times faster than it fills triangles, so it keeps them.
    // The pixels come out the same. Set by the renderer made.
    static void set_picture_pieces(bool on) { picture_pieces_ = on; }
    // The least radius of a glow's light, in the canvas's units, drawn as an octagon.
    static constexpr double MIN_CUT_GLOW = 100;

    // Width of the feathered fringe that antialiases filled shapes (polygons, discs, rectangles),
    // in pixels of the output.
    static constexpr double FRINGE = 1.0;

    // Filled polygon; concave outlines are ear-clipped, convex ones fanned. uvs in 0..1 of the texture.
    void draw_polygon(const std::vector<Vec2>& points, Color color, const TextureRef& texture = nullptr,
                      const std::vector<Vec2>& uvs = {});
    // One colour per point.
    void draw_polygon_colors(const std::vector<Vec2>& points, const std::vector<Color>& colors,
                             const TextureRef& texture = nullptr, const std::vector<Vec2>& uvs = {});
    // Open polyline of the given width; antialiased edges are feathered by about one pixel.
    void draw_polyline(const std::vector<Vec2>& points, Color color, double width = 1.0, bool antialiased = false);
    void draw_polyline_colors(const std::vector<Vec2>& points, const std::vector<Color>& colors, double width = 1.0,
                              bool antialiased = false);
    void draw_line(Vec2 from, Vec2 to, Color color, double width = 1.0, bool antialiased = false);
    // Arc from start_angle to end_angle (radians, clockwise on screen) through point_count points.
    void draw_arc(Vec2 center, double radius, double start_angle, double end_angle, int point_count, Color color,
                  double width = 1.0, bool antialiased = false);
    // Filled disc.
    void draw_circle(Vec2 center, double radius, Color color);
    void draw_circle_outline(Vec2 center, double radius, Color color, double width = 1.0, bool antialiased = true);
    void draw_rect(const Rect2& rect, Color color, bool filled = true, double width = 1.0);
    // A texture stretched over rect, multiplied by tint. source is a region in texture pixels.
    void draw_texture_rect(const TextureRef& texture, const Rect2& rect, Color tint = {1, 1, 1, 1},
                           std::optional<Rect2> source = std::nullopt);
    void draw_texture(const TextureRef& texture, Vec2 position, Color tint = {1, 1, 1, 1});
    // Text on one line; position is the left end of the baseline (or its centre/right end when
    // aligned within width > 0, measured from position.x).
    void draw_string(const FontRef& font, Vec2 position, const std::string& text, int size, Color color,
                     HAlign align = HAlign::LEFT, double width = -1.0);
    // Transform applied to the commands that follow (replaces the previous one).
    void draw_set_transform(Vec2 position, double rotation = 0.0, Vec2 scale = {1, 1});
    void draw_set_transform_matrix(const Transform2D& xf) { xf_ = xf; }
    void set_blend(BlendMode blend) { blend_ = blend; }
    // Filled shapes are antialiased by a fringe of FRINGE px (on by default). Turn it off for
    // pieces that tile an area edge to edge: their shared edges would each fade and show a seam.
    void set_antialiased(bool on) { antialiased_ = on; }

    // Low level: triangles in local coordinates (already transformed by the current transform).
    void add_triangles(const std::vector<Vertex>& verts, const std::vector<uint32_t>& idx, const TextureRef& tex);

private:
    uint32_t _begin(const TextureRef& tex, size_t vertex_count, bool solid = false);
    void _emit(Vec2 p, Color c, Vec2 uv);
    void _emit_raw(Vec2 q, Color c, Vec2 uv, Vec2 extrude = {}); // q already transformed
    void _fill(const std::vector<Vec2>& points, const std::vector<Color>& colors, const TextureRef& texture,
               const std::vector<Vec2>& uvs);
    void _index(uint32_t base, uint32_t i0, uint32_t i1, uint32_t i2);
    void _thick_polyline(const std::vector<Vec2>& pts, const std::vector<Color>& cols, double width, bool aa,
                         bool closed);

    DrawList& out_;
    BlendMode blend_;
    Transform2D xf_;
    bool antialiased_ = true;
    static inline bool fills_antialiased_ = true;
    static inline bool picture_pieces_ = false;
    // Scratch of _fill, kept between shapes so recording a drawing does not allocate per shape.
    std::vector<Vec2> fill_points_, fill_outer_, fill_outer_uv_, fill_normals_;
    std::vector<size_t> fill_source_;
    std::vector<char> fill_soft_;
};

// Triangulates a simple polygon (either winding) into index triples; empty when degenerate.
std::vector<uint32_t> triangulate_polygon(const std::vector<Vec2>& points);
bool is_convex(const std::vector<Vec2>& points);

} // namespace eng
