// The SDL renderer: window (accelerated or software) and off-screen (software onto a surface).
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#if defined(__linux__)
#include <sched.h>
#endif
#include <memory>
#include <unordered_map>

#include "engine/canvas.hpp"
#include "engine/detail/render_queue.hpp"
#include "engine/detail/render_targets.hpp"
#include "engine/frame_stats.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "engine/scene_tree.hpp"

namespace eng {

namespace {

uint64_t next_renderer_serial = 1;

// Textures made by a renderer: when the renderer goes first, it destroys them and tells the
// Texture objects, which outlive it in the program's caches.
struct GpuRegistry {
    std::unordered_map<Texture*, SDL_Texture*> live;
    // Halved copies of a live texture (see SdlRenderer::_level), gone with it.
    struct Levels {
        SDL_Texture* level[4] = {};
        uint64_t used = 0; // the last frame that asked for one
    };
    std::unordered_map<Texture*, Levels> levels;
    SDL_Renderer* renderer = nullptr;
    void drop_levels(Texture* tex) {
        auto it = levels.find(tex);
        if (it == levels.end()) return;
        for (SDL_Texture* t : it->second.level)
            if (t) destroy_render_target(renderer, t);
        levels.erase(it);
    }
};

class SdlRenderer final : public Renderer, private ItemPictures {
public:
    SdlRenderer(SDL_Renderer* r, SDL_Window* window, SDL_Surface* surface, Vec2 view, bool accelerated)
        : r_(r), window_(window), surface_(surface), view_(view), accelerated_(accelerated),
          serial_(next_renderer_serial++), registry_(std::make_shared<GpuRegistry>()) {
        registry_->renderer = r_;
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(r_, &info) == 0) name_ = info.name;
        stats_.view_pixels = view.x * view.y;
        queue_.set_fringe(fringe());
        // Pictures of large drawings in a window whose backend blends premultiplied colours; the
        // software renderer (and so every capture) draws the triangles themselves.
        if (window_ && accelerated_ && _premultiplied_blending()) queue_.set_item_pictures(this);
    }
    // SDL's software rasteriser snaps vertices to whole pixels: a fringe of one pixel would often
    // fall between pixel centres and vanish, one and a half always leaves a soft pixel.
    double fringe() const { return accelerated_ ? 1.0 : 1.5; }
    ~SdlRenderer() override {
        while (!registry_->levels.empty()) registry_->drop_levels(registry_->levels.begin()->first);
        for (auto& [tex, sdl] : registry_->live) {
            SDL_DestroyTexture(sdl);
            tex->gpu_handle = nullptr;
            tex->gpu_release = nullptr;
            tex->gpu_owner = 0;
        }
        registry_->live.clear();
        if (bake_target_) SDL_DestroyTexture(bake_target_);
        for (auto& [id, pic] : pictures_) _release_picture(pic);
        if (world_target_) SDL_DestroyTexture(world_target_);
        SDL_DestroyRenderer(r_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    bool draws() const override { return true; }
    const char* name() const override { return name_.c_str(); }

    void render(SceneTree& tree, Color clear) override {
        const double t0 = thread_cpu_ms();
        Vec2 out = _output_size();
        Letterbox lb = Letterbox::fit(out, view_);
        Transform2D view_xf{lb.scale, 0, 0, lb.scale, lb.offset.x, lb.offset.y};
        const bool scaled = window_ && world_scale_ < 1.0;
        // A window marks where the interface starts even at full scale: pictures of the world
        // drawn at a texel to a pixel are sampled nearest, the interface's are not.
        queue_.build(tree.root(), view_xf, Rect2{{0, 0}, out}, frame_, stats_, window_ ? interface_layer_ : INT_MAX);
        issued_.clear();
        replay_expanded_.clear();
        const double t1 = thread_cpu_ms();
        // Off-screen targets first: halved copies the last frame asked for, the pictures this one
        // asks for, then the bakes.
        _make_levels();
        _draw_pictures();
        for (SubViewport* vp : queue_.viewports()) _render_viewport(*vp);
        SDL_SetRenderTarget(r_, nullptr);
        _release_bake_target();
        // The view's own rectangle in the clear colour; letterbox bars, if any, stay black.
        SDL_Rect vr{int(std::lround(lb.offset.x)), int(std::lround(lb.offset.y)), int(std::lround(view_.x * lb.scale)),
                    int(std::lround(view_.y * lb.scale))};
        SDL_Texture* world = scaled ? _draw_world_scaled(vr, lb, clear) : nullptr;
        if (!scaled) _release_world_target(); // back at full scale: its pixels are a window's worth
        bool bars = vr.x > 0 || vr.y > 0;
        // The world's stretch is copied, not blended: it fills the view's rectangle by itself.
        const bool covered = world && (bars || (vr.w >= int(out.x) && vr.h >= int(out.y)));
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        if (bars) {
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderClear(r_);
            _set_color(clear);
            if (!covered) SDL_RenderFillRect(r_, &vr);
            SDL_RenderSetClipRect(r_, &vr);
        } else if (!covered) {
            _set_color(clear);
            SDL_RenderClear(r_);
        }
        if (world) {
            SDL_RenderCopy(r_, world, nullptr, &vr);
            _submit(frame_, frame_.split_batch, frame_.batches.size());
        } else {
            _find_pixel_exact(frame_, 0, frame_.split_batch);
            _draw(frame_);
        }
        if (bars) SDL_RenderSetClipRect(r_, nullptr);
        last_clear_ = clear;
        if (window_) SDL_RenderPresent(r_);
        _forget_unused_levels();
        _forget_unseen_pictures();
        stats_.halved_copy_bytes = _halved_copy_bytes();
        stats_.prepared = prepared_;
        prepared_ = false;
        stats_.walk_ms = t1 - t0;
        stats_.submit_ms = thread_cpu_ms() - t1;
    }

    // The very calls the last frame made, blend modes included, so that the comparison with the
    // engine's frame is of the engine's own work alone.
    void replay_last_frame() override {
        SDL_SetRenderTarget(r_, nullptr);
        _replay_calls();
        if (window_) SDL_RenderPresent(r_);
    }

    std::optional<Image> capture_output() override {
        if (!window_) return std::nullopt;
        const Vec2 out = _output_size();
        const int w = int(out.x), h = int(out.y);
        SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!t) return std::nullopt;
        SDL_SetRenderTarget(r_, t);
        _replay_calls();
        Image img(w, h);
        const bool ok = _read_pixels(img, w, h, false);
        SDL_SetRenderTarget(r_, nullptr);
        destroy_render_target(r_, t);
        if (!ok) return std::nullopt;
        return img;
    }

    void upload_rows(Texture& tex, int top, const Image& from, int from_row, int rows) override {
        SDL_Texture* sdl = nullptr;
        if (window_ && !tex.has_pixels()) {
            sdl = _held(&tex);
            if (!sdl && tex.lost()) sdl = _new_texture(&tex);
        }
        if (!sdl || from.width() != tex.width() || top < 0 || rows <= 0 || top + rows > tex.height() || from_row < 0 ||
            from_row + rows > from.height()) {
            // Off screen, or the window could not take it: the picture keeps the rows itself.
            Renderer::upload_rows(tex, top, from, from_row, rows);
            _texture(&tex);
            return;
        }
        _upload_area(tex, sdl, {0, top, tex.width(), rows}, from.data() + size_t(from_row) * size_t(from.width()) * 4);
        tex.gpu_version = tex.version();
        prepared_ = true;
    }

    void allow_item_pictures(bool on) override {
        pictures_allowed_ = on;
        queue_.set_item_pictures(on && pictures_enabled_ ? this : nullptr);
    }

private:
    void _replay_calls() {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        _set_color(last_clear_);
        SDL_RenderClear(r_);
        for (const Issued& c : issued_) {
            if (c.texture) SDL_SetTextureBlendMode(c.texture, c.mode);
            SDL_SetRenderDrawBlendMode(r_, c.mode);
            if (c.expanded) _geometry(c.texture, replay_expanded_.data() + c.first, c.count, nullptr, 0);
            else
                _geometry(c.texture, frame_.vertices.data(), frame_.vertices.size(), frame_.indices.data() + c.first,
                          c.count);
        }
    }

public:
    std::optional<Image> capture_view(SceneTree& tree) override {
        // Redraw the last frame at view size into a target, and read it back.
        int w = int(view_.x), h = int(view_.y);
        SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!t) return std::nullopt;
        FrameGeometry geo;
        RenderStats st;
        // Rebuild at scale 1: the cached lists are still there, so this only re-transforms. Every
        // drawing as triangles: a capture is exact.
        queue_.set_item_pictures(nullptr);
        queue_.build(tree.root(), Transform2D{}, Rect2{{0, 0}, view_}, geo, st);
        allow_item_pictures(pictures_allowed_);
        SDL_SetRenderTarget(r_, t);
        _set_color(last_clear_);
        SDL_RenderClear(r_);
        _draw(geo);
        Image img(w, h);
        bool ok = _read_pixels(img, w, h, false);
        SDL_SetRenderTarget(r_, nullptr);
        destroy_render_target(r_, t);
        if (!ok) return std::nullopt;
        return img;
    }

