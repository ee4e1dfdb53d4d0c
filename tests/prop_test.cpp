// The prop record: what each kind is, its boxes, its share of the scroll, the sprite table, the
// blinking lamps and the breathing glow.
#include <gtest/gtest.h>

#include "engine/scene_tree.hpp"
#include "game/ride/prop.hpp"

using zelmor::Prop;
using K = Prop::Kind;

TEST(Prop, QuestionsByKind) {
    struct Row {
        K kind;
        bool obstacle, vehicle, jump, ground;
        double share;
    };
    // Jumping and lying on the ground are separate questions: ROADWORKS is jumpable without being
    // a ground hazard, while POTHOLE and OIL are both. The vehicles share 0.45, and the other
    // kinds keep 1.0.
    const Row rows[] = {
        {K::CAR, true, true, false, false, 0.45},     {K::SCOOTER, true, true, false, false, 0.45},
        {K::BUS, true, true, false, false, 0.45},     {K::POLICE, true, true, false, false, 0.45},
        {K::VAN, true, true, false, false, 0.45},     {K::ROADWORKS, true, false, true, false, 1.0},
        {K::POTHOLE, true, false, true, true, 1.0},   {K::OIL, true, false, true, true, 1.0},
        {K::SUPPLI, false, false, false, false, 1.0}, {K::HELMET, false, false, false, false, 1.0},
        {K::COFFEE, false, false, false, false, 1.0},
    };
    // The rows stand in the enum's order, so this pins the numeric value of each kind: one
    // inserted in the middle shifts the later ones and fails here.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(static_cast<int>(rows[i].kind), i);
    for (const Row& r : rows) {
        Prop p(r.kind);
        SCOPED_TRACE(static_cast<int>(r.kind));
        EXPECT_EQ(p.is_obstacle(), r.obstacle);
        EXPECT_EQ(p.is_vehicle(), r.vehicle);
        EXPECT_EQ(p.jumpable(), r.jump);
        EXPECT_EQ(p.is_ground_hazard(), r.ground);
        EXPECT_DOUBLE_EQ(p.base_speed_factor(), r.share);
    }
    // Being broken does not change what the kind answers: the flag is set, yet both questions
    // still give true.
    Prop broken(K::ROADWORKS);
    broken.broken = true;
    EXPECT_TRUE(broken.is_obstacle());
    EXPECT_TRUE(broken.jumpable());
}

TEST(Prop, BoxesAndLevelsByKindForTheLaneWidth) {
    struct Row {
        K kind;
        double lane_width;
        eng::Vec2 box;
        int level;
    };
    // Some widths follow the lane: OIL takes 0.95 of 450, which is 427.5, and POTHOLE 0.82 of 300,
    // which is 246. ROADWORKS takes 0.85 of a lane of 200, which is 170, but at 450 it gets 255
    // and not 382.5. Its height stays at 145 in both rows.
    const Row rows[] = {
        {K::ROADWORKS, 450, {255, 145}, 15},
        {K::ROADWORKS, 200, {170, 145}, 15},
        {K::POTHOLE, 300, {246, 141}, 5},
        {K::OIL, 450, {427.5, 252}, 5},
        {K::SUPPLI, 300, {175, 175}, 15},
        {K::HELMET, 450, {200, 200}, 15},
        {K::CAR, 300, Prop::sprite_box(K::CAR, 7), 15},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.kind));
        auto p = Prop::make(r.kind, 7, r.lane_width);
        EXPECT_NEAR(p->box.x, r.box.x, 1e-9);
        EXPECT_NEAR(p->box.y, r.box.y, 1e-9);
        EXPECT_EQ(p->z_index, r.level);
        EXPECT_EQ(p->variant, 7);
    }
}

TEST(Prop, HitBoxesShrinkPerKind) {
    struct Row {
        K kind;
        eng::Rect2 expect;
    };
    // Each expected box is a share of the 300 by 200 box, centred on the position. For CAR that is
    // 0.62 by 0.72, so 186 by 144, with its corner at 540 - 93 = 447 and 1000 - 72 = 928.
    const Row rows[] = {
        {K::CAR, {447, 928, 186, 144}}, {K::POTHOLE, {450, 950, 180, 100}},  {K::ROADWORKS, {435, 938, 210, 124}},
        {K::OIL, {432, 945, 216, 110}}, {K::SUPPLI, {397.5, 905, 285, 190}},
    };
    for (const Row& r : rows) {
        Prop p(r.kind);
        p.box = {300, 200};
        p.position = {540, 1000};
        auto hb = p.hit_box();
        SCOPED_TRACE(static_cast<int>(r.kind));
        EXPECT_NEAR(hb.position.x, r.expect.position.x, 1e-9);
        EXPECT_NEAR(hb.position.y, r.expect.position.y, 1e-9);
        EXPECT_NEAR(hb.size.x, r.expect.size.x, 1e-9);
        EXPECT_NEAR(hb.size.y, r.expect.size.y, 1e-9);
    }
}

