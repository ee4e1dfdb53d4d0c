// How props look: seeded shapes that repeat exactly, the police light bar's side, the roadworks'
// lamp and the route plate, read from the drawing and from the picture the software renderer makes.
#include <gtest/gtest.h>

#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"
#include "game/ride/prop.hpp"

using namespace zelmor;
using Kind = Prop::Kind;

namespace {

struct Stage : ::testing::Test {
    eng::SceneTree tree;
    std::unique_ptr<eng::Renderer> r = eng::make_offscreen_renderer({1080, 1920});
    eng::Node* root = tree.set_root(std::make_unique<eng::Node>());

    Prop* add(Kind kind, eng::Vec2 box, eng::Vec2 at = {540, 960}) {
        auto* p = root->make_child<Prop>(kind);
        p->box = box;
        p->position = at;
        return p;
    }
    eng::Image frame() {
        r->render(tree, {0, 0, 0, 1});
        auto img = r->capture_view(tree);
        return img ? *img : eng::Image();
    }
};

double blue_in(const eng::Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            eng::Color c = img.get_pixel(x, y);
            sum += std::max(0.0, c.b - c.r);
        }
    return sum;
}

std::vector<float> geometry(Prop& p) {
    std::vector<float> out;
    for (const auto& v : p.draw_list().vertices) out.insert(out.end(), {v.x, v.y, v.r, v.g, v.b, v.a});
    return out;
}

} // namespace

TEST_F(Stage, PotholesAndOilOfOneVariantAreDrawnAlike) {
    for (Kind kind : {Kind::POTHOLE, Kind::OIL}) {
        Prop* a = add(kind, {246, 141});
        Prop* b = add(kind, {246, 141});
        Prop* c = add(kind, {246, 141});
        a->variant = b->variant = 3;
        c->variant = 4;
        EXPECT_EQ(geometry(*a), geometry(*b)) << int(kind);
        EXPECT_NE(geometry(*a), geometry(*c)) << int(kind) << ": another variant, another shape";
        a->queue_redraw();
        EXPECT_EQ(geometry(*a), geometry(*b)) << "a redraw keeps the shape";
    }
}

TEST_F(Stage, ThePoliceLightBarShinesOnTheLeftWhileFlashIsOn) {
    Prop* car = add(Kind::POLICE, Prop::sprite_box(Kind::POLICE));
    const eng::Vec2 box = car->box;
    // The roof lights sit 0.3 h above the centre, 0.16 w either side of it.
    const int y0 = int(960 - 0.3 * box.y - 50), y1 = int(960 - 0.3 * box.y + 50);
    for (bool flash : {true, false}) {
        car->flash = flash;
        car->queue_redraw();
        eng::Image img = frame();
        double left = blue_in(img, int(540 - 0.16 * box.x - 40), y0, int(540 - 0.16 * box.x + 40), y1);
        double right = blue_in(img, int(540 + 0.16 * box.x - 40), y0, int(540 + 0.16 * box.x + 40), y1);
        if (flash) EXPECT_GT(left, right * 1.2) << "flash on: strong light on the left";
        else EXPECT_GT(right, left * 1.2) << "flash off: strong light on the right";
    }
}

TEST_F(Stage, RoadworksLampGlowsOnlyWhileFlashingAndLiesRightOnceBroken) {
    Prop* works = add(Kind::ROADWORKS, {380, 216});
    works->variant = 1; // odd: the post on the left
    auto lamp_light = [&] {
        eng::Image img = frame();
        // Lamp on the left: grid x 95 - 62 = 33 of 190, y 11 of 108.
        eng::Color c = img.get_pixel(int(540 + (33.0 / 190 - 0.5) * 380), int(960 + (11.0 / 108 - 0.5) * 216));
        eng::Color halo =
            img.get_pixel(int(540 + (33.0 / 190 - 0.5) * 380) - 50, int(960 + (11.0 / 108 - 0.5) * 216) - 30);
        return std::pair{c, halo};
    };
    works->flash = true;
    works->queue_redraw();
    auto [lit, lit_halo] = lamp_light();
    works->flash = false;
    works->queue_redraw();
    auto [dim, dim_halo] = lamp_light();
    EXPECT_GT(lit.r, dim.r + 0.3);
    EXPECT_GT(lit_halo.r, dim_halo.r + 0.05) << "the sodium glow only while flashing";
    works->broken = true;
    works->queue_redraw();
    eng::Image img = frame();
    // Grid (150, 80): the fallen lamp's left end, just clear of the right-hand cone.
    eng::Color fallen = img.get_pixel(540 + 110, 960 + 52), mirrored = img.get_pixel(540 - 110, 960 + 52);
    EXPECT_NEAR(fallen.r, 0.5, 0.05) << "the fallen lamp lies on the right";
    EXPECT_NEAR(fallen.g, 0.38, 0.05);
    EXPECT_GT(std::fabs(mirrored.g - 0.38), 0.1) << "and not on the left";
}

TEST_F(Stage, TheBusPlateIsAFifthOfTheBusWide) {
    Prop* bus = add(Kind::BUS, {385, 1000});
    bus->bus_line = "337";
    eng::Image img = frame();
    // The plate spans 0.22 w = 84.7 px across the bus's centre, 0.045 h tall just below it.
    int y = int(960 - 0.025 * 1000 + 2);
    eng::Color inside = img.get_pixel(540 - 40, y), outside = img.get_pixel(540 - 46, y);
    EXPECT_LT(inside.r + inside.g + inside.b, 0.3);
    EXPECT_NE(inside, outside);
}