    double output_scale() const override { return window_ ? Letterbox::fit(_output_size(), view_).scale : 1.0; }

    size_t held_bytes() const override {
        size_t bytes = _halved_copy_bytes() + picture_bytes_ + size_t(world_w_) * size_t(world_h_) * 4;
        bytes += size_t(bake_w_) * size_t(bake_h_) * 4;
        for (const auto& [tex, sdl] : registry_->live) bytes += tex->byte_size();
        return bytes;
    }

    std::string held_summary() const override {
        constexpr double MB = 1024.0 * 1024.0;
        size_t texture_bytes = 0;
        std::vector<std::pair<size_t, const Texture*>> large;
        for (const auto& [tex, sdl] : registry_->live) {
            texture_bytes += tex->byte_size();
            if (tex->byte_size() >= (1u << 20)) large.push_back({tex->byte_size(), tex});
        }
        std::sort(large.begin(), large.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "textures %zu (%.1f MB), halved copies %.1f MB, item pictures "
                      "%zu (%.1f MB), world target %.1f MB; largest:",
                      registry_->live.size(), double(texture_bytes) / MB, double(_halved_copy_bytes()) / MB,
                      pictures_.size(), double(picture_bytes_) / MB, double(world_w_) * world_h_ * 4 / MB);
        std::string line = buf;
        for (size_t i = 0; i < large.size() && i < 8; ++i) {
            std::snprintf(buf, sizeof buf, " %dx%d%s", large[i].second->width(), large[i].second->height(),
                          large[i].second->has_pixels() ? "+cpu" : "");
            line += buf;
        }
        return line;
    }

private:
    Vec2 _output_size() const {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(r_, &w, &h) != 0 || w <= 0 || h <= 0) return view_;
        return {double(w), double(h)};
    }

