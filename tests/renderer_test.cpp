// The software renderer off screen: what lands in the picture, by level, layer, blend and target.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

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

TEST_F(Fixture, PicturesUploadedByRowsShowAsTheyWouldUploadedWhole) {
    auto pattern = [](int seed) {
        Image img(40, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 40; ++x)
                img.set_rgba8(x, y, uint8_t(x * 6 + seed * 50), uint8_t(y * 4), uint8_t(seed * 70 + x + y), 255);
        return img;
    };
    auto copy_rows = [](const Image& from, Image& to, int top, int bottom) {
        const size_t row = size_t(from.width()) * 4;
        std::copy(from.data() + top * row, from.data() + bottom * row, to.data() + top * row);
    };
    auto* sprite = root->make_child<Sprite>();
    sprite->set_centered(false);
    sprite->position = {100, 200};
    auto expect_shows = [&](const Image& want, const char* what) {
        const Image img = frame();
        int wrong = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                for (int k = 0; k < 3; ++k)
                    wrong += std::abs(int(img.data()[(size_t(200 + y) * img.width() + 100 + x) * 4 + k]) -
                                      int(want.data()[(size_t(y) * want.width() + x) * 4 + k])) > 1;
        EXPECT_EQ(wrong, 0) << what;
    };

    // Filled a band at a time, each band uploaded as it comes (uneven bands, the last one short).
    const Image first = pattern(1);
    TextureRef banded = Texture::blank(40, 60);
    for (auto [top, bottom] : {std::pair{0, 25}, {25, 50}, {50, 60}})
        r->upload_rows(*banded, top, first, top, bottom - top);
    sprite->set_texture(banded);
    expect_shows(first, "bands put together");

    // Two bands changed before the next upload; then a change of unknown rows after a band.
    Image want = first;
    const Image second = pattern(2);
    for (auto [top, bottom] : {std::pair{10, 20}, {41, 44}}) {
        copy_rows(second, want, top, bottom);
        copy_rows(second, banded->mutable_image(), top, bottom);
        banded->touch_rows(top, bottom);
    }
    expect_shows(want, "two changed bands");
    copy_rows(second, want, 30, 33);
    copy_rows(second, banded->mutable_image(), 30, 33);
    banded->touch_rows(30, 33);
    want.set_rgba8(5, 55, 255, 0, 0, 255);
    banded->mutable_image().set_pixel(5, 55, {1, 0, 0, 1});
    expect_shows(want, "a band, then a pixel outside it");

    // Pixels dropped once uploaded (as a window does) and made again for a change of some rows:
    // the copy held is the picture made again, and only the changed rows go.
    int remade = 0;
    TextureRef computed = Texture::from_image(pattern(3));
    computed->set_remake([&] { return ++remade, std::optional<Image>(pattern(3)); });
    sprite->set_texture(computed);
    expect_shows(pattern(3), "computed");
    computed->drop_pixels();
    want = pattern(3);
    copy_rows(second, want, 0, 7);
    copy_rows(second, computed->mutable_image(), 0, 7);
    computed->touch_rows(0, 7);
    EXPECT_EQ(computed->rows_to_upload(computed->gpu_version), (std::pair{0, 7})) << "the picture made again is held";
    expect_shows(want, "made again and changed");
    EXPECT_EQ(remade, 1);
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

namespace {
// Filled shapes in white on black, recorded with the fringe on or off.
struct Shapes : CanvasItem {
    bool smooth = true;
    std::function<void(Canvas&)> paint;
    void draw(Canvas& c) override {
        c.set_antialiased(smooth);
        paint(c);
    }
};
} // namespace

TEST_F(Fixture, FilledEdgesRampAcrossAPixelAndStayExactOnWholePixels) {
    auto* shapes = root->make_child<Shapes>();
    shapes->paint = [](Canvas& c) {
        c.draw_polygon({{100, 100}, {400, 100}, {100, 400}}, {1, 1, 1, 1});                 // a slanted edge
        c.draw_rect({{500, 100}, {100, 100}}, {1, 1, 1, 1});                                // whole pixels
        c.draw_rect({{700.5, 100}, {100, 100}}, {1, 1, 1, 1});                              // a half-pixel edge
        c.draw_polygon({{900, 100}, {900.6, 100}, {900.6, 300}, {900, 300}}, {1, 1, 1, 1}); // a sliver
    };
    auto ramp = [](const Image& img, int y, int from, int to) {
        int between = 0;
        for (int x = from; x < to; ++x) {
            double v = img.get_pixel(x, y).r;
            if (v > 0.1 && v < 0.9) ++between;
        }
        return between;
    };
    for (bool smooth : {false, true}) {
        shapes->smooth = smooth;
        shapes->queue_redraw();
        Image img = frame();
        // Along the slant, rows of the hard edge step from black to white; the fringe puts
        // greys between them.
        int greys = 0;
        for (int y = 150; y < 350; y += 10) greys += ramp(img, y, 100, 420);
        if (smooth) EXPECT_GE(greys, 20) << "about one grey pixel a row";
        else EXPECT_EQ(greys, 0);
        // An edge on whole pixels renders as before: no grey, nothing outside.
        EXPECT_NEAR(px(img, 500, 150).r, 1.0, 0.02);
        EXPECT_NEAR(px(img, 499, 150).r, 0.0, 0.02);
        EXPECT_NEAR(px(img, 599, 150).r, 1.0, 0.02);
        EXPECT_NEAR(px(img, 600, 150).r, 0.0, 0.02);
        EXPECT_NEAR(px(img, 550, 100).r, 1.0, 0.02);
        EXPECT_NEAR(px(img, 550, 99).r, 0.0, 0.02);
        if (!smooth) continue;
        // An edge through the middle of a pixel leaves it part covered (the software renderer
        // snaps vertices to whole pixels, so only roughly half).
        EXPECT_GT(px(img, 700, 150).r, 0.2);
        EXPECT_LT(px(img, 700, 150).r, 0.85);
        // A shape thinner than a pixel still shows, about as strong as it is wide.
        double sum = 0;
        for (int x = 897; x < 904; ++x) sum += px(img, x, 200).r;
        EXPECT_GT(sum, 0.4);
        EXPECT_LT(sum, 1.6);
    }
}

TEST_F(Fixture, BakedPicturesKeepTheFringeInTheirAlpha) {
    auto* vp = root->make_child<SubViewport>(64, 64);
    auto* shapes = vp->make_child<Shapes>();
    shapes->paint = [](Canvas& c) { c.draw_circle({32, 32}, 20, {1, 0.5, 0, 1}); };
    frame();
    frame();
    ASSERT_TRUE(vp->has_capture());
    const Image& img = *vp->captured();
    int soft = 0;
    for (int x = 0; x < 32; ++x) {
        Color c = img.get_pixel(x, 32);
        if (c.a > 0.1 && c.a < 0.9) {
            ++soft;
            EXPECT_NEAR(c.g / c.r, 0.5, 0.1) << "the edge keeps its colour, only its alpha fades";
        }
    }
    EXPECT_GE(soft, 1);
    EXPECT_NEAR(img.get_pixel(32, 32).a, 1.0, 0.01);
    EXPECT_NEAR(img.get_pixel(5, 32).a, 0.0, 0.01);
}

namespace {
// A small scene in one state: a layer, a group in it and two items in the group, one of them of
// several batches (plain and textured parts), placed, turned and tinted by the fields.
struct Look {
    Vec2 at{300, 400};
    double turn = 0;
    Color tint{1, 1, 1, 1}, self_tint{1, 1, 1, 1};
    Vec2 size{200, 120};
    Vec2 layer_offset;
};

struct LookScene {
    SceneTree tree;
    std::unique_ptr<Renderer> r = make_offscreen_renderer({1080, 1920});
    TextureRef tex = Texture::from_image(Image(8, 8, {0.2, 0.6, 1, 1}));
    CanvasLayer* layer;
    CanvasItem* group;
    ColorRect* rect;
    Shapes* parts;
    explicit LookScene(const Look& look) {
        Node* root = tree.set_root(std::make_unique<Node>());
        layer = root->make_child<CanvasLayer>(2);
        group = layer->make_child<CanvasItem>();
        rect = group->make_child<ColorRect>(Vec2{}, Color{1, 0.5, 0});
        parts = group->make_child<Shapes>();
        parts->position = {-40, 150};
        parts->paint = [this](Canvas& c) {
            c.draw_texture_rect(tex, {{0, 0}, {60, 60}});
            c.draw_circle({100, 30}, 30, {0, 1, 0.5, 0.8});
            c.draw_texture_rect(tex, {{140, 0}, {60, 60}}, {1, 1, 1, 0.5});
        };
        show(look);
    }
    void show(const Look& look) {
        layer->offset = look.layer_offset;
        group->position = look.at;
        group->rotation = look.turn;
        group->modulate = look.tint;
        rect->self_modulate = look.self_tint;
        if (rect->size() != look.size) rect->set_size(look.size);
    }
    Image frame() {
        tree.step(1.0 / 60);
        r->render(tree, {0, 0, 0, 1});
        auto img = r->capture_view(tree);
        return img ? *img : Image();
    }
};

bool same_pixels(const Image& a, const Image& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + size_t(a.width()) * a.height() * 4, b.data());
}
} // namespace

