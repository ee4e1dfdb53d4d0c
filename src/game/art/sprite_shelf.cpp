#include "game/art/sprite_shelf.hpp"

#include <cmath>
#include <future>
#include <map>
#include <optional>

#include "engine/frame_stats.hpp"
#include "engine/image.hpp"
#include "engine/log.hpp"
#include "game/app_info.hpp"

namespace zelmor {

namespace {

// Decoded pictures wait here as plain images: textures are made on the main thread.
struct Decoded {
    std::optional<eng::Image> image;
    double aspect = 0;
    double drawn_width = 0;
};

Decoded decode_image(const std::string& relative, double drawn_width) {
    Decoded d;
    d.drawn_width = drawn_width;
    auto img = eng::Image::load(asset_path(relative));
    if (!img || img->width() <= 0) return d;
    d.aspect = double(img->height()) / img->width();
    const int w = int(std::lround(drawn_width));
    if (w > 0 && img->width() > w) *img = img->resized(w, std::max(1, int(std::lround(w * d.aspect))));
    d.image = std::move(img);
    return d;
}

// The texture reads its file again should it need the pixels after a window took them.
eng::TextureRef make_texture(const std::string& relative, Decoded& d) {
    if (!d.image) return nullptr;
    auto tex = eng::Texture::from_image(std::move(*d.image));
    tex->set_remake([relative, w = d.drawn_width] { return decode_image(relative, w).image; });
    return tex;
}

struct Shelf {
    std::map<std::string, SpriteShelf::Sprite> sprites;
    std::future<std::map<std::string, Decoded>> pending;
    bool preloaded = false;

    void collect() {
        if (!pending.valid()) return;
        for (auto& [rel, d] : pending.get()) {
            SpriteShelf::Sprite s;
            s.aspect = d.aspect;
            s.texture = make_texture(rel, d);
            if (!s.texture) eng::log_warning("sprite missing: %s (drawn as a plain shape)", rel.c_str());
            sprites.emplace(rel, std::move(s));
        }
    }
};

Shelf& shelf() {
    static Shelf s;
    return s;
}

} // namespace

void SpriteShelf::preload(std::vector<Request> requests) {
    Shelf& s = shelf();
    if (s.preloaded) return;
    s.preloaded = true;
    s.pending = std::async(std::launch::async, [requests = std::move(requests)] {
        std::map<std::string, Decoded> out;
        for (const Request& r : requests)
            if (!out.count(r.relative)) out.emplace(r.relative, decode_image(r.relative, r.drawn_width));
        // The full-size decodes and their scaling buffers are gone: hand their pages back.
        eng::return_free_memory();
        return out;
    });
}

SpriteShelf::Sprite SpriteShelf::decode(const std::string& relative, double drawn_width) {
    Decoded d = decode_image(relative, drawn_width);
    Sprite s;
    s.aspect = d.aspect;
    s.texture = make_texture(relative, d);
    return s;
}

const SpriteShelf::Sprite& SpriteShelf::get(const std::string& relative, double drawn_width) {
    Shelf& s = shelf();
    auto it = s.sprites.find(relative);
    if (it != s.sprites.end()) return it->second;
    s.collect();
    it = s.sprites.find(relative);
    if (it != s.sprites.end()) return it->second;
    Sprite sprite = decode(relative, drawn_width);
    if (!sprite.texture) eng::log_warning("sprite missing: %s (drawn as a plain shape)", relative.c_str());
    return s.sprites.emplace(relative, std::move(sprite)).first->second;
}

} // namespace zelmor
