// The overdraw counter: pixels filled inside the view, divided by the view's pixels, so a road
// tile that hangs off the screen counts only what is seen of it.
#include <gtest/gtest.h>

#include "engine/canvas_item.hpp"
#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"

using namespace eng;

TEST(Overdraw, CountsOnlyWhatFallsInsideTheView) {
    SceneTree tree;
    auto r = make_offscreen_renderer({1080, 1920});
    auto* root = tree.set_root(std::make_unique<Node>());
    // A full-view rectangle, one twice the view's height hanging half off the bottom, and a
    // triangle cut by the left edge: 1 + 0.5 + its inner part.
    root->make_child<ColorRect>(Vec2{1080, 1920}, Color{0.1, 0.1, 0.1, 1});
    auto* tall = root->make_child<ColorRect>(Vec2{1080, 3840}, Color{0.2, 0.2, 0.2, 1});
    tall->position = {0, 960};
    struct Wedge : CanvasItem {
        void draw(Canvas& c) override {
            c.set_antialiased(false); // a hard slant, so its area is exact
            c.draw_polygon({{-540, 0}, {540, 0}, {540, 1080}}, {1, 1, 1, 1});
        }
    };
    root->make_child<Wedge>();
    tree.step(1.0 / 60);
    r->render(tree, {0, 0, 0, 1});
    const double view = 1080.0 * 1920;
    const double wedge = 1080.0 * 1080 / 2 - 540.0 * 540 / 2; // less the part left of x = 0
    EXPECT_NEAR(r->stats().overdraw(), 1 + 0.5 + wedge / view, 1e-6);
}
