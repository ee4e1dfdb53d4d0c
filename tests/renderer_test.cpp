// The software renderer off screen: what lands in the picture, by level, layer, blend and target.
#include <gtest/gtest.h>

#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"

using namespace eng;

namespace {
Color px(const Image& img, int x, int y) { return img.get_pixel(x, y); }
void expect_near(Color a, Color b, double tol = 2.5 / 255) {
    EXPECT_NEAR(a.r, b.r, tol);
    EXPECT_NEAR(a.g, b.g, tol);
    EXPECT_NEAR(a.b, b.b, tol);
}

struct Fixture : ::testing::Test {
    SceneTree tree;
    std::unique_ptr<Renderer> r = make_offscreen_renderer({1080, 1920});
    Node* root = tree.set_root(std::make_unique<Node>());
    Image frame() {
        tree.step(1.0 / 60);
        r->render(tree, {0, 0, 0, 1});
        auto img = r->capture_view(tree);
        EXPECT_TRUE(img.has_value());
        return img ? *img : Image();
    }
};
} // namespace

TEST_F(Fixture, LevelsThenTreeOrderDecideWhatIsOnTop) {
    auto* low = root->make_child<ColorRect>(Vec2{100, 100}, Color{1, 0, 0});
    low->z_index = 5;
    auto* high = root->make_child<ColorRect>(Vec2{100, 100}, Color{0, 1, 0});
    high->z_index = -1;
    auto* later = root->make_child<ColorRect>(Vec2{50, 50}, Color{0, 0, 1});
    later->z_index = 5;
    Image img = frame();
    expect_near(px(img, 75, 75), {1, 0, 0});   // z 5 over z -1
    expect_near(px(img, 25, 25), {0, 0, 1});   // same level: later in the tree wins
    expect_near(px(img, 500, 500), {0, 0, 0}); // the clear colour
}

TEST_F(Fixture, ModulateMultipliesDownTheTreeAndAddBlendingAdds) {
    auto* parent = root->make_child<CanvasItem>();
    parent->modulate = {1, 1, 1, 0.5};
    parent->position = {200, 200};
    parent->make_child<ColorRect>(Vec2{100, 100}, Color{1, 1, 1});
    root->make_child<ColorRect>(Vec2{100, 100}, Color{0.2, 0.2, 0.2})->position = {600, 600};
    auto* add = root->make_child<ColorRect>(Vec2{100, 100}, Color{0.5, 0.0, 0.0});
    add->position = {600, 600};
    add->blend = BlendMode::ADD;
    Image img = frame();
    expect_near(px(img, 250, 250), {0.5, 0.5, 0.5});
    expect_near(px(img, 650, 650), {0.7, 0.2, 0.2});
}

TEST_F(Fixture, LayersDrawAboveTheWorldWithTheirOffset) {
    auto* layer = root->make_child<CanvasLayer>(3);
    layer->offset = {10, 0};
    layer->make_child<ColorRect>(Vec2{20, 20}, Color{0, 1, 0})->z_index = -50;
    auto* world = root->make_child<ColorRect>(Vec2{200, 200}, Color{1, 0, 0});
    world->z_index = 100;
    Image img = frame();
    expect_near(px(img, 5, 5), {1, 0, 0});
    expect_near(px(img, 15, 5), {0, 1, 0});
}

TEST_F(Fixture, OffscreenTargetCapturesStraightAlphaAfterTwoFrames) {
    auto* vp = root->make_child<SubViewport>(64, 32);
    vp->make_child<ColorRect>(Vec2{32, 32}, Color{1, 0.5, 0, 0.5});
    frame();
    EXPECT_FALSE(vp->has_capture());
    frame();
    ASSERT_TRUE(vp->has_capture());
    const Image& img = *vp->captured();
    Color c = img.get_pixel(10, 10);
    EXPECT_NEAR(c.a, 0.5, 0.01);
    EXPECT_NEAR(c.r, 1.0, 0.02) << "colour must not stay premultiplied";
    EXPECT_NEAR(c.g, 0.5, 0.02);
    EXPECT_NEAR(img.get_pixel(50, 10).a, 0.0, 0.01);
}

TEST_F(Fixture, TexturesAndTheirChangesReachThePicture) {
    Image pic(4, 4, {0, 0, 1, 1});
    auto tex = Texture::from_image(pic);
    auto* s = root->make_child<Sprite>();
    s->set_texture(tex);
    s->set_centered(false);
    s->scale = {10, 10};
    Image img = frame();
    expect_near(px(img, 20, 20), {0, 0, 1});
    tex->mutable_image().fill({1, 1, 0, 1});
    img = frame();
    expect_near(px(img, 20, 20), {1, 1, 0});
    EXPECT_GT(r->stats().overdraw(), 0.0);
}

TEST(Letterbox, MapsWindowPixelsIntoTheView) {
    auto lb = Letterbox::fit({1080, 960}, {1080, 1920}); // a wide window: bars left and right
    EXPECT_NEAR(lb.scale, 0.5, 1e-12);
    EXPECT_NEAR(lb.offset.x, 270, 1e-9);
    Vec2 v = lb.window_to_view({270 + 270, 480});
    EXPECT_NEAR(v.x, 540, 1e-9);
    EXPECT_NEAR(v.y, 960, 1e-9);
}

TEST(Triangulation, ConcavePolygonsKeepTheirArea) {
    std::vector<Vec2> l_shape = {{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}};
    auto tris = triangulate_polygon(l_shape);
    double area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
        Vec2 a = l_shape[tris[i]], b = l_shape[tris[i + 1]], c = l_shape[tris[i + 2]];
        area += std::fabs((b - a).cross(c - a)) / 2;
    }
    EXPECT_NEAR(area, 100 * 40 + 40 * 60, 1e-6);
}
