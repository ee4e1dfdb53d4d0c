// The window's renderer on a real display (the suite runs it under a virtual one): a large drawing
// that stays the same is drawn from a picture of itself, and looks as its triangles do.
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/canvas.hpp"
#include "engine/canvas_item.hpp"
#include "engine/font.hpp"
#include "engine/renderer.hpp"
#include "engine/replay.hpp"
#include "engine/rng.hpp"
#include "engine/scene_tree.hpp"
#include "game/app_info.hpp"
#include "game/art/draw_utils.hpp"
#include "game/save/preferences.hpp"
#include "support/scratch_files.hpp"
#include "support/window_pixels.hpp"

using namespace eng;
using zelmor::testing::window_icon;
using zelmor::testing::window_reds;

namespace {

// A pickup-like drawing: a turned body, a hundred and fifty translucent crumbs, a soft sheen.
class Crumbly final : public CanvasItem {
public:
    void draw(Canvas& canvas) override {
        canvas.draw_set_transform({0, 0}, -0.42);
        canvas.draw_polygon({{-40, -90}, {40, -90}, {40, 90}, {-40, 90}}, {0.62, 0.34, 0.16, 1});
        Rng rng(23);
        for (int i = 0; i < 150; ++i) {
            const double t = rng.randf();
            canvas.draw_circle({rng.randf_range(-36, 36), rng.randf_range(-86, 86)}, rng.randf_range(2, 5),
                               {0.48 + 0.32 * t, 0.24 + 0.22 * t, 0.08 + 0.1 * t, rng.randf_range(0.45, 1.0)});
        }
        canvas.draw_set_transform({0, 0});
        canvas.draw_polygon({{-60, -20}, {60, -40}, {60, 10}, {-60, 30}}, {1.0, 0.72, 0.42, 0.3});
    }
};

struct WindowFixture : ::testing::Test {
    std::unique_ptr<App> app;
    Renderer* r = nullptr;
    Node* root = nullptr;

    void SetUp() override {
        Options o;
        o.fixed_fps = 60;
        o.window_w = 540, o.window_h = 960;
        o.render_scale = 1.0;
        o.user_data = ::testing::TempDir();
        app = std::make_unique<App>(o);
        if (!app->error().empty()) GTEST_SKIP() << app->error();
        r = &app->renderer();
        root = app->tree().set_root(std::make_unique<Node>());
    }
    Image frame() {
        app->tree().step(1.0 / 60);
        r->render(app->tree(), {0.05, 0.05, 0.1, 1});
        auto img = r->capture_output();
        EXPECT_TRUE(img.has_value());
        return img ? *img : Image();
    }
    // The largest difference of any channel of any pixel, in 255ths.
    static int largest_difference(const Image& a, const Image& b) {
        EXPECT_EQ(a.width(), b.width());
        EXPECT_EQ(a.height(), b.height());
        int worst = 0;
        const size_t n = size_t(a.width()) * size_t(a.height()) * 4;
        for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a.data()[i]) - int(b.data()[i])));
        return worst;
    }
};

} // namespace

TEST_F(WindowFixture, AStillDrawingIsDrawnFromItsPictureAndLooksTheSame) {
    auto* parent = root->make_child<CanvasItem>();
    parent->modulate = {1, 0.9, 1, 1};
    auto* item = parent->add_child(std::make_unique<Crumbly>());
    item->position = {300.37, 500.61};
    item->scale = {1.3, 1.3};

    r->allow_item_pictures(false);
    const Image triangles = frame();
    const size_t all_triangles = r->stats().triangles;
    r->allow_item_pictures(true);
    frame();                            // seen once: still drawn as triangles
    const Image from_picture = frame(); // the same again: its picture
    EXPECT_LT(r->stats().triangles, all_triangles / 10);
    EXPECT_LE(largest_difference(triangles, from_picture), 3);

    // Moved by a fraction of a pixel: the same picture, laid a little further on.
    item->position += Vec2{0.5, 0.25};
    const Image moved = frame();
    EXPECT_LT(r->stats().triangles, all_triangles / 10);
    r->allow_item_pictures(false);
    const Image moved_triangles = frame();
    EXPECT_LE(largest_difference(moved, moved_triangles), 32); // a half-pixel's resampling at the edges
}