// Items that stand still are drawn from what the frames before made of them: whatever changes
// after some frames standing still, the frame shows what the same scene drawn afresh shows, and
// counts the same area.
TEST(StillItems, AChangeAfterFramesStandingStillDrawsAsAFreshScene) {
    const Look edge{.at = {-60, 1850}};
    const Look away{.at = {-3000, 400}};
    const struct {
        const char* what;
        Look from, to;
    } cases[] = {
        {"moved", {}, {.at = {310.5, 420.25}}},
        {"turned", {}, {.turn = 0.3}},
        {"tinted through the group", {}, {.tint = {1, 0.5, 0.25, 0.75}}},
        {"tinted alone", {}, {.self_tint = {0.5, 1, 1, 0.5}}},
        {"recorded again", {}, {.size = {150, 300}}},
        {"its layer moved", {}, {.layer_offset = {40, -20}}},
        {"onto the view's edge", {}, edge},
        {"along the view's edge", edge, {.at = {-70, 1840}}},
        {"off the view", {}, away},
        {"back into the view", away, {}},
    };
    for (const auto& c : cases) {
        LookScene scene(c.from);
        for (int i = 0; i < 3; ++i) scene.frame();
        LookScene still(c.from);
        EXPECT_TRUE(same_pixels(scene.frame(), still.frame())) << c.what << ": standing still";
        EXPECT_EQ(scene.r->stats().pixels_drawn, still.r->stats().pixels_drawn) << c.what << ": standing still";
        scene.show(c.to);
        const Image changed = scene.frame();
        LookScene fresh(c.to);
        const Image want = fresh.frame();
        EXPECT_TRUE(same_pixels(changed, want)) << c.what;
        EXPECT_EQ(scene.r->stats().pixels_drawn, fresh.r->stats().pixels_drawn) << c.what;
        EXPECT_EQ(scene.r->stats().items, fresh.r->stats().items) << c.what;
    }
}
