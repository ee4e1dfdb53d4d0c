/*
 * Hangs the drawing under a viewport node in a throwaway scene, then steps and renders that scene
 * until the viewport reports a capture, which is returned.
 */
#include "engine/offscreen_picture.hpp"

#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"

namespace eng {

std::optional<Image> draw_offscreen(std::unique_ptr<CanvasItem> drawer, int width, int height, Vec2 origin) {
    width = std::max(1, width);
    height = std::max(1, height);
    std::unique_ptr<Renderer> renderer = make_offscreen_renderer({double(width), double(height)});
    if (!renderer) return std::nullopt;
    // Declared after the renderer, so its nodes go first.
    SceneTree tree;
    tree.view_size = {double(width), double(height)};
    Node* root = tree.set_root(std::make_unique<Node>("offscreen"));
    auto* target = root->make_child<SubViewport>(width, height);
    // Dereferenced before it is handed over, so `drawer` must not be null.
    drawer->position = origin;
    target->add_child(std::move(drawer));
    // Eight rounds at most: a capture that never comes ends the loop instead of hanging the
    // caller.
    for (int i = 0; i < 8 && !target->has_capture(); ++i) {
        tree.step(1.0 / 60);
        renderer->render(tree, {0, 0, 0, 0});
    }
    return target->captured();
}

} // namespace eng