TEST_F(WindowFixture, DrawingsThatChangeOrAddLightStayTriangles) {
    auto* redrawn = root->add_child(std::make_unique<Crumbly>());
    redrawn->position = {300, 500};
    auto* turning = root->add_child(std::make_unique<Crumbly>());
    turning->position = {700, 900};
    auto* alight = root->add_child(std::make_unique<Crumbly>());
    alight->position = {500, 1400};
    alight->blend = BlendMode::ADD;
    r->allow_item_pictures(false);
    frame();
    const size_t all_triangles = r->stats().triangles;
    r->allow_item_pictures(true);
    for (int i = 0; i < 4; ++i) {
        redrawn->queue_redraw();
        turning->rotation += 0.01;
        frame();
        EXPECT_EQ(r->stats().triangles, all_triangles) << "frame " << i;
    }
}

// The first frame shows the start-up's cover alone: nothing beneath it is drawn, while an
// off-screen target is still drawn and a layer above the cover still shows; the second frame
// draws everything, and both look the same.
TEST_F(WindowFixture, TheFirstFrameDrawsTheStartUpCoverAloneAndLooksTheSame) {
    struct Counted final : CanvasItem {
        int* draws;
        explicit Counted(int* d) : draws(d) {}
        void draw(Canvas& canvas) override {
            ++*draws;
            canvas.draw_rect({{100, 100}, {300, 300}}, {0.9, 0.2, 0.1, 1});
        }
    };
    int beneath = 0, within_beneath = 0, above = 0;
    auto* world = root->add_child(std::make_unique<Counted>(&beneath));
    world->add_child(std::make_unique<Counted>(&within_beneath));
    auto* target = root->make_child<SubViewport>(64, 64);
    target->capture_after_frames = 1; // drawn (and read back) on the first frame
    target->add_child(std::make_unique<Counted>(&within_beneath));
    auto* cover = root->make_child<CanvasLayer>(100);
    cover->make_child<ColorRect>(Vec2{1080, 1920}, Color{0.05, 0.05, 0.1, 1});
    root->make_child<CanvasLayer>(101)->add_child(std::make_unique<Counted>(&above));
    app->set_startup_cover(cover);
    app->set_clear_color({0.05, 0.05, 0.1, 1});

    app->step_frame(1.0 / 60);
    const std::optional<Image> first = r->capture_output();
    EXPECT_EQ(beneath, 0);
    EXPECT_EQ(within_beneath, 1) << "only the target's drawing";
    EXPECT_TRUE(target->has_capture());
    EXPECT_EQ(above, 1);
    EXPECT_TRUE(world->visible);

    app->step_frame(1.0 / 60);
    const std::optional<Image> second = r->capture_output();
    EXPECT_EQ(beneath, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(largest_difference(*first, *second), 0);
}

TEST_F(WindowFixture, APictureUploadedInBandsShowsAsTheSamePictureUploadedWhole) {
    Image pic(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            pic.set_rgba8(x, y, uint8_t(x * 2), uint8_t(y * 2), uint8_t((x * 7 + y * 13) % 256), 255);
    TextureRef whole = Texture::from_image(pic), banded = Texture::blank(120, 90);
    for (auto [top, rows] : {std::pair{0, 40}, {40, 40}, {80, 10}}) r->upload_rows(*banded, top, pic, top, rows);
    EXPECT_FALSE(banded->has_pixels()) << "the window holds the only copy";
    // Twice the size in a window of half the view: both at whole pixels of the output.
    for (auto [tex, x] : {std::pair{whole, 100.0}, {banded, 500.0}}) {
        auto* s = root->make_child<Sprite>();
        s->set_texture(tex);
        s->set_centered(false);
        s->position = {x, 100};
        s->scale = {2, 2};
    }
    const Image out = frame();
    ASSERT_GE(out.width(), 400);
    int differ = 0;
    for (int y = 50; y < 50 + 90; ++y)
        for (int x = 0; x < 120; ++x)
            for (int k = 0; k < 3; ++k)
                differ += std::abs(int(out.data()[(size_t(y) * out.width() + 50 + x) * 4 + k]) -
                                   int(out.data()[(size_t(y) * out.width() + 250 + x) * 4 + k])) > 1;
    EXPECT_EQ(differ, 0);
    EXPECT_NEAR(out.get_pixel(250 + 60, 50 + 85).g, pic.get_pixel(60, 85).g, 2.0 / 255)
        << "the short last band in its rows";
}

namespace {
class Text final : public CanvasItem {
public:
    Text(FontRef font, std::string text, int size = 60) : font_(std::move(font)), text_(std::move(text)), size_(size) {}
    void draw(Canvas& canvas) override { canvas.draw_string(font_, {0, 0}, text_, size_, {1, 0.8, 0.3, 1}); }

private:
    FontRef font_;
    std::string text_;
    int size_;
};
} // namespace

TEST_F(WindowFixture, GlyphsAddedToAPageTheWindowHoldsShowAsOnAPageUploadedWhole) {
    // Fonts of their own, each with its atlas, gone with the test.
    const std::string roboto = std::string(ZELMOR_SOURCE_DIR) + "/assets/fonts/RobotoCondensed-Bold.ttf";
    FontRef held = Font::load(roboto), fresh = Font::load(roboto);
    ASSERT_TRUE(held && fresh);
    auto* first = root->make_child<Text>(held, "ZE");
    first->position = {60, 100};
    frame();
    std::vector<GlyphQuad> quads;
    held->layout_line("Z", 60, {0, 0}, quads);
    ASSERT_EQ(quads.size(), 1u);
    const TextureRef page = quads[0].atlas;
    ASSERT_FALSE(page->has_pixels()) << "the window holds the only copy of the page";
    // New glyphs on that page, and the same text from an atlas the window takes whole.
    quads.clear();
    held->layout_line("LMOR", 60, {0, 0}, quads);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].atlas, page);
    EXPECT_FALSE(page->has_pixels()) << "no whole page made for the new glyphs";
    // And a smaller size, whose glyphs go on a shelf of their own further down the page.
    held->layout_line("ZELMOR", 24, {0, 0}, quads);
    EXPECT_EQ(quads.back().atlas, page);
    EXPECT_GE(page->held_areas_changed().size(), 2u) << "the shelves apart";
    auto* later = root->make_child<Text>(held, "LMOR");
    later->position = {60, 300};
    auto* whole = root->make_child<Text>(fresh, "LMOR");
    whole->position = {60, 500};
    auto* later_small = root->make_child<Text>(held, "ZELMOR", 24);
    later_small->position = {60, 700};
    auto* whole_small = root->make_child<Text>(fresh, "ZELMOR", 24);
    whole_small->position = {60, 800};
    quads.clear();
    fresh->layout_line("LMOR", 60, {0, 0}, quads);
    fresh->layout_line("ZELMOR", 24, {0, 0}, quads);
    ASSERT_FALSE(quads.empty());
    EXPECT_FALSE(quads[0].atlas->has_pixels()) << "a new page makes no picture";
    quads[0].atlas->image(); // now it has one, which the window takes whole
    const Image out = frame();
    ASSERT_GE(out.height(), 420);
    // The view is twice the window: the texts' rows are at half their positions.
    auto compare = [&out](int top, int bottom, int apart) {
        int differ = 0, lit = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 20; x < 200; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int a = out.data()[(size_t(y) * out.width() + x) * 4 + k];
                    const int b = out.data()[(size_t(y + apart) * out.width() + x) * 4 + k];
                    differ += std::abs(a - b) > 1;
                    lit += a > 128;
                }
        EXPECT_GT(lit, 50) << "the text is there";
        return differ;
    };
    EXPECT_EQ(compare(140, 190, 100), 0);
    EXPECT_EQ(compare(340, 390, 50), 0);
}

