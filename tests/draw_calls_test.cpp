// Draw calls joined across items: triangles of one texture and blend go into one call when nothing
// drawn between them covers them, so the picture is the same as drawing item by item.
#include <gtest/gtest.h>

#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"

using namespace eng;

namespace {

void expect_colour(const Image& img, Vec2 at, Color want, const char* what) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
    const Color got = img.get_pixel(int(at.x), int(at.y));
    EXPECT_NEAR(got.r, want.r, 2.5 / 255) << what;
    EXPECT_NEAR(got.g, want.g, 2.5 / 255) << what;
    EXPECT_NEAR(got.b, want.b, 2.5 / 255) << what;
}

// A square of a white picture, tinted.
Sprite* picture(Node* parent, const TextureRef& tex, Vec2 centre, Color tint) {
    auto* s = parent->make_child<Sprite>();
    s->set_texture(tex);
    s->position = centre;
    s->scale = {25, 25};
    s->modulate = tint;
    return s;
}

} // namespace

TEST(DrawCalls, JoinOnlyWhereNothingBetweenIsOverlapped) {
    const Color RED{1, 0, 0}, GREEN{0, 1, 0}, BLUE{0, 0, 1};
    // A red square at (100, 100), a green picture, then a blue square, each 100 px wide; the
    // second square goes into the first one's call unless the picture lies under it.
    struct Case {
        const char* what;
        Vec2 blue;    // the blue square's corner
        Vec2 picture; // the picture's centre
        size_t calls;
        Vec2 blue_at, green_at; // where each must show
    };
    const Case cases[] = {
        {"all apart", {700, 100}, {450, 150}, 2, {750, 150}, {450, 150}},
        {"the blue square over the red one, the picture apart", {150, 150}, {600, 600}, 2, {180, 180}, {600, 600}},
        {"the picture under the blue square", {500, 100}, {520, 120}, 3, {560, 160}, {480, 80}},
        {"the picture under both", {150, 150}, {160, 160}, 3, {190, 190}, {205, 120}},
    };
    const TextureRef white = Texture::from_image(Image(4, 4, {1, 1, 1, 1}));
    for (const Case& c : cases) {
        SceneTree tree;
        auto r = make_offscreen_renderer({1080, 1920});
        Node* root = tree.set_root(std::make_unique<Node>());
        root->make_child<ColorRect>(Vec2{100, 100}, RED)->position = {100, 100};
        picture(root, white, c.picture, GREEN);
        root->make_child<ColorRect>(Vec2{100, 100}, BLUE)->position = c.blue;
        tree.step(1.0 / 60);
        r->render(tree, {0, 0, 0, 1});
        EXPECT_EQ(r->stats().batches, c.calls) << c.what;
        auto img = r->capture_view(tree);
        ASSERT_TRUE(img.has_value());
        expect_colour(*img, {105, 105}, RED, c.what);
        expect_colour(*img, c.blue_at, BLUE, c.what);
        expect_colour(*img, c.green_at, GREEN, c.what);
    }
}

// The overdraw figure: an item wholly in the view counts its area at the item's scale and
// rotation, and a list drawn again at another scale counts what a first drawing there would.
TEST(DrawCalls, OverdrawFollowsScaleAndRotation) {
    struct Slant : CanvasItem {
        void draw(Canvas& c) override { c.draw_polygon({{0, 0}, {40, 10}, {30, 50}}, {1, 1, 1, 1}); }
    };
    // A rotated square and an antialiased triangle, drawn at one scale a frame: the last frame's figure.
    auto overdraw = [](std::initializer_list<double> scales) {
        SceneTree tree;
        auto r = make_offscreen_renderer({1080, 1920});
        Node* root = tree.set_root(std::make_unique<Node>());
        auto* square = root->make_child<ColorRect>(Vec2{100, 100}, Color{1, 1, 1, 1});
        square->position = {500, 500};
        square->rotation = 0.5;
        auto* slant = root->make_child<Slant>();
        slant->position = {200, 1200};
        for (double s : scales) {
            square->scale = slant->scale = {s, s};
            tree.step(1.0 / 60);
            r->render(tree, {0, 0, 0, 1});
        }
        return r->stats().overdraw();
    };
    const double view = 1080.0 * 1920;
    const double slant1 = overdraw({1}) - 100.0 * 100 / view, slant3 = overdraw({3}) - 300.0 * 300 / view;
    // Its 850 px and half a pixel beyond its edges, where the fringe fades out.
    EXPECT_GT(slant1, 850 / view);
    EXPECT_LT(slant1, 1000 / view);
    // The fringe stays one output pixel wide as the triangle grows.
    EXPECT_LT(slant3, 9 * slant1);
    EXPECT_GT(slant3, 8 * slant1);
    EXPECT_NEAR(overdraw({1, 3}), overdraw({3}), 1e-12);
    EXPECT_NEAR(overdraw({3, 1}), overdraw({1}), 1e-12);
}
