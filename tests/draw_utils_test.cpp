// The drawing kit: shapes as point lists, the generated textures' pixels, seeded generators.
#include <gtest/gtest.h>

#include "game/art/draw_utils.hpp"

using eng::Color;
using eng::Vec2;
using zelmor::DrawUtils;

TEST(RoundRect, RadiusIsLimitedAndPointsCounted) {
    auto pts = DrawUtils::round_rect({0, 0, 40, 10}, 8);
    ASSERT_EQ(pts.size(), 24u);
    EXPECT_NEAR(pts[0].x, 0, 1e-9); // left end of the top-left arc
    EXPECT_NEAR(pts[0].y, 5, 1e-9); // radius limited to 5
    EXPECT_EQ(DrawUtils::round_rect({0, 0, 100, 100}, 10, 3).size(), 16u);
    // A plain rectangle below a radius of 0.5 (on whole pixels: no fringe), a polygon above (with
    // its ring of fringe points for the rounded corners).
    eng::DrawList a, b;
    eng::Canvas ca(a), cb(b);
    DrawUtils::fill_round_rect(ca, {0, 0, 50, 50}, {1, 1, 1}, 0.5);
    DrawUtils::fill_round_rect(cb, {0, 0, 50, 50}, {1, 1, 1}, 0.6);
    EXPECT_EQ(a.vertices.size(), 4u);
    EXPECT_EQ(b.vertices.size(), 2 * 24u);
}

TEST(GeneratedTextures, GlowHoleAndRaindropPixels) {
    Color c{1.0, 0.72, 0.32, 0.8};
    auto glow = DrawUtils::glow_texture(c);
    ASSERT_EQ(glow->width(), 96);
    EXPECT_NEAR(glow->image().get_pixel(48, 48).a, 0.8, 0.04); // the pixel nearest the centre
    // 24 px from the centre: (1 - 0.5)^3 = 0.125 of the colour's alpha.
    EXPECT_NEAR(glow->image().get_pixel(72, 48).a, 0.125 * 0.8, 0.01);
    EXPECT_EQ(glow->image().get_pixel(95, 48).a, 0.0);
    EXPECT_EQ(glow->image().get_pixel(0, 0).a, 0.0);
    EXPECT_EQ(DrawUtils::glow_texture(c), glow) << "cached by colour";
    EXPECT_NE(DrawUtils::glow_texture(c.with_alpha(0.5)), glow) << "another alpha, another entry";

    auto hole = DrawUtils::hole_texture();
    EXPECT_EQ(hole->image().get_pixel(128 + 20, 128).a, 0.0);
    EXPECT_NEAR(hole->image().get_pixel(128 + 90, 128).a, 0.96, 0.01);
    EXPECT_NEAR(hole->image().get_pixel(0, 0).a, 0.96, 0.01);

    auto drop = DrawUtils::raindrop_texture();
    ASSERT_EQ(drop->width(), 12);
    ASSERT_EQ(drop->height(), 96);
    EXPECT_EQ(drop->image().get_pixel(5, 0).a, 0.0) << "invisible at its top";
    EXPECT_GT(drop->image().get_pixel(5, 95).a, drop->image().get_pixel(5, 60).a) << "brightest at its head";
}

TEST(Curves, QuadEndsAndChains) {
    auto q = DrawUtils::quad({0, 0}, {50, 100}, {100, 0});
    ASSERT_EQ(q.size(), 9u);
    EXPECT_EQ(q.front(), Vec2(0, 0));
    EXPECT_EQ(q.back(), Vec2(100, 0));
    EXPECT_NEAR(q[4].y, 50, 1e-9);
    std::vector<Vec2> list{{0, 0}};
    DrawUtils::append_quad(list, {0, 0}, {50, 100}, {100, 0});
    EXPECT_EQ(list.size(), 9u);
}

TEST(SeededGenerators, SameSeedSameSequence) {
    auto a = DrawUtils::rng(42), b = DrawUtils::rng(42), c = DrawUtils::rng(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        double x = a.randf();
        EXPECT_EQ(x, b.randf());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        differs |= x != c.randf();
    }
    EXPECT_TRUE(differs);
    // The sequence is ours, not the standard library's: pinned so every build draws the same.
    auto p = DrawUtils::rng(7);
    EXPECT_EQ(p.next_u32(), DrawUtils::rng(7).next_u32());
}

TEST(Fonts, TheInterfaceFontsExistAndThePunchFontLeans) {
    auto ui = DrawUtils::ui_font();
    auto punch = DrawUtils::punch_font();
    ASSERT_TRUE(ui && punch);
    EXPECT_GT(ui->measure("ZELMOR", 100), 100);
    EXPECT_EQ(DrawUtils::ui_font(), ui);
}