TEST_F(WindowFixture, AHalvedCopyIsKeptWhileAskedForAndLetGoAWhileAfter) {
    auto* sprite = root->make_child<Sprite>();
    sprite->set_texture(Texture::from_image(Image(512, 512, {0.8, 0.3, 0.2, 1})));
    sprite->position = {540, 960};
    sprite->scale = {0.5, 0.5}; // a texel in eight across the window's pixels
    auto render = [this] {
        app->tree().step(1.0 / 60);
        r->render(app->tree(), {0, 0, 0, 1});
    };
    render(); // asks for the copies
    render(); // makes them
    const size_t held = r->stats().halved_copy_bytes;
    EXPECT_GE(held, size_t(256 * 256 * 4)) << "at least the half-size copy";
    int short_frames = 0;
    for (int i = 0; i < 700; ++i) render(), short_frames += r->stats().halved_copy_bytes != held;
    EXPECT_EQ(short_frames, 0) << "drawn small all along";
    sprite->scale = {2, 2}; // now drawn larger than its picture
    int frames = 0;
    while (r->stats().halved_copy_bytes > 0 && frames < 1000) render(), ++frames;
    EXPECT_EQ(r->stats().halved_copy_bytes, 0u);
    EXPECT_GE(frames, 300) << "not let go at once";
}

