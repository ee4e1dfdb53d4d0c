#include "game/art/baker.hpp"

#include <algorithm>
#include <vector>

#include "engine/frame_stats.hpp"

namespace zelmor {

namespace {

// A side of the picture, in its own pixels.
int pixels(int side, double detail) { return std::max(1, int(std::lround(side * detail))); }

// The drawer scaled to the picture's detail, its origin at `origin` (in the picture's pixels).
void place(eng::CanvasItem& drawer, eng::Vec2 origin, double detail) {
    drawer.position = origin;
    drawer.scale = drawer.scale * detail;
}

eng::TextureRef flat(int width, int height, eng::Vec2 drawn) {
    auto tex = eng::Texture::from_image(eng::Image::flat(width, height, Baker::HEADLESS_FILL));
    tex->set_drawn_size(drawn);
    return tex;
}

} // namespace

eng::Co<eng::TextureRef> Baker::bake(eng::App& app, eng::Node* host, std::unique_ptr<eng::CanvasItem> drawer, int width,
                                     int height, eng::Vec2 origin, double detail) {
    const int w = pixels(width, detail), h = pixels(height, detail);
    const eng::Vec2 drawn{double(std::max(1, width)), double(std::max(1, height))};
    // Headless too, the target goes into the scene: the renderer that draws nothing still takes it
    // through the same frames, so a bake ends on the same frame with or without a display.
    if (!host) {
        drawer.reset();
        co_return flat(w, h, drawn);
    }
    auto target = std::make_unique<eng::SubViewport>(w, h);
    place(*drawer, origin * detail, detail);
    target->add_child(std::move(drawer));
    eng::Handle<eng::SubViewport> vp(host->add_child(std::move(target)));
    co_await app.tree().until([vp] { return !vp || vp->has_capture(); });
    eng::SubViewport* v = vp.get();
    if (!v) co_return flat(w, h, drawn);
    auto tex = eng::Texture::from_image(v->take_captured());
    tex->set_drawn_size(drawn);
    v->queue_free();
    // A read-back's buffers (and the drawer's recording) leave the allocator holding their pages
    // otherwise; bakes are rare (start-up, a new district), so the trim costs nothing that shows.
    eng::return_free_memory();
    co_return tex;
}

eng::Co<eng::TextureRef>
Baker::bake_in_bands(eng::App& app, eng::Node* host,
                     std::function<std::unique_ptr<eng::CanvasItem>(double top, double bottom)> make_drawer, int width,
                     int height, eng::Vec2 origin, int band_rows, int frames_apart, double detail) {
    const eng::Vec2 drawn{double(std::max(1, width)), double(std::max(1, height))};
    // From here on, sides and rows are the picture's own pixels.
    width = pixels(width, detail);
    height = pixels(height, detail);
    band_rows = pixels(std::max(1, band_rows), detail);
    if (!host) co_return flat(width, height, drawn);
    // Bands of one height where it divides, so the renderer's targets are all of one size.
    const int bands = (height + band_rows - 1) / band_rows;
    const int rows = (height + bands - 1) / bands;
    // Uploaded a band at a time: no frame carries the whole picture to the renderer, and a window
    // holds no copy of the pixels.
    eng::TextureRef tex = eng::Texture::blank(width, height);
    tex->set_drawn_size(drawn);
    std::vector<eng::Handle<eng::SubViewport>> pending;
    // Each band is drawn with a margin above and below, which is thrown away: a shape crossing
    // the band's edge is cut there by the target and its edge pixels would show the cut.
    constexpr int MARGIN = 4;
    auto add_band = [&](int band) {
        const int top = band * rows, h = std::min(rows, height - top);
        auto target = std::make_unique<eng::SubViewport>(width, rows + 2 * MARGIN);
        auto drawer = make_drawer((top - MARGIN) / detail - origin.y, (top + h + MARGIN) / detail - origin.y);
        place(*drawer, origin * detail - eng::Vec2{0, double(top - MARGIN)}, detail);
        target->add_child(std::move(drawer));
        pending.emplace_back(host->add_child(std::move(target)));
    };
    auto take_bands = [&](int first) {
        for (size_t i = 0; i < pending.size(); ++i) {
            eng::SubViewport* v = pending[i].get();
            const int top = (first + int(i)) * rows, h = std::min(rows, height - top);
            const eng::Image band = v ? v->take_captured() : eng::Image();
            if (band.width() == width && band.height() == rows + 2 * MARGIN)
                app.renderer().upload_rows(*tex, top, band, MARGIN, h);
            else app.renderer().upload_rows(*tex, top, eng::Image::flat(width, h, HEADLESS_FILL), 0, h);
            if (v) v->queue_free();
        }
        pending.clear();
    };
    auto captured = [&pending] {
        for (const auto& vp : pending)
            if (vp && !vp->has_capture()) return false;
        return true;
    };
    if (frames_apart > 0) {
        for (int band = 0; band < bands; ++band) {
            if (band > 0) co_await app.tree().frames(frames_apart);
            add_band(band);
            co_await app.tree().until(captured);
            take_bands(band);
        }
    } else {
        for (int band = 0; band < bands; ++band) add_band(band);
        co_await app.tree().until(captured);
        take_bands(0);
    }
    tex->set_rebakeable(true);
    eng::return_free_memory();
    co_return tex;
}

} // namespace zelmor
