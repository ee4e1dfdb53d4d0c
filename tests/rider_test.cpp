// The rider and its companions: the photo's wheelie lift over a shadow that stays, the SBRO look,
// the helmet flames, the shield ring's visibility in the picture, and the beam's spread.
#include <algorithm>
#include <gtest/gtest.h>

#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"
#include "game/art/beam.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/art/shield_ring.hpp"
#include "support/game_harness.hpp"

using namespace zelmor;
using zelmor::testing::GameHarness;
using zelmor::testing::HarnessOptions;

namespace {

// The textured rectangle of a picture in a recorded list: its top edge, or NaN when absent.
double picture_top(Rider& r, const eng::TextureRef& tex) {
    const auto& list = r.draw_list();
    for (const auto& b : list.batches)
        if (tex && b.texture == tex) return list.vertices[list.indices[b.first_index]].y;
    return std::nan("");
}

// The shadow is the first shape: its first vertex's height and its alpha.
std::pair<double, double> shadow(Rider& r) {
    const auto& v = r.draw_list().vertices.front();
    return {v.y, v.a};
}

} // namespace

// The photo is decoded while the window opens and handed over; the first test of the program to
// draw makes the texture from it.
TEST(RiderLook, APhotoDecodedAheadIsTheFilesAndComesBackFromItOnceDropped) {
    std::optional<eng::Image> decoded = Rider::decode_photo();
    if (!decoded) GTEST_SKIP() << "no rider photo";
    const eng::Image expected = *decoded;
    Rider::use_photo(std::move(decoded));
    const eng::TextureRef& tex = Rider::photo();
    ASSERT_TRUE(tex);
    auto same = [&expected](const eng::Image& img) {
        return img.width() == expected.width() && img.height() == expected.height() &&
               std::equal(img.data(), img.data() + expected.byte_size(), expected.data());
    };
    EXPECT_TRUE(same(tex->image()));
    ASSERT_TRUE(tex->can_drop_pixels());
    tex->drop_pixels(); // as a window renderer does once it holds them
    EXPECT_FALSE(tex->has_pixels());
    EXPECT_TRUE(same(tex->image())) << "read again from the file";
    Rider::use_photo(Rider::decode_photo()); // too late: the texture is made, nothing is held
    EXPECT_EQ(Rider::photo(), tex);
}

TEST(RiderLook, AWheelieLiftsThePhotoAndLightensTheShadowThatStaysPut) {
    if (!Rider::photo()) GTEST_SKIP() << "no rider photo";
    Rider r;
    double ground = picture_top(r, Rider::photo());
    auto [shadow_y, shadow_a] = shadow(r);
    r.set_wheelie(true);
    EXPECT_NEAR(picture_top(r, Rider::photo()), ground - 46, 1e-3);
    auto [lifted_y, lifted_a] = shadow(r);
    EXPECT_DOUBLE_EQ(lifted_y, shadow_y);
    EXPECT_NEAR(shadow_a, 0.46, 1e-6);
    EXPECT_NEAR(lifted_a, 0.24, 1e-6);
}

TEST(RiderLook, HelmetFlamesNeedBothTheNitroAndTheUnlock) {
    Rider r;
    size_t plain = r.draw_list().vertices.size();
    r.set_boosting(true);
    EXPECT_EQ(r.draw_list().vertices.size(), plain) << "nitro alone draws the plain photo";
    r.flames_unlocked = true;
    r.queue_redraw();
    EXPECT_GT(r.draw_list().vertices.size(), plain + 5 * 16) << "five flames over the helmet";
}

TEST(RiderLook, SbroReplacesThePhotoAndItsSparksChangeEveryFrame) {
    // Without the pictures "no photo in the list" would hold for nothing.
    if (!Rider::photo() || !Rider::sbro_picture()) GTEST_SKIP() << "no rider photo or SBRO picture";
    Rider r;
    ASSERT_FALSE(std::isnan(picture_top(r, Rider::photo()))) << "the plain look draws the photo";
    r.set_sbro(true);
    EXPECT_TRUE(std::isnan(picture_top(r, Rider::photo()))) << "no photo";
    auto first = r.draw_list().vertices;
    r.process(1.0 / 60);
    auto second = r.draw_list().vertices;
    ASSERT_EQ(first.size(), second.size());
    bool changed = false;
    for (size_t i = 0; i < first.size() && !changed; ++i) changed = first[i].x != second[i].x;
    EXPECT_TRUE(changed);
    EXPECT_NEAR(picture_top(r, Rider::sbro_picture()), 170 - 320 * Rider::sbro_aspect(), 1e-3);
}

