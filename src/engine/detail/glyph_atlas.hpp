// Pages of rasterised glyphs for one font. A glyph keeps its place for the life of the atlas:
// recorded draw lists point at page regions, so nothing is ever moved or evicted. A page keeps its
// glyphs' coverage, a byte a pixel, and makes its white picture from it only when a whole one
// is needed: a window's copy of the page takes each glyph's rectangle as it comes, so there the
// page costs a quarter of its picture and a new glyph or a new page no more than its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/texture.hpp"

namespace eng {

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;
    // Transparent border kept around every glyph so linear filtering never bleeds a neighbour in.
    static constexpr int PADDING = 1;

    struct Placement {
        TextureRef page;
        Rect2 source; // texture pixels, the padding included
    };

    // Copies an 8-bit coverage bitmap (rows of `pitch` bytes) into a free spot as white with that
    // alpha, and marks the glyph's rectangle of the page changed so the renderer uploads it.
    Placement add(const uint8_t* coverage, int width, int height, int pitch);

    size_t page_count() const { return pages_.size(); }

private:
    struct Shelf {
        int y, height, cursor;
    };
    struct Page {
        TextureRef texture;
        std::shared_ptr<std::vector<uint8_t>> coverage; // shared with the texture's remake
        std::vector<Shelf> shelves;
        int used_height = 0;
        bool exclusive = false; // made to measure for a glyph larger than a page
    };

    Placement _place(int w, int h);
    static Page _new_page(int w, int h);

    std::vector<Page> pages_;
};

} // namespace eng