TEST_F(WindowFixture, AnOffScreenTargetIsDrawnOnlyOnTheFrameThatReadsItBack) {
    struct Counted final : CanvasItem {
        int draws = 0;
        void draw(Canvas& canvas) override {
            ++draws;
            canvas.draw_rect({{0, 0}, {32, 64}}, {0.9, 0.2, 0.1, 1});
        }
    };
    auto* target = root->make_child<SubViewport>(64, 64);
    target->capture_after_frames = 3;
    auto* drawing = target->make_child<Counted>();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(target->has_capture());
        frame();
        // Only that frame counts as preparing a picture (the render scale leaves it out).
        EXPECT_EQ(r->stats().prepared, i == 2) << "frame " << i;
    }
    ASSERT_TRUE(target->has_capture());
    EXPECT_EQ(target->frames_drawn, 3);
    EXPECT_EQ(drawing->draws, 1);
    const Image& back = *target->captured();
    EXPECT_NEAR(back.get_pixel(10, 10).r, 0.9, 2.0 / 255);
    EXPECT_EQ(back.get_pixel(50, 10).a, 0.0);
}

// Bands of one bake are read back on one frame through one target: each keeps its own drawing,
// and nothing of them stays in the backend once read (a cobbled road's twenty bands held twenty
// targets until their viewports went).
TEST_F(WindowFixture, TargetsReadBackOnOneFrameKeepTheirOwnDrawingsAndStayNoLonger) {
    struct Bar final : CanvasItem {
        double red = 0;
        void draw(Canvas& canvas) override { canvas.draw_rect({{0, 0}, {48, 16}}, {red, 0.5, 0.25, 1}); }
    };
    frame();
    const size_t held = r->held_bytes();
    std::vector<SubViewport*> bands;
    for (int i = 0; i < 4; ++i) {
        auto* band = root->make_child<SubViewport>(256, 128);
        band->make_child<Bar>()->red = 0.2 * (i + 1);
        bands.push_back(band);
    }
    auto* other = root->make_child<SubViewport>(64, 32); // another size between them
    other->make_child<Bar>()->red = 1.0;
    frame();
    frame();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(bands[size_t(i)]->has_capture()) << "band " << i;
        const Image& back = *bands[size_t(i)]->captured();
        EXPECT_NEAR(back.get_pixel(10, 10).r, 0.2 * (i + 1), 2.0 / 255) << "band " << i;
        EXPECT_EQ(back.get_pixel(100, 100).a, 0.0) << "band " << i << ": cleared before it was drawn";
    }
    ASSERT_TRUE(other->has_capture());
    EXPECT_NEAR(other->captured()->get_pixel(10, 10).r, 1.0, 2.0 / 255);
    EXPECT_EQ(r->held_bytes(), held) << "a target outlived its read-back";
}