    void _set_color(Color c) {
        auto ch = [](double v) { return Uint8(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        SDL_SetRenderDrawColor(r_, ch(c.r), ch(c.g), ch(c.b), ch(c.a));
    }

    SDL_Texture* _held(Texture* tex) const {
        return tex->gpu_owner == serial_ && tex->gpu_handle ? static_cast<SDL_Texture*>(tex->gpu_handle) : nullptr;
    }

    // `rgba`, the rectangle's pixels row after row, over that rectangle of the copy.
    void _upload_area(Texture& tex, SDL_Texture* sdl, const SDL_Rect& area, const uint8_t* rgba) {
        const bool opaque = _convert(rgba, size_t(area.w) * size_t(area.h));
        tex.gpu_opaque = (tex.gpu_version == 0 || tex.gpu_opaque) && opaque;
        registry_->drop_levels(&tex); // of the old pixels
        SDL_UpdateTexture(sdl, &area, upload_.data(), area.w * 4);
        if (upload_.size() > LARGE_UPLOAD) std::vector<Uint32>().swap(upload_);
    }

    // The rectangles made alone since the copy was taken (or since a blank picture was made), over the copy.
    void _take_held_areas(Texture& tex, SDL_Texture* sdl) {
        for (const PixelRect& r : tex.held_areas_changed()) {
            const Image part = tex.make_area(r);
            if (part.width() == r.w && part.height() == r.h) _upload_area(tex, sdl, {r.x, r.y, r.w, r.h}, part.data());
        }
        tex.held_areas_taken();
    }

    SDL_Texture* _new_texture(Texture* tex) {
        SDL_Texture* sdl =
            SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tex->width(), tex->height());
        if (!sdl) {
            log_warning("texture %dx%d not created: %s", tex->width(), tex->height(), SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(sdl, accelerated_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        tex->gpu_handle = sdl;
        tex->gpu_owner = serial_;
        tex->gpu_version = 0;
        std::weak_ptr<GpuRegistry> weak = registry_;
        tex->gpu_release = [weak, tex](void* h) {
            if (auto reg = weak.lock()) {
                reg->drop_levels(tex);
                reg->live.erase(tex);
                SDL_DestroyTexture(static_cast<SDL_Texture*>(h));
            }
        };
        registry_->live[tex] = sdl;
        return sdl;
    }

    // RGBA bytes -> ARGB8888 words (the software renderer's fastest format) into upload_; whether
    // every pixel has full alpha.
    bool _convert(const uint8_t* p, size_t pixels) {
        upload_.resize(pixels);
        uint8_t alpha = 255;
        for (size_t i = 0; i < pixels; ++i, p += 4) {
            upload_[i] = (Uint32(p[3]) << 24) | (Uint32(p[0]) << 16) | (Uint32(p[1]) << 8) | Uint32(p[2]);
            alpha &= p[3];
        }
        return alpha == 255;
    }

    SDL_Texture* _texture(Texture* tex) {
        if (!tex) return nullptr;
        SDL_Texture* sdl = _held(tex);
        // Dropped pixels change only by rectangles made alone (a glyph page's new glyphs).
        if (sdl && !tex->has_pixels()) {
            _take_held_areas(*tex, sdl);
            return sdl;
        }
        if (!sdl && window_ && tex->blank_but_held_areas()) {
            // A new glyph page: the window's copy gets the glyphs' rectangles, nothing else.
            if (!(sdl = _new_texture(tex))) return nullptr;
            _take_held_areas(*tex, sdl);
            tex->gpu_version = tex->version();
            return sdl;
        }
        const Image& img = tex->image();
        if (img.empty()) return nullptr;
        if (!sdl && !(sdl = _new_texture(tex))) return nullptr;
        if (tex->gpu_version != tex->version()) {
            // Only the rows that changed, where the picture knows them (a bake in bands, a glyph).
            const auto [top, bottom] = tex->rows_to_upload(tex->gpu_version);
            const bool whole = top == 0 && bottom == img.height();
            const bool opaque = _convert(img.data() + size_t(top) * size_t(img.width()) * 4,
                                         size_t(img.width()) * size_t(bottom - top));
            tex->gpu_opaque = (whole || tex->gpu_opaque) && opaque;
            registry_->drop_levels(tex); // of the old pixels
            const SDL_Rect rows{0, top, img.width(), bottom - top};
            if (bottom > top) SDL_UpdateTexture(sdl, whole ? nullptr : &rows, upload_.data(), img.width() * 4);
            if (size_t(img.width()) * size_t(bottom - top) * 4 > PREPARING_UPLOAD) prepared_ = true;
            tex->gpu_version = tex->version();
            tex->rows_uploaded();
            // A road tile's worth of scratch is not worth keeping between the rare large uploads.
            if (upload_.size() > LARGE_UPLOAD) std::vector<Uint32>().swap(upload_);
        }
        // A window's pictures live in the backend from now on; off-screen renderers (tests,
        // screenshots) keep them, as their pixels are often read.
        if (window_) tex->drop_pixels();
        return sdl;
    }

    void _release_world_target() {
        if (!world_target_) return;
        destroy_render_target(r_, world_target_);
        world_target_ = nullptr;
        world_w_ = world_h_ = 0;
    }

    // The world's batches into a target of the scaled size, which the caller stretches into the
    // view's rectangle; the interface is drawn over it at full resolution.
    SDL_Texture* _draw_world_scaled(const SDL_Rect& vr, const Letterbox& lb, Color clear) {
        const int w = std::max(1, int(std::lround(vr.w * world_scale_)));
        const int h = std::max(1, int(std::lround(vr.h * world_scale_)));
        if (!world_target_ || world_w_ != w || world_h_ != h) {
            _release_world_target();
            world_target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            world_w_ = w, world_h_ = h;
            if (!world_target_) return nullptr;
            SDL_SetTextureBlendMode(world_target_, SDL_BLENDMODE_NONE);
        }
        SDL_SetTextureScaleMode(world_target_, world_nearest_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        // World vertices were placed in the window; move them into the target's own pixels.
        const float sx = float(w) / float(vr.w), sy = float(h) / float(vr.h);
        for (size_t i = 0; i < frame_.split_vertex; ++i) {
            FrameVertex& p = frame_.vertices[i];
            p.x = (p.x - float(lb.offset.x)) * sx;
            p.y = (p.y - float(lb.offset.y)) * sy;
        }
        SDL_SetRenderTarget(r_, world_target_);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        _set_color(clear);
        SDL_RenderClear(r_);
        _find_pixel_exact(frame_, 0, frame_.split_batch);
        nearest_ = world_nearest_;
        _submit(frame_, 0, frame_.split_batch);
        nearest_ = false;
        SDL_SetRenderTarget(r_, nullptr);
        return world_target_;
    }

    void _draw(const FrameGeometry& geo) { _submit(geo, 0, geo.batches.size()); }

    // A picture of the world drawn upright at a texel to a pixel (a road or a row of buildings,
    // made at the size the window shows it) gains nothing from smooth sampling but a blur by the
    // fraction of a pixel it has scrolled to, and the software driver fills such pixels in about
    // two thirds of the time sampled nearest. Such batches of geo's [first, last) are moved to
    // whole pixels (by half a pixel at most; edges shared by two pictures stay shared) and marked
    // to be sampled nearest, which draws the picture's own texels. A picture a texel larger or
    // smaller than the pixels it covers (a side of it rounded) counts: one row or column of it
    // shows twice, or not at all. Premultiplied pictures of items are already placed so.
    void _find_pixel_exact(FrameGeometry& geo, size_t first, size_t last) {
        exact_.assign(geo.batches.size(), 0);
        if (!accelerated_) return; // the software renderer samples nearest and snaps throughout
        for (size_t bi = first; bi < last; ++bi) {
            const FrameBatch& b = geo.batches[bi];
            if (!b.texture || b.premultiplied || b.index_count < 3 || !_texel_a_pixel(geo, b)) continue;
            exact_[bi] = 1;
            for (uint32_t i = 0; i < b.index_count; ++i) {
                FrameVertex& v = geo.vertices[size_t(geo.indices[b.first_index + i])];
                v.x = std::round(v.x);
                v.y = std::round(v.y);
            }
        }
    }

    // Every triangle of b maps pixels onto texels upright (mirrored is upright too) within a texel
    // across its extent, with its corners on texel corners.
    static bool _texel_a_pixel(const FrameGeometry& geo, const FrameBatch& b) {
        const double tw = b.texture->width(), th = b.texture->height();
        constexpr double OFF_CORNER = 0.02; // of a texel
        for (uint32_t i = 0; i + 2 < b.index_count; i += 3) {
            const FrameVertex* v[3];
            for (int k = 0; k < 3; ++k) v[k] = &geo.vertices[size_t(geo.indices[b.first_index + i + uint32_t(k)])];
            for (const FrameVertex* p : v) {
                const double u = double(p->u) * tw, t = double(p->v) * th;
                if (std::fabs(u - std::round(u)) > OFF_CORNER || std::fabs(t - std::round(t)) > OFF_CORNER)
                    return false;
            }
            const double ax = double(v[1]->x) - v[0]->x, ay = double(v[1]->y) - v[0]->y;
            const double bx = double(v[2]->x) - v[0]->x, by = double(v[2]->y) - v[0]->y;
            const double det = ax * by - ay * bx;
            if (std::fabs(det) < 1) return false; // a sliver: nothing to gain, nothing sure
            const double au = (double(v[1]->u) - v[0]->u) * tw, bu = (double(v[2]->u) - v[0]->u) * tw;
            const double av = (double(v[1]->v) - v[0]->v) * th, bv = (double(v[2]->v) - v[0]->v) * th;
            // Texels per pixel along x and y, of u and of v.
            const double ux = (au * by - bu * ay) / det, uy = (bu * ax - au * bx) / det;
            const double vx = (av * by - bv * ay) / det, vy = (bv * ax - av * bx) / det;
            const double wide = std::max({std::fabs(ax), std::fabs(bx), std::fabs(ax - bx)});
            const double tall = std::max({std::fabs(ay), std::fabs(by), std::fabs(ay - by)});
            // How far u and v drift from a texel a pixel across the triangle, in texels.
            if (std::fabs(std::fabs(ux) - 1) * wide + std::fabs(uy) * tall > 1 ||
                std::fabs(std::fabs(vy) - 1) * tall + std::fabs(vx) * wide > 1)
                return false;
        }
        return true;
    }

    // Sampling is a texture's state, not a draw's: what was queued with the other sampling goes
    // first. (The change of target between the world and the interface sends the world's draws
    // already; a picture both of them draw changes its sampling twice a frame.)
    void _sample(SDL_Texture* t, bool nearest) {
        if (!accelerated_) return; // the software renderer samples nearest throughout
        const SDL_ScaleMode want = nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        SDL_ScaleMode now = want;
        if (SDL_GetTextureScaleMode(t, &now) != 0 || now == want) return;
        SDL_RenderFlush(r_);
        SDL_SetTextureScaleMode(t, want);
    }

    // The frame's vertices go to SDL as they are: their fields are where SDL_Vertex has its own.
    void _geometry(SDL_Texture* t, const FrameVertex* v, size_t count, const int* indices, size_t index_count) {
        static_assert(sizeof(Rgba8) == sizeof(SDL_Color));
        SDL_RenderGeometryRaw(r_, t, &v->x, sizeof(FrameVertex), reinterpret_cast<const SDL_Color*>(&v->color),
                              sizeof(FrameVertex), &v->u, sizeof(FrameVertex), int(count), indices, int(index_count),
                              indices ? int(sizeof(int)) : 0);
    }

    // Issues batches [first, last) of geo; force, when given, blends every batch so.
    void _submit(const FrameGeometry& geo, size_t first, size_t last, const SDL_BlendMode* force = nullptr) {
        for (size_t bi = first; bi < last; ++bi) {
            const FrameBatch& b = geo.batches[bi];
            if (b.index_count == 0) continue;
            SDL_Texture* t = _texture(b.texture);
            if (b.texture && !t) continue;
            // The software renderer ignores the blend mode for untextured geometry (and for
            // textured geometry whose coordinates span less than a texel), so additive light
            // without a texture goes through a white texel, each triangle spanning all of it.
            if (!t && b.blend == BlendMode::ADD) {
                t = _texture(white_.get());
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_ADD);
                // The frame's own calls keep theirs for replay_last_frame().
                const bool kept = &geo == &frame_;
                FrameBuffer<FrameVertex>& out = kept ? replay_expanded_ : expanded_;
                if (!kept) out.clear();
                const size_t at = out.size();
                out.resize(at + b.index_count);
                static const float corner[3][2] = {{0, 0}, {1, 0}, {0, 1}};
                for (uint32_t i = 0; i < b.index_count; ++i) {
                    FrameVertex& fv = out[at + i];
                    fv = geo.vertices[size_t(geo.indices[b.first_index + i])];
                    fv.u = corner[i % 3][0];
                    fv.v = corner[i % 3][1];
                }
                _geometry(t, out.data() + at, b.index_count, nullptr, 0);
                if (kept) issued_.push_back({t, SDL_BLENDMODE_ADD, true, at, b.index_count});
                continue;
            }
            SDL_BlendMode mode = b.blend == BlendMode::ADD ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
            if (force) mode = *force;
            else if (b.premultiplied) mode = composite_;
            // An opaque picture drawn at full alpha (a baked road tile) is copied, not blended:
            // the software renderer copies several times faster than it blends.
            else if (t && mode == SDL_BLENDMODE_BLEND && b.texture->gpu_opaque && b.opaque) mode = SDL_BLENDMODE_NONE;
            const bool exact = &geo == &frame_ && bi < exact_.size() && exact_[bi];
            SDL_Texture* const own = t;
            if (t && !b.premultiplied && !exact) t = _level(b.texture, t, geo, b);
            // So is a picture's opaque middle, drawn from the picture or its half-size copy: the
            // smaller copies' texels reach further into the frame round it.
            if (t && mode == SDL_BLENDMODE_BLEND && b.solid && b.opaque && !force &&
                (t == own || t == _half(b.texture)))
                mode = SDL_BLENDMODE_NONE;
            if (t) _sample(t, nearest_ || exact);
            if (t) SDL_SetTextureBlendMode(t, mode);
            SDL_SetRenderDrawBlendMode(r_, mode);
            _geometry(t, geo.vertices.data(), geo.vertices.size(), geo.indices.data() + b.first_index, b.index_count);
            if (&geo == &frame_) issued_.push_back({t, mode, false, b.first_index, b.index_count});
        }
    }

    bool _read_pixels(Image& img, int w, int h, bool unpremultiply) {
        std::vector<Uint32> px(static_cast<size_t>(w) * h);
        if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) {
            log_warning("reading the pixels failed: %s", SDL_GetError());
            return false;
        }
        uint8_t* d = img.data();
        for (size_t i = 0; i < px.size(); ++i, d += 4) {
            Uint32 v = px[i];
            uint8_t a = uint8_t(v >> 24), r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
            if (unpremultiply && a > 0 && a < 255) {
                r = uint8_t(std::min(255, (r * 255 + a / 2) / a));
                g = uint8_t(std::min(255, (g * 255 + a / 2) / a));
                b = uint8_t(std::min(255, (b * 255 + a / 2) / a));
            }
            if (!unpremultiply) a = 255;
            d[0] = r;
            d[1] = g;
            d[2] = b;
            d[3] = a;
        }
        img.touch();
        return true;
    }

    void _render_viewport(SubViewport& vp) {
        if (vp.has_capture()) return; // done: nothing more to draw
        // Only the frame that reads the pixels back draws them: the target is cleared each time,
        // so an earlier drawing would be thrown away unseen.
        if (vp.frames_drawn + 1 < vp.capture_after_frames) {
            ++vp.frames_drawn;
            return;
        }
        SDL_Texture* target = _bake_target(std::max(1, vp.width), std::max(1, vp.height));
        if (!target) {
            log_warning("render target %dx%d not created: %s", vp.width, vp.height, SDL_GetError());
            vp.set_captured(Image(std::max(1, vp.width), std::max(1, vp.height), {0.07, 0.07, 0.08, 1}));
            return;
        }
        prepared_ = true;
        FrameGeometry geo;
        RenderStats st;
        RenderQueue q;
        q.set_fringe(fringe());
        // The viewport's children, in its own coordinates.
        q.build(&vp, Transform2D{}, Rect2{0, 0, double(vp.width), double(vp.height)}, geo, st);
        SDL_SetRenderTarget(r_, target);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, vp.transparent_background ? 0 : 255);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_RenderClear(r_);
        _draw(geo);
        ++vp.frames_drawn;
        if (vp.frames_drawn >= vp.capture_after_frames) {
            Image img(vp.width, vp.height);
            if (_read_pixels(img, vp.width, vp.height, true)) vp.set_captured(std::move(img));
            else vp.set_captured(Image(vp.width, vp.height, {0.07, 0.07, 0.08, 1}));
        }
        SDL_SetRenderTarget(r_, nullptr);
    }

    // A target for the bakes read back this frame: drawn, read back and drawn over by the next
    // bake of its size, and let go once the frame's bakes are done. A bake in many bands (a
    // cobbled road, twenty of them in one frame) holds one target, not one a band, and none
    // stays for the frames until its viewport goes.
    SDL_Texture* _bake_target(int w, int h) {
        if (bake_target_ && (bake_w_ != w || bake_h_ != h)) _release_bake_target();
        if (!bake_target_ &&
            (bake_target_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)))
            bake_w_ = w, bake_h_ = h;
        return bake_target_;
    }

    void _release_bake_target() {
        if (bake_target_) destroy_render_target(r_, bake_target_);
        bake_target_ = nullptr;
        bake_w_ = bake_h_ = 0;
    }

    // ---- halved copies of pictures drawn small

    // A picture drawn at a quarter of its size samples four texels of a row sixteen apart for
    // every pixel: the driver's texture reads run at half speed or worse, and what lies between
    // them is skipped (stripes and edges shimmer as they move). Pictures are made at the view's
    // size and a window is most often smaller, its world smaller still at a render scale below 1,
    // so such a picture is drawn from a copy of half its size (or a quarter, an eighth): each
    // halving, drawn with linear filtering into a target of half the size, is the average of
    // each two by two texels. A copy is made the frame after one is first asked for; the frame
    // that asks draws from the nearest one there is.
    static constexpr int MAX_LEVEL = 3;
    static constexpr int LEVEL_MIN_SIDE = 32; // smaller pictures cost little to sample as they are
    static constexpr double LEVEL_PIXELS_PER_FRAME = 1.5e6;
    static constexpr uint64_t LEVEL_KEEP_FRAMES = 300;

    SDL_Texture* _level(Texture* tex, SDL_Texture* base, const FrameGeometry& geo, const FrameBatch& b) {
        if (!window_ || !accelerated_ || b.index_count < 3) return base;
        if (tex->width() < 2 * LEVEL_MIN_SIDE || tex->height() < 2 * LEVEL_MIN_SIDE) return base;
        if (!registry_->live.count(tex)) return base; // a target of ours (an item's picture)
        // Texels per pixel, from the batch's first triangle (a batch is one picture drawn at one
        // scale: the joined calls of items alike). Only where that triangle spans the whole
        // picture, as half of a sprite's quad does: a part of one (a glyph of a page, a frame of
        // a sheet) would take in its neighbours' edges when halved.
        double per_pixel = 0;
        {
            const FrameVertex& p = geo.vertices[size_t(geo.indices[b.first_index])];
            const FrameVertex& q = geo.vertices[size_t(geo.indices[b.first_index + 1])];
            const FrameVertex& r = geo.vertices[size_t(geo.indices[b.first_index + 2])];
            constexpr float NEAR = 1e-3f;
            const auto whole = [](float a, float b, float c) {
                return std::min({a, b, c}) < NEAR && std::max({a, b, c}) > 1 - NEAR;
            };
            // A picture drawn in pieces (see Canvas::set_picture_pieces) is whole too.
            const bool pieces = tex->lit_radius() > 0 || !tex->solid_rect().empty();
            if ((!whole(p.u, q.u, r.u) || !whole(p.v, q.v, r.v)) && !pieces) return base;
            const double px = std::fabs(double(q.x - p.x) * (r.y - p.y) - double(q.y - p.y) * (r.x - p.x));
            const double tx = std::fabs(double(q.u - p.u) * (r.v - p.v) - double(q.v - p.v) * (r.u - p.u)) *
                              tex->width() * tex->height();
            if (px > 1e-3 && tx > 1e-6) per_pixel = std::sqrt(tx / px);
        }
        // Half its size or less, give or take the float rounding of a thin piece's triangle.
        int want = 0;
        while (want < MAX_LEVEL && per_pixel >= double(2 << want) * (1 - 1e-4) &&
               (tex->width() >> (want + 1)) >= LEVEL_MIN_SIDE && (tex->height() >> (want + 1)) >= LEVEL_MIN_SIDE)
            ++want;
        if (want == 0) return base;
        GpuRegistry::Levels& lv = registry_->levels[tex];
        lv.used = frame_no_;
        int have = want;
        while (have > 0 && !lv.level[have]) --have;
        if (have < want) level_wanted_.push_back({tex, want});
        return have > 0 ? lv.level[have] : base;
    }

    // The picture's half-size copy, when there is one.
    SDL_Texture* _half(Texture* tex) const {
        const auto it = registry_->levels.find(tex);
        return it == registry_->levels.end() ? nullptr : it->second.level[1];
    }

    size_t _halved_copy_bytes() const {
        size_t bytes = 0;
        for (const auto& [tex, lv] : registry_->levels)
            for (int l = 1; l <= MAX_LEVEL; ++l)
                if (lv.level[l])
                    bytes += size_t(std::max(1, tex->width() >> l)) * size_t(std::max(1, tex->height() >> l)) * 4;
        return bytes;
    }

    void _make_levels() {
        double pixels = 0;
        for (const auto& [tex, want] : level_wanted_) {
            auto live = registry_->live.find(tex);
            if (live == registry_->live.end()) continue; // gone since
            GpuRegistry::Levels& lv = registry_->levels[tex];
            for (int l = 1; l <= want && pixels < LEVEL_PIXELS_PER_FRAME; ++l) {
                if (lv.level[l]) continue;
                SDL_Texture* from = l == 1 ? live->second : lv.level[l - 1];
                const int w = std::max(1, tex->width() >> l), h = std::max(1, tex->height() >> l);
                SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
                if (!t) break;
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                SDL_SetTextureScaleMode(from, SDL_ScaleModeLinear);
                SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
                SDL_SetRenderTarget(r_, t);
                SDL_RenderCopy(r_, from, nullptr, nullptr);
                lv.level[l] = t;
                pixels += double(w) * h * 4; // the reads of the one above, and the writes
            }
        }
        level_wanted_.clear();
        SDL_SetRenderTarget(r_, nullptr);
        if (pixels > 0) prepared_ = true;
    }

    // ---- pictures of large drawings

    // An item's picture is drawn once its drawing and its scale and turn have stayed the same
    // from one frame to the next, and kept while the item is drawn so; it goes the first frame
    // the item is not drawn. Pictures are drawn at the output's pixels: at the same fraction of a
    // pixel as when drawn, the quad lands on whole pixels and matches the triangles.
    struct ItemPicture {
        size_t redraws = 0;
        double a = 0, b = 0, c = 0, d = 0;
        uint64_t seen = 0;
        bool ready = false;  // the picture holds the drawing, or will once this frame's are drawn
        bool failed = false; // too large, or no target: triangles for as long as it stays so
        Vec2 offset;
        TextureRef texture;
        SDL_Texture* target = nullptr;
    };
    struct PictureJob {
        ItemPicture* picture;
        const DrawList* list;
        Transform2D xf;
    };
    // Small pictures only: what they save is triangles, and a large one (a lamp's light) holds
    // much memory for few of them.
    static constexpr size_t PICTURE_BUDGET = 8u << 20;
    static constexpr int PICTURE_MAX_PIXELS = 256 * 256;

    std::optional<Picture> picture(CanvasItem& item, const DrawList& list, const Transform2D& xf) override {
        for (const DrawBatch& b : list.batches)
            if (b.blend != BlendMode::MIX) return std::nullopt; // light adds: no one picture of it
        if (item.blend != BlendMode::MIX) return std::nullopt;
        ItemPicture& p = pictures_[item.id()];
        const bool same = p.seen + 1 >= frame_no_ && p.redraws == item.redraw_count() && p.a == xf.a && p.b == xf.b &&
                          p.c == xf.c && p.d == xf.d;
        p.seen = frame_no_;
        if (!same) {
            p.redraws = item.redraw_count();
            p.a = xf.a, p.b = xf.b, p.c = xf.c, p.d = xf.d;
            p.ready = p.failed = false;
            return std::nullopt;
        }
        if (p.failed) return std::nullopt;
        if (!p.ready && !_prepare_picture(p, list, xf)) {
            p.failed = true;
            return std::nullopt;
        }
        return Picture{p.texture.get(), p.offset};
    }

    bool _prepare_picture(ItemPicture& p, const DrawList& list, const Transform2D& xf) {
        const Vec2 origin = xf.apply({0, 0});
        const Vec2 frac{origin.x - std::floor(origin.x), origin.y - std::floor(origin.y)};
        Transform2D local = xf;
        local.tx = frac.x, local.ty = frac.y;
        scratch_.clear();
        const Rect2 box = queue_.append_vertices(list, local, Color{1, 1, 1, 1}, scratch_);
        const double x0 = std::floor(box.position.x) - 1, y0 = std::floor(box.position.y) - 1;
        const int w = int(std::ceil(box.end().x) + 1 - x0), h = int(std::ceil(box.end().y) + 1 - y0);
        if (w <= 0 || h <= 0 || w * h > PICTURE_MAX_PIXELS) return false;
        const size_t bytes = size_t(w) * size_t(h) * 4;
        if (!p.texture || p.texture->width() != w || p.texture->height() != h) {
            _release_picture(p);
            if (picture_bytes_ + bytes > PICTURE_BUDGET) return false;
            p.target = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (!p.target) return false;
            SDL_SetTextureScaleMode(p.target, SDL_ScaleModeLinear);
            // A texture of the target's size whose pixels live only in the backend.
            p.texture = Texture::from_image(Image(w, h));
            p.texture->set_rebakeable(true);
            p.texture->drop_pixels();
            p.texture->gpu_handle = p.target;
            p.texture->gpu_owner = serial_;
            picture_bytes_ += bytes;
        }
        local.tx = frac.x - x0, local.ty = frac.y - y0;
        p.offset = Vec2{x0, y0} - frac;
        p.ready = true;
        picture_jobs_.push_back({&p, &list, local});
        return true;
    }

    void _draw_pictures() {
        if (!picture_jobs_.empty()) prepared_ = true;
        for (const PictureJob& job : picture_jobs_) {
            FrameGeometry geo;
            queue_.append_vertices(*job.list, job.xf, Color{1, 1, 1, 1}, geo.vertices);
            for (uint32_t i : job.list->indices) geo.indices.push_back(int(i));
            for (const DrawBatch& b : job.list->batches)
                geo.batches.push_back({b.texture.get(), BlendMode::MIX, false, b.first_index, b.index_count});
            SDL_SetRenderTarget(r_, job.picture->target);
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
            SDL_RenderClear(r_);
            _submit(geo, 0, geo.batches.size(), &accumulate_);
        }
        picture_jobs_.clear();
        SDL_SetRenderTarget(r_, nullptr);
    }

    // Halved copies not asked for a while: a picture drawn full size again, or one held for later
    // (the next run's road); they are made again, a frame late, if it shrinks again.
    void _forget_unused_levels() {
        if (frame_no_ % LEVEL_KEEP_FRAMES != 0) return;
        std::vector<Texture*> stale;
        for (const auto& [tex, lv] : registry_->levels)
            if (lv.used + LEVEL_KEEP_FRAMES < frame_no_) stale.push_back(tex);
        for (Texture* tex : stale) registry_->drop_levels(tex);
    }

    // After the frame: the pictures of items it did not draw go.
    void _forget_unseen_pictures() {
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            if (it->second.seen < frame_no_) {
                _release_picture(it->second);
                it = pictures_.erase(it);
            } else {
                ++it;
            }
        }
        ++frame_no_;
    }

