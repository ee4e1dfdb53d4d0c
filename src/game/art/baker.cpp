#include "game/art/baker.hpp"

#include "engine/frame_stats.hpp"

namespace zelmor {

eng::Co<eng::TextureRef> Baker::bake(eng::App& app, eng::Node* host, std::unique_ptr<eng::CanvasItem> drawer, int width,
                                     int height, eng::Vec2 origin) {
    // Headless too, the target goes into the scene: the renderer that draws nothing still takes it
    // through the same frames, so a bake ends on the same frame with or without a display.
    if (!host) {
        drawer.reset();
        co_return eng::Texture::from_image(eng::Image(std::max(1, width), std::max(1, height), HEADLESS_FILL));
    }
    auto target = std::make_unique<eng::SubViewport>(std::max(1, width), std::max(1, height));
    drawer->position = origin;
    target->add_child(std::move(drawer));
    eng::Handle<eng::SubViewport> vp(host->add_child(std::move(target)));
    co_await app.tree().until([vp] { return !vp || vp->has_capture(); });
    eng::SubViewport* v = vp.get();
    if (!v) co_return eng::Texture::from_image(eng::Image(std::max(1, width), std::max(1, height), HEADLESS_FILL));
    auto tex = eng::Texture::from_image(v->take_captured());
    v->queue_free();
    // A read-back's buffers (and the drawer's recording) leave the allocator holding their pages
    // otherwise; bakes are rare (start-up, a new district), so the trim costs nothing that shows.
    eng::return_free_memory();
    co_return tex;
}

} // namespace zelmor