TEST_F(WindowFixture, LargePicturesAreMadeAtTheScaleTheWindowShowsTheWorldAt) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) GTEST_SKIP() << "no OpenGL window";
    struct Case {
        int w, h;
        bool low;
        double detail;
    };
    const Case cases[] = {
        {540, 960, false, 0.5},              // half the view's size
        {600, 960, false, 0.5},              // letterboxed to the same
        {1080, 1920, false, 1.0},            // the view's own size
        {1080, 1920, true, 0.5},             // at low detail
        {956, 1700, false, 956.0 / 1080},    // the default window on a display 2000 high
        {956, 1700, true, 956.0 / 1080 / 2}, // at low detail: a texel to a pixel at a render scale of 0.5
        {400, 700, false, 700.0 / 1920},     // a small window, letterboxed
        {400, 700, true, 0.25},              // never below a quarter: halved copies take over from there
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(window, c.w, c.h);
        r->window_resized();
        r->set_low_detail(c.low);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w != c.w || h != c.h) GTEST_SKIP() << "the display does not take a window of " << c.w << " x " << c.h;
        EXPECT_DOUBLE_EQ(r->world_picture_detail(), c.detail) << c.w << " x " << c.h << (c.low ? " at low detail" : "");
    }
    // Such a picture is drawn at the size of the drawing it holds.
    SDL_SetWindowSize(window, 540, 960);
    r->window_resized();
    r->set_low_detail(false);
    auto tex = Texture::from_image(Image(100, 60, {1, 1, 1, 1}));
    tex->set_drawn_size({200, 120});
    auto* sprite = root->make_child<Sprite>();
    sprite->set_texture(tex);
    sprite->set_centered(false);
    sprite->position = {400, 600};
    const Image out = frame(); // the view at half size: the sprite covers 100 x 60 of the window
    auto lit = [&out](int x, int y) { return out.get_pixel(x, y).r > 0.9; };
    EXPECT_TRUE(lit(201, 301) && lit(298, 358));
    EXPECT_FALSE(lit(302, 330) || lit(250, 362));
}

TEST_F(WindowFixture, TheWorldSampledNearestKeepsItsEdgesHardAndTheInterfaceStaysSmooth) {
    if (!SDL_GL_GetCurrentWindow()) GTEST_SKIP() << "no OpenGL window";
    // Black and white texels, 400 view pixels wide: at the window's half size, 200 pixels in the
    // window and 100 in the world drawn at half scale. Smooth sampling ramps between the two.
    Image two(2, 1, {0, 0, 0, 1});
    two.set_pixel(1, 0, {1, 1, 1, 1});
    auto tex = Texture::from_image(two);
    tex->set_drawn_size({400, 400});
    auto place = [&tex](Node* parent, double y) {
        auto* s = parent->make_child<Sprite>();
        s->set_texture(tex);
        s->set_centered(false);
        s->position = {200, y};
    };
    place(root, 200);                                                 // the world
    place(root->make_child<CanvasLayer>(r->interface_layer()), 1000); // the interface
    r->set_world_scale(0.5);
    auto ramp = [](const std::vector<int>& reds) {
        return int(std::count_if(reds.begin(), reds.end(), [](int v) { return v > 25 && v < 230; }));
    };
    for (bool nearest : {false, true}) {
        r->set_world_nearest(nearest);
        frame();
        const std::vector<int> world = window_reds(200, 100, 300), interface = window_reds(600, 100, 300);
        if (world.empty()) GTEST_SKIP() << "the display's pixels cannot be read";
        if (nearest) EXPECT_EQ(ramp(world), 0) << "the world sampled nearest";
        else EXPECT_GT(ramp(world), 50) << "the world sampled smoothly";
        EXPECT_GT(ramp(interface), 50) << "the interface, the world sampled " << (nearest ? "nearest" : "smoothly");
        EXPECT_TRUE(world[10] < 10 && world[190] > 245) << "black to white, the sprite's own";
    }
}

