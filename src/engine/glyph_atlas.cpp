// Shelf packing: glyphs of one size have about the same height, so each shelf collects glyphs
// of similar height and the pages fill densely without any search structure.
#include "engine/detail/glyph_atlas.hpp"

#include <algorithm>
#include <cstring>

namespace eng {

namespace {

// A rectangle of a page w pixels wide: white everywhere, so filtering at glyph edges blends
// towards white, not black, with the coverage as alpha.
Image white_area(int w, const std::vector<uint8_t>& coverage, const PixelRect& r) {
    Image image(r.w, r.h, Color{1, 1, 1, 0});
    uint8_t* px = image.data();
    for (int y = 0; y < r.h; ++y) {
        const uint8_t* from = coverage.data() + size_t(r.y + y) * size_t(w) + size_t(r.x);
        uint8_t* to = px + size_t(y) * size_t(r.w) * 4;
        for (int x = 0; x < r.w; ++x) to[x * 4 + 3] = from[x];
    }
    image.touch();
    return image;
}

} // namespace

GlyphAtlas::Page GlyphAtlas::_new_page(int w, int h) {
    Page page;
    page.coverage = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h), uint8_t(0));
    // Blank: no picture is made for a new page; its glyphs' rectangles are all a window's copy needs.
    page.texture = Texture::blank(w, h);
    page.texture->set_remake([coverage = page.coverage, w, h] { return white_area(w, *coverage, {0, 0, w, h}); });
    // New glyphs reach a window's copy of the page as the rectangles they take.
    page.texture->set_remake_area(
        [coverage = page.coverage, w](const PixelRect& r) { return white_area(w, *coverage, r); });
    return page;
}

bool GlyphAtlas::use(const Texture* page) {
    for (Page& p : pages_)
        if (p.texture.get() == page) {
            p.last_use = ++clock_;
            return true;
        }
    return false;
}

void GlyphAtlas::_make_room() {
    if (pages_.size() < MAX_PAGES) return;
    // A page nothing draws from goes first: its memory goes with it. One a draw list still holds
    // lives on beside the new page until that list is recorded again.
    auto older = [](const Page& a, const Page& b) {
        const bool a_free = a.texture.use_count() == 1, b_free = b.texture.use_count() == 1;
        return a_free != b_free ? a_free : a.last_use < b.last_use;
    };
    auto gone = std::min_element(pages_.begin(), pages_.end(), older);
    // Retired, the draw lists that still hold it are soon recorded again, from pages kept.
    if (gone->texture.use_count() > 1) gone->texture->retire();
    pages_.erase(gone);
}

GlyphAtlas::Placement GlyphAtlas::_place(int w, int h) {
    if (w > PAGE_WIDTH || h > PAGE_HEIGHT) {
        _make_room();
        Page page = _new_page(w, h);
        page.exclusive = true;
        page.used_height = h;
        pages_.push_back(std::move(page));
        return {pages_.back().texture, Rect2(0, 0, w, h)};
    }
    for (Page& page : pages_) {
        if (page.exclusive) continue;
        // A shelf at most half again as tall as the glyph, so small glyphs do not waste tall rows.
        for (Shelf& shelf : page.shelves) {
            if (h <= shelf.height && h * 3 >= shelf.height * 2 && shelf.cursor + w <= PAGE_WIDTH) {
                Rect2 r(shelf.cursor, shelf.y, w, h);
                shelf.cursor += w;
                return {page.texture, r};
            }
        }
        if (page.used_height + h <= PAGE_HEIGHT) {
            page.shelves.push_back({page.used_height, h, w});
            Rect2 r(0, page.used_height, w, h);
            page.used_height += h;
            return {page.texture, r};
        }
    }
    _make_room();
    pages_.push_back(_new_page(PAGE_WIDTH, PAGE_HEIGHT));
    Page& page = pages_.back();
    page.shelves.push_back({0, h, w});
    page.used_height = h;
    return {page.texture, Rect2(0, 0, w, h)};
}

GlyphAtlas::Placement GlyphAtlas::add(const uint8_t* coverage, int width, int height, int pitch) {
    const int w = std::max(0, width) + 2 * PADDING, h = std::max(0, height) + 2 * PADDING;
    Placement p = _place(w, h);
    const int x0 = int(p.source.position.x) + PADDING, y0 = int(p.source.position.y) + PADDING;
    const int page_width = p.page->width();
    std::vector<uint8_t>* kept = nullptr;
    for (Page& page : pages_)
        if (page.texture == p.page) {
            kept = page.coverage.get();
            page.last_use = ++clock_; // a glyph placed is a glyph used
        }
    for (int y = 0; y < height && kept; ++y)
        std::memcpy(kept->data() + size_t(y0 + y) * size_t(page_width) + size_t(x0), coverage + ptrdiff_t(y) * pitch,
                    size_t(std::max(0, width)));
    // The picture gets the glyph, its padding included (filtering reads it): into its pixels, or
    // into a window's copy.
    p.page->remade_area(
        {int(p.source.position.x), int(p.source.position.y), int(p.source.size.x), int(p.source.size.y)});
    return p;
}

} // namespace eng