    void _release_picture(ItemPicture& p) {
        if (p.texture) {
            p.texture->gpu_handle = nullptr;
            picture_bytes_ -= p.texture->byte_size();
            p.texture.reset();
        }
        if (p.target) destroy_render_target(r_, p.target);
        p.target = nullptr;
        p.ready = false;
    }

    // Drawing into a transparent target with straight-alpha colours leaves premultiplied ones
    // (colour times alpha, alpha accumulated over); the picture is then laid over the frame as
    // premultiplied. Both are custom modes, which not every backend blends.
    bool _premultiplied_blending() {
        accumulate_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                                 SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                 SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        composite_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                                SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        SDL_Texture* probe = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
        if (!probe) return false;
        const bool ok = SDL_SetTextureBlendMode(probe, composite_) == 0 &&
                        SDL_SetTextureBlendMode(probe, accumulate_) == 0 &&
                        SDL_SetRenderDrawBlendMode(r_, accumulate_) == 0;
        destroy_render_target(r_, probe);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        pictures_enabled_ = ok;
        return ok;
    }

    SDL_Renderer* r_;
    SDL_Window* window_;
    SDL_Surface* surface_;
    Vec2 view_;
    bool accelerated_;
    uint64_t serial_;
    std::shared_ptr<GpuRegistry> registry_;
    std::string name_ = "sdl";
    RenderQueue queue_;
    FrameGeometry frame_;
    FrameBuffer<FrameVertex> expanded_;
    // The last frame's calls, for replay_last_frame().
    struct Issued {
        SDL_Texture* texture;
        SDL_BlendMode mode;
        bool expanded; // its vertices in replay_expanded_, else indices into the frame's
        size_t first, count;
    };
    std::vector<Issued> issued_;
    FrameBuffer<FrameVertex> replay_expanded_;
    static constexpr size_t LARGE_UPLOAD = 1024 * 1024;
    static constexpr size_t PREPARING_UPLOAD = 256 * 1024; // bytes: a vehicle's first upload and up
    std::vector<Uint32> upload_;
    SDL_Texture* bake_target_ = nullptr; // see _bake_target
    int bake_w_ = 0, bake_h_ = 0;
    TextureRef white_ = Texture::from_image(Image(1, 1, {1, 1, 1, 1}));
    Color last_clear_{0, 0, 0, 1};
    SDL_Texture* world_target_ = nullptr;
    bool nearest_ = false;       // the batches being issued are the world's, sampled nearest
    std::vector<uint8_t> exact_; // the frame's batches found drawn a texel to a pixel
    int world_w_ = 0, world_h_ = 0;
    std::unordered_map<uint64_t, ItemPicture> pictures_;
    std::vector<PictureJob> picture_jobs_;
    std::vector<std::pair<Texture*, int>> level_wanted_;
    FrameBuffer<FrameVertex> scratch_;
    size_t picture_bytes_ = 0;
    bool prepared_ = false; // since the last frame's end: see RenderStats::prepared
    uint64_t frame_no_ = 1;
    bool pictures_enabled_ = false, pictures_allowed_ = true;
    SDL_BlendMode accumulate_ = SDL_BLENDMODE_BLEND, composite_ = SDL_BLENDMODE_BLEND;
};

} // namespace