TEST_F(WindowFixture, APictureDrawnATexelToAPixelShowsItsOwnTexelsAtWholePixels) {
    if (!SDL_GL_GetCurrentWindow()) GTEST_SKIP() << "no OpenGL window";
    // Columns of black and white texels, 64 x 16: in the window at half the view's size, a
    // picture of 128 x 32 view pixels is drawn a texel to a pixel. Two of them stacked, as the
    // road's tiles are, at a fraction of a pixel off the window's pixels.
    Image stripes(64, 16, {0, 0, 0, 1});
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 64; x += 2) stripes.set_pixel(x, y, {1, 1, 1, 1});
    auto tex = Texture::from_image(stripes);
    auto in_between = [](const std::vector<int>& reds) {
        return int(std::count_if(reds.begin(), reds.end(), [](int v) { return v > 8 && v < 247; }));
    };
    struct Case {
        double fraction; // of a window pixel, across and down
        double drawn;    // the picture's width in view pixels
        bool nearest;
    };
    const Case cases[] = {{0.3, 128, true}, {0.5, 128, true}, {0.7, 128, true}, {0.3, 136, false}};
    for (const Case& c : cases) {
        root->queue_free_children();
        tex->set_drawn_size({c.drawn, c.drawn / 4});
        for (int i = 0; i < 2; ++i) {
            auto* s = root->make_child<Sprite>();
            s->set_texture(tex);
            s->set_centered(false);
            s->position = {200 + 2 * c.fraction, 400 + 2 * c.fraction + i * c.drawn / 4};
        }
        frame();
        const std::vector<int> row = window_reds(205, 102, 162); // inside the picture, either way
        if (row.empty()) GTEST_SKIP() << "the display's pixels cannot be read";
        if (!c.nearest) {
            EXPECT_GT(in_between(row), 20) << "a picture drawn larger than its texels is sampled smoothly";
            continue;
        }
        EXPECT_EQ(in_between(row), 0) << "at " << c.fraction;
        // Every texel its own pixel: black and white alternate along the row.
        for (size_t x = 1; x < row.size(); ++x) EXPECT_GT(std::abs(row[x] - row[x - 1]), 240) << x;
        // Down a white column, from the first picture into the second: no row between them.
        const int white = row[8] > 128 ? 110 : 111;
        for (int y = 201; y < 231; ++y) EXPECT_GT(window_reds(y, white, white + 1).at(0), 247) << "row " << y;
    }
}

// Glows of several sizes and strengths, mixed and added: large ones magnified, small ones drawn
// from their halved copies.
class Glows final : public CanvasItem {
public:
    explicit Glows(BlendMode mode) { blend = mode; }
    void draw(Canvas& canvas) override {
        struct Glow {
            Vec2 at;
            double radius;
            Color colour;
        };
        const Glow glows[] = {{{300, 400}, 260, {1.0, 0.7, 0.3, 0.8}},
                              {{760, 500}, 150, {0.3, 0.9, 1.0, 1.0}},
                              {{520, 1100}, 40, {1.0, 0.4, 0.8, 0.5}},
                              {{800, 1500}, 22, {0.9, 0.9, 0.2, 0.9}}};
        for (const Glow& g : glows)
            canvas.draw_texture_rect(zelmor::DrawUtils::glow_texture(g.colour),
                                     {g.at - Vec2{g.radius, g.radius}, {2 * g.radius, 2 * g.radius}});
    }
};

TEST_F(WindowFixture, AGlowDrawnAsTheOctagonRoundItsLightLooksAsItsSquare) {
    root->add_child(std::make_unique<Glows>(BlendMode::MIX));
    root->add_child(std::make_unique<Glows>(BlendMode::ADD))->position = {40, 60};
    auto look = [&](bool cut) {
        Canvas::set_picture_pieces(cut);
        for (const auto& n : root->children()) static_cast<CanvasItem*>(n.get())->queue_redraw();
        frame(); // asks for the halved copies
        return frame();
    };
    const Image squares = look(false);
    const double square_pixels = r->stats().pixels_drawn;
    const size_t square_copies = r->stats().halved_copy_bytes;
    const Image octagons = look(true);
    EXPECT_LE(largest_difference(squares, octagons), 1);
    EXPECT_LT(r->stats().pixels_drawn, 0.75 * square_pixels);
    EXPECT_GT(square_copies, 0u) << "the small ones drawn from their halved copies";
}

