#include "game/art/sprite_shelf.hpp"

#include <cmath>
#include <future>
#include <map>
#include <optional>
#include <tuple>

#include "engine/frame_stats.hpp"
#include "engine/image.hpp"
#include "engine/log.hpp"
#include "game/app_info.hpp"

namespace zelmor {

namespace {

// Decoded pictures wait here as plain images: textures are made on the main thread. Without
// pixels wanted only the size is known.
struct Decoded {
    std::optional<eng::Image> image;
    int width = 0, height = 0; // as the texture will be, scaled to the drawn width
    double aspect = 0;
    double drawn_width = 0;
    eng::PixelRect solid; // the body's opaque middle (see Texture::solid_rect)
};

// Four texels in from the opaque pixels: a sample there, of the picture or of its half-size copy,
// reads none of the edge's see-through ones.
constexpr int SOLID_INSET = 4;

// Reads the file's size and proportions; decodes and scales it too when its pixels are wanted.
Decoded decode_image(const std::string& relative, double drawn_width, bool pixels = true) {
    Decoded d;
    d.drawn_width = drawn_width;
    if (!game_files_found()) return d; // said once at launch
    const std::string path = asset_path(relative);
    std::optional<eng::Image> img;
    int file_w = 0, file_h = 0;
    if (pixels) {
        img = eng::Image::load(path);
        if (img) file_w = img->width(), file_h = img->height();
    } else if (auto size = eng::Image::probe_size(path)) {
        std::tie(file_w, file_h) = *size;
    }
    if (file_w <= 0) return d;
    d.aspect = double(file_h) / file_w;
    d.width = file_w, d.height = file_h;
    const int w = int(std::lround(drawn_width));
    if (w > 0 && file_w > w) d.width = w, d.height = std::max(1, int(std::lround(w * d.aspect)));
    if (img && (d.width != file_w || d.height != file_h)) *img = img->resized(d.width, d.height);
    if (img) d.solid = eng::Texture::opaque_middle(*img, SOLID_INSET);
    d.image = std::move(img);
    return d;
}

// The texture reads its file again should it need the pixels after a window took them (or, when
// none were decoded, the first time anyone asks for them).
eng::TextureRef make_texture(const std::string& relative, Decoded& d) {
    if (!d.image && d.width <= 0) return nullptr;
    auto tex = eng::Texture::from_image(d.image ? std::move(*d.image) : eng::Image(d.width, d.height));
    tex->set_remake([relative, w = d.drawn_width] { return decode_image(relative, w).image; });
    tex->set_solid_rect(d.solid);
    if (!d.image) tex->drop_pixels();
    return tex;
}

struct Shelf {
    std::map<std::string, SpriteShelf::Sprite> sprites;
    std::future<std::map<std::string, Decoded>> pending;
    bool preloaded = false;
    bool pixels = true;

    void collect() {
        if (!pending.valid()) return;
        for (auto& [rel, d] : pending.get()) {
            SpriteShelf::Sprite s;
            s.aspect = d.aspect;
            s.texture = make_texture(rel, d);
            if (!s.texture && game_files_found())
                eng::log_warning("sprite missing: %s (drawn as a plain shape)", rel.c_str());
            sprites.emplace(rel, std::move(s));
        }
    }
};

Shelf& shelf() {
    static Shelf s;
    return s;
}

} // namespace

void SpriteShelf::preload(std::vector<Request> requests, bool pixels) {
    Shelf& s = shelf();
    if (s.preloaded) return;
    s.preloaded = true;
    s.pixels = pixels;
    auto work = [requests = std::move(requests), pixels] {
        std::map<std::string, Decoded> out;
        for (const Request& r : requests)
            if (!out.count(r.relative)) out.emplace(r.relative, decode_image(r.relative, r.drawn_width, pixels));
        // The full-size decodes and their scaling buffers are gone: hand their pages back.
        if (pixels) eng::return_free_memory();
        return out;
    };
    // Reading the sizes alone takes no time worth a thread.
    s.pending = std::async(pixels ? std::launch::async : std::launch::deferred, std::move(work));
}

SpriteShelf::Sprite SpriteShelf::decode(const std::string& relative, double drawn_width) {
    Decoded d = decode_image(relative, drawn_width, shelf().pixels);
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
    if (!sprite.texture && game_files_found())
        eng::log_warning("sprite missing: %s (drawn as a plain shape)", relative.c_str());
    return s.sprites.emplace(relative, std::move(sprite)).first->second;
}

} // namespace zelmor
