// Opaque pictures at full alpha are copied rather than blended; fading one still blends it.
#include <gtest/gtest.h>

#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"

using namespace eng;

// Checks the same sprite twice over a red background: opaque, where its pixels replace what is
// below, then at half alpha, where they must mix with it.
TEST(OpaqueCopy, AnOpaquePictureLooksTheSameCopiedAndStillFades) {
    SceneTree tree;
    auto r = make_offscreen_renderer({1080, 1920});
    auto* root = tree.set_root(std::make_unique<Node>());
    root->make_child<ColorRect>(Vec2{1080, 1920}, Color{1, 0, 0, 1});
    Image pic(100, 100, Color{0, 0, 1, 1});
    // One green pixel off the centre shows a shifted or flipped copy, which plain blue would hide.
    pic.set_pixel(10, 10, Color{0, 1, 0, 1});
    auto* sprite = root->make_child<Sprite>();
    sprite->set_texture(Texture::from_image(pic));
    // The position is the picture's centre, so its top left corner lands at 540 - 50 = 490, 960 -
    // 50 = 910.
    sprite->position = {540, 960};
    auto frame = [&] {
        tree.step(1.0 / 60);
        r->render(tree, {0, 0, 0, 1});
        return *r->capture_view(tree);
    };
    Image full = frame();
    EXPECT_NEAR(full.get_pixel(540, 960).b, 1.0, 0.01);
    EXPECT_NEAR(full.get_pixel(540, 960).r, 0.0, 0.01);
    EXPECT_NEAR(full.get_pixel(490 + 10, 910 + 10).g, 1.0, 0.01) << "every pixel copied where it belongs";
    EXPECT_NEAR(full.get_pixel(200, 200).r, 1.0, 0.01) << "nothing outside it";
    // Half blue over red gives 0.5 of each; a plain copy would still read blue 1, red 0.
    sprite->modulate.a = 0.5;
    Image half = frame();
    EXPECT_NEAR(half.get_pixel(540, 960).r, 0.5, 0.02);
    EXPECT_NEAR(half.get_pixel(540, 960).b, 0.5, 0.02);
}