// A vehicle-like picture: an opaque body with detail in every texel inside a soft see-through
// edge, drawn over stripes at full size, at a third (from its half-size copy), at a sixth (from a
// smaller copy) and faded, and turned.
TEST_F(WindowFixture, APictureWithAnOpaqueMiddleDrawnInPiecesLooksAsItsRectangle) {
    Image body(160, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 160; ++x) {
            const int edge = std::min({x, y, 159 - x, 299 - y});
            const double a = std::min(1.0, edge / 3.0);
            body.set_pixel(x, y, {0.2 + 0.6 * ((x * 7 + y * 3) % 11) / 10.0, 0.5, 0.3 + 0.05 * (y % 9), a});
        }
    auto tex = Texture::from_image(body);
    tex->set_solid_rect(Texture::opaque_middle(body, 4));
    ASSERT_FALSE(tex->solid_rect().empty());
    class Stripes final : public CanvasItem {
        void draw(Canvas& c) override {
            for (int x = 0; x < 1080; x += 40) c.draw_rect({{double(x), 0}, {20, 1920}}, {0.9, 0.9, 0.1, 1});
        }
    };
    struct Place {
        const char* what;
        double scale, turn, alpha;
    };
    const Place places[] = {{"at its size", 1, 0, 1},
                            {"at a third", 1.0 / 3, 0, 1},
                            {"at a sixth", 1.0 / 6, 0, 1},
                            {"faded", 1, 0, 0.6},
                            {"turned", 0.8, 0.4, 1}};
    for (const Place& p : places) {
        root->queue_free_children();
        app->tree().step(1.0 / 60);
        root->add_child(std::make_unique<Stripes>());
        auto* s = root->make_child<Sprite>();
        s->set_texture(tex);
        s->position = {500.3, 700.6};
        s->scale = {p.scale, p.scale};
        s->rotation = p.turn;
        s->modulate.a = p.alpha;
        auto look = [&](bool pieces) {
            Canvas::set_picture_pieces(pieces);
            for (const auto& n : root->children()) static_cast<CanvasItem*>(n.get())->queue_redraw();
            frame(); // asks for the halved copies
            return frame();
        };
        const Image whole = look(false);
        const Image pieces = look(true);
        EXPECT_LE(largest_difference(whole, pieces), 1) << p.what;
    }
}

// A window resized during a run is remembered for the next launch; one resized while watching a
// replay is not: that is not the player's game.
TEST(WindowPreferences, AReplaysWindowIsNotRemembered) {
    test::TempDir dir;
    const std::string recording = dir.file("run.zrp");
    {
        ReplayWriter writer;
        ASSERT_TRUE(writer.open(recording));
        writer.start({.seed = 1, .fixed_fps = 60});
        writer.finish(0);
    }
    for (const bool replaying : {false, true}) {
        const std::string player = dir.file(replaying ? "watcher" : "player");
        Options o;
        o.fixed_fps = 60;
        o.window_w = 540, o.window_h = 960;
        if (replaying) o.replay = recording;
        else o.user_data = player;
        App app(o);
        if (!app.error().empty()) GTEST_SKIP() << app.error();
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        if (!window) GTEST_SKIP() << "no OpenGL window";
        app.tree().set_root(std::make_unique<Node>());
        const App::WindowState opened = app.window_state();
        SDL_SetWindowSize(window, 600, 1000);
        for (int i = 0; i < 3; ++i) app.step_frame(1.0 / 60);
        if (app.window_state() == opened) GTEST_SKIP() << "the display does not resize windows";
        zelmor::Preferences preferences(player);
        preferences.keep_window(app, opened);
        EXPECT_EQ(preferences.window().width, replaying ? 0 : 600) << (replaying ? "a replay" : "a run");
    }
}

namespace {

// The one window this process has open (each test's App opens one and closes it when it ends).
SDL_Window* only_window() {
    for (Uint32 id = 1; id < 10000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

} // namespace

TEST(WindowIcon, TheGamesWindowCarriesTheSmallMarkForTheWindowManager) {
    Options o;
    o.fixed_fps = 60;
    o.window_w = 270, o.window_h = 480;
    o.user_data = ::testing::TempDir();
    App app(o, zelmor::app_info());
    if (!app.error().empty()) GTEST_SKIP() << app.error();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "the icon is read from an X11 display";
    const auto icon = window_icon(only_window());
    ASSERT_GE(icon.size(), 2u) << "the window has no icon";
    ASSERT_EQ(icon[0], 64u);
    ASSERT_EQ(icon[1], 64u);
    ASSERT_EQ(icon.size(), 2u + 64 * 64);
    auto argb = [&](int x, int y) { return uint32_t(icon[2 + size_t(y) * 64 + x]); };
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xff); };
    // Outside the rounded square: clear. The helmet's stripe: red. The beam above it: bright orange.
    EXPECT_LT(channel(argb(0, 0), 24), 40);
    const uint32_t stripe = argb(32, 46), beam = argb(32, 20);
    EXPECT_GT(channel(stripe, 16), 200);
    EXPECT_LT(channel(stripe, 8), 90);
    EXPECT_GT(channel(beam, 16), 230);
    EXPECT_GT(channel(beam, 8), 150);
    EXPECT_LT(channel(beam, 0), channel(beam, 8));
}