TEST(Prop, SpriteTable) {
    EXPECT_TRUE(Prop::is_sports_car(K::CAR, 19));
    EXPECT_FALSE(Prop::is_sports_car(K::BUS, 19));
    // In the four car paths here the picture's number equals the variant's remainder by 3: 19
    // gives 1, 39 gives 0, 59 and 8 give 2.
    EXPECT_EQ(Prop::sprite_path(K::CAR, 19), "vehicles/sport_1.png");
    EXPECT_EQ(Prop::sprite_path(K::CAR, 39), "vehicles/sport_0.png");
    EXPECT_EQ(Prop::sprite_path(K::CAR, 59), "vehicles/sport_2.png");
    EXPECT_EQ(Prop::sprite_path(K::CAR, 8), "vehicles/car_2.png");
    EXPECT_EQ(Prop::sprite_path(K::BUS, 37), "vehicles/bus.png");
    EXPECT_EQ(Prop::sprite_path(K::POLICE, 0), "vehicles/police.png");
    int sports = 0;
    // Each true adds one, so the sum is the number of sports cars: 6 of 60 variants, one in ten.
    for (int v = 0; v < 60; ++v) sports += Prop::is_sports_car(K::CAR, v);
    EXPECT_EQ(sports, 6);

    EXPECT_DOUBLE_EQ(Prop::sprite_box(K::SCOOTER).x, 148);
    // Within one kind the width depends on the variant, so a caller has to pass the same variant
    // for the box as for the picture.
    EXPECT_DOUBLE_EQ(Prop::sprite_box(K::CAR, 9).x, 290);
    EXPECT_DOUBLE_EQ(Prop::sprite_box(K::CAR, 8).x, 255);
    EXPECT_DOUBLE_EQ(Prop::sprite_box(K::BUS).x, 385);
    EXPECT_DOUBLE_EQ(Prop::sprite_box(K::VAN).x, 330);
    EXPECT_DOUBLE_EQ(Prop::sprite_box(K::POLICE).x, 277);
    // Whether or not the picture is there, the box keeps a usable, upright shape.
    for (K k : {K::CAR, K::SCOOTER, K::BUS, K::POLICE, K::VAN}) {
        auto b = Prop::sprite_box(k, 3);
        EXPECT_GT(b.y, b.x * 0.8) << static_cast<int>(k);
        auto tex = Prop::texture_for(k, 3);
        // The sprite is decoded at the size it is drawn at; the box keeps the file's proportions.
        if (tex) {
            EXPECT_LE(tex->width(), b.x) << static_cast<int>(k);
            // The decoded picture has whole pixels while the box need not, hence the tolerance of
            // one pixel.
            EXPECT_NEAR(b.y, tex->height() * b.x / tex->width(), 1.0) << static_cast<int>(k);
        }
        EXPECT_EQ(Prop::texture_for(k, 3), tex); // loaded once
    }
}

TEST(Prop, LampsBlinkAndRedrawOnlyOnChange) {
    eng::SceneTree tree;
    auto root = std::make_unique<eng::Node>();
    auto* police = root->make_child<Prop>(K::POLICE);
    auto* works = root->make_child<Prop>(K::ROADWORKS);
    auto* car = root->make_child<Prop>(K::CAR);
    tree.set_root(std::move(root));
    // Sampled between the switching moments: t = 0.025, 0.075, ... Police on for 0.2 s, off
    // for 0.2 s; roadworks every 0.48 s.
    std::string police_seen, works_seen;
    for (int i = 0; i < 12; ++i) {
        // The short first step puts each sample 0.025 s away from a switch, so rounding in the
        // summed clock cannot tip it. Sample i falls at 0.025 + 0.05 * i: the police lamp goes off
        // between 0.175 and 0.225, the roadworks lamp between 0.475 and 0.525.
        tree.step(i == 0 ? 0.025 : 0.05);
        // No renderer runs in this test, so the list is asked for here after each step to let a
        // pending redraw happen and be counted.
        police->draw_list();
        police_seen += police->flash ? '1' : '0';
        works_seen += works->flash ? '1' : '0';
    }
    EXPECT_EQ(police_seen, "111100001111");
    EXPECT_EQ(works_seen, "111111111100");
    EXPECT_EQ(police->redraw_count(), 3u); // the first picture, then one per switch
    EXPECT_FALSE(car->flash);
    // A kind without lamps does not even run its clock: it is still at zero after 0.575 s.
    EXPECT_DOUBLE_EQ(car->_flash_clock, 0.0);
}

TEST(Prop, BreathingGlowStartsOnceOnEnteringTheScene) {
    eng::SceneTree tree;
    tree.set_root(std::make_unique<eng::Node>());
    auto early = std::make_unique<Prop>(K::SUPPLI);
    early->breathe({1.0, 0.62, 0.16, 0.4}, 150);
    // Outside a scene the request is only remembered. The two child nodes appear when the prop is
    // added to the tree below.
    EXPECT_EQ(early->child_count(), 0u);
    auto* p = tree.root()->add_child(std::move(early));
    EXPECT_EQ(p->child_count(), 2u);
    EXPECT_NE(p->_aura.get(), nullptr);
    // A further frame must not build the glow a second time.
    tree.step(1.0 / 60);
    EXPECT_EQ(p->child_count(), 2u);

    auto* none = tree.root()->make_child<Prop>(K::HELMET);
    // With 0 as the second argument there is no glow at all, even though this prop is already in
    // the scene.
    none->breathe({0.25, 0.95, 0.85, 0.36}, 0);
    EXPECT_EQ(none->child_count(), 0u);
    EXPECT_EQ(none->_aura.get(), nullptr);
}
