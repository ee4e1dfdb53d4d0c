// Off-screen baking: two frames and a read-back when drawing, a flat picture on the same frames headless.
#include <gtest/gtest.h>

#include "game/art/baker.hpp"
#include "support/game_harness.hpp"

using namespace zelmor;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;

namespace {
// Raises the caller's flag while it exists and drops it on destruction, so a test can see when the
// drawer is freed after handing over ownership. The flag must outlive the disc.
struct Disc : eng::CanvasItem {
    bool* alive;
    explicit Disc(bool* a) : alive(a) { *alive = true; }
    ~Disc() override { *alive = false; }
    void draw(eng::Canvas& c) override { c.draw_circle({0, 0}, 20, {1, 0, 0, 1}); }
};

// The pointers refer to the caller's locals, which must stay alive until the coroutine ends.
// Nothing suspends between the two writes, so once the texture is set the frame count is too.
eng::Task bake_into(eng::App& app, eng::Node* host, bool* alive, eng::TextureRef* out, uint64_t* frames) {
    uint64_t start = app.tree().frame();
    *out = co_await Baker::bake(app, host, std::make_unique<Disc>(alive), 64, 48, {32, 24});
    *frames = app.tree().frame() - start;
}
} // namespace

TEST(Baker, HeadlessGivesTheFlatPictureOnTheFramesOfADrawnBakeAndFreesTheDrawer) {
    // The same number of frames as a drawn bake: a run's frames must not depend on the display.
    uint64_t drawn_frames = 0;
    {
        // The inner scope tears this harness down before the headless one is built; only the frame
        // count outlives it.
        GameHarness drawn(HarnessOptions{.draw = true});
        drawn.finish_startup();
        bool alive = false;
        eng::TextureRef tex;
        drawn.app().tree().start(bake_into(drawn.app(), &drawn.game(), &alive, &tex, &drawn_frames));
        // The cap of five steps makes a bake that never finishes fail the test instead of hanging
        // it.
        for (int i = 0; i < 5 && !tex; ++i) drawn.step();
    }
    GameHarness h;
    h.finish_startup();
    bool alive = false;
    eng::TextureRef tex;
    uint64_t frames = 99;
    h.app().tree().start(bake_into(h.app(), &h.game(), &alive, &tex, &frames));
    for (int i = 0; i < 5 && !tex; ++i) h.step();
    ASSERT_TRUE(tex);
    EXPECT_EQ(frames, drawn_frames);
    EXPECT_FALSE(alive);
    EXPECT_EQ(tex->width(), 64);
    eng::Color c = tex->image().get_pixel(5, 5);
    // The point (5, 5) lies about 33 px from the middle, outside the disc's radius of 20, yet is
    // opaque and dark: the flat fill, not the drawing.
    EXPECT_NEAR(c.r, 0.07, 0.01);
    EXPECT_NEAR(c.a, 1.0, 0.01);
}

TEST(Baker, DrawnBakeWaitsTwoFramesAndReadsTheDrawingBack) {
    GameHarness h(HarnessOptions{.draw = true});
    h.finish_startup();
    bool alive = false;
    eng::TextureRef tex;
    uint64_t frames = 0;
    h.app().tree().start(bake_into(h.app(), &h.game(), &alive, &tex, &frames));
    EXPECT_FALSE(tex);
    for (int i = 0; i < 5 && !tex; ++i) h.step();
    ASSERT_TRUE(tex);
    EXPECT_GE(frames, 2u);
    // The origin {32, 24} puts the disc in the middle of the picture, so the centre is solid red
    // while (1, 1) stays clear.
    eng::Color centre = tex->image().get_pixel(32, 24), corner = tex->image().get_pixel(1, 1);
    EXPECT_NEAR(centre.r, 1.0, 0.02);
    EXPECT_NEAR(centre.a, 1.0, 0.02);
    EXPECT_EQ(corner.a, 0.0);
    // Unlike the headless bake, the drawer is checked only after one more step.
    h.step();
    EXPECT_FALSE(alive) << "the drawer goes with its target";
}