TEST(ShieldRing, ShowsOnlyWithShieldsAndNeverDuringSbro) {
    GameHarness h(HarnessOptions{.switches = {"menu"}, .draw = true});
    h.finish_startup();
    ASSERT_TRUE(h->shield_ring);
    h.step(15); // the start-up cover has faded
    h->rider->position = {540, 1536};
    // A point on the rings, 155 px right of the rider, read from the picture.
    auto cyan = [&] {
        h.step();
        eng::Image img = *h.app().renderer().capture_view(h.app().tree());
        eng::Color c = img.get_pixel(540 + 155, 1536);
        return c.b - c.r;
    };
    h->run().contact.shields = 0;
    double none = cyan();
    h->run().contact.shields = 3;
    double three = cyan();
    h->run().power.sbro_timer = 5;
    double sbro = cyan();
    EXPECT_GT(three, none + 0.1);
    EXPECT_NEAR(sbro, none, 0.02);
    EXPECT_EQ(h->shield_ring->modulate.a, 0.0);
}

// The beam is stamped in bands round the triangle that holds its light: drawn off screen over
// the asphalt, it matches its picture stamped over the whole rectangle, for fewer pixels.
TEST(Beam, ItsBandsAddTheLightOfItsWholeRectangle) {
    static constexpr double SPREAD = 540;
    const eng::Vec2 at{765, 1466};
    struct Rectangle final : eng::CanvasItem {
        void draw(eng::Canvas& c) override {
            c.draw_texture_rect(Beam::light_texture(SPREAD), {-SPREAD, -Beam::LENGTH, 2 * SPREAD, Beam::LENGTH});
        }
    };
    auto picture = [&at](bool as_beam, double& overdraw) {
        eng::SceneTree tree;
        auto r = eng::make_offscreen_renderer({1080, 1920});
        auto* root = tree.set_root(std::make_unique<eng::Node>());
        root->make_child<eng::ColorRect>(eng::Vec2{1080, 1920}, Palette::ASPHALT);
        Beam::light_texture(SPREAD); // ready before the first draw
        eng::CanvasItem* light = nullptr;
        if (as_beam) light = root->make_child<Beam>(eng::Handle<eng::CanvasItem>(), SPREAD, true);
        else light = root->make_child<Rectangle>();
        light->blend = eng::BlendMode::ADD;
        light->modulate.a = 0.85;
        light->position = at;
        tree.step(1.0 / 60);
        r->render(tree, {0, 0, 0, 1});
        overdraw = r->stats().overdraw() - 1; // less the asphalt
        return *r->capture_view(tree);
    };
    double banded = 0, whole = 0;
    const eng::Image beam = picture(true, banded), rect = picture(false, whole);
    int worst = 0;
    for (size_t i = 0; i < size_t(beam.width()) * size_t(beam.height()) * 4; ++i)
        worst = std::max(worst, std::abs(int(beam.data()[i]) - int(rect.data()[i])));
    EXPECT_LE(worst, 2);
    EXPECT_GT(beam.get_pixel(int(at.x), int(at.y - 300)).r, Palette::ASPHALT.r + 0.2) << "lit up the middle";
    EXPECT_LT(banded, 0.7 * whole); // two thirds here, the rectangle's right end off the view
}

TEST(Beam, KeepsTheSpreadItWasDrawnWithAndLightsAlongItsMiddle) {
    GameHarness h;
    h.start_run();
    ASSERT_TRUE(h->beam);
    h->beam->draw_list(); // headless, nothing draws: record it as the renderer would
    EXPECT_DOUBLE_EQ(h->beam->spread(), 540);
    h->geometry().lane_count = 3;
    h->beam->queue_redraw();
    h->beam->draw_list();
    EXPECT_DOUBLE_EQ(h->beam->spread(), 540);
    h.step();
    // The summed light: strongest near the lamp and along the middle, nothing at the far corners.
    auto tex = Beam::light_texture(540);
    const eng::Image& img = tex->image();
    double near_middle = img.get_pixel(img.width() / 2, img.height() - 3).a;
    double far_middle = img.get_pixel(img.width() / 2, img.height() / 8).a;
    double side = img.get_pixel(img.width() / 8, img.height() / 2).a;
    EXPECT_GT(near_middle, 0.5);
    EXPECT_LE(near_middle, 18 * 0.03 + 0.12 + 0.01);
    EXPECT_GT(far_middle, side);
    EXPECT_EQ(img.get_pixel(0, img.height() - 1).a, 0.0);
    EXPECT_DOUBLE_EQ(h->beam->position.y, h->rider->position.y - 70);
}