namespace {
// A software GL driver rasterises on one thread per core the process may use. With two or three,
// the game's own thread takes a core from one of them every frame, and the frame waits for the
// slowest: four threads share the same work out finer (on two cores, the busy frame's p99 went
// from 33 to 23 ms). Where somebody chose a number, or has cores enough, it is left alone.
void share_software_rasterising() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) >= 4) return;
    setenv("LP_NUM_THREADS", "4", 0);
#endif
}
} // namespace

std::unique_ptr<Renderer> make_window_renderer(SDL_Window* window, Vec2 view, bool vsync, bool force_software) {
    SDL_Renderer* r = nullptr;
    bool accelerated = false;
    if (!force_software) {
        share_software_rasterising();
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        accelerated = r != nullptr;
    }
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        log_warning("no SDL renderer: %s", SDL_GetError());
        return nullptr;
    }
    Canvas::set_picture_pieces(accelerated);
    return std::make_unique<SdlRenderer>(r, window, nullptr, view, accelerated);
}

std::unique_ptr<Renderer> make_offscreen_renderer(Vec2 view) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(view.x), int(view.y), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    Canvas::set_picture_pieces(false);
    return std::make_unique<SdlRenderer>(r, nullptr, s, view, false);
}

namespace {
// Draws nothing, but takes off-screen targets through the same frames as a drawing renderer, each
// capturing a flat picture: a bake ends on the same frame headless and in a window, so a run's
// frames (and a replay of them) do not depend on whether anything is drawn. The flat pictures
// hold their size alone until somebody reads their pixels (nothing does in a verification).
class NullRenderer final : public Renderer {
public:
    bool draws() const override { return false; }
    void render(SceneTree& tree, Color) override {
        if (tree.root() && SubViewport::live_count() > 0) _visit(tree.root(), true);
    }
    std::optional<Image> capture_view(SceneTree&) override { return std::nullopt; }
    const char* name() const override { return "null"; }

private:
    // The targets a drawing renderer would reach: visible ones, not inside another target.
    void _visit(Node* n, bool top) {
        if (!n->visible || n->is_queued_for_deletion()) return;
        if (!top && n->draw_kind() == Node::DrawKind::VIEWPORT) {
            auto* vp = static_cast<SubViewport*>(n);
            if (!vp->has_capture() && ++vp->frames_drawn >= vp->capture_after_frames)
                vp->set_captured(Image::flat(std::max(1, vp->width), std::max(1, vp->height), {0.07, 0.07, 0.08, 1}));
            return;
        }
        for (size_t i = 0; i < n->children().size(); ++i) _visit(n->children()[i].get(), false);
    }
};
} // namespace

void Renderer::upload_rows(Texture& tex, int top, const Image& from, int from_row, int rows) {
    tex.put_rows(top, from, from_row, rows);
}

std::unique_ptr<Renderer> make_null_renderer() { return std::make_unique<NullRenderer>(); }

} // namespace eng
