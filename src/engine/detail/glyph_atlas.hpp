// Pages of rasterised glyphs for a font and its variations, at most a few of them: texts come at
// many sizes over a long session (fitted lines shrink as their numbers grow), and each page is a
// 2 MB picture. When a new page is needed and the atlas holds its most, a page is let go, its
// glyphs made again when next asked for: one that no draw list holds if there is one, else the
// one whose glyphs were used longest ago. Nothing on a page ever moves: recorded draw lists hold
// the page they point into, so a page let go still draws what they show; it is retired, and the
// tree has them recorded again from pages the atlas keeps (see SceneTree::step). A page keeps its
// glyphs' coverage, a byte a pixel, and makes its white picture from it only when a whole one is
// needed: a window's copy of the page takes each glyph's rectangle as it comes, so there the page
// costs a quarter of its picture and a new glyph or a new page no more than its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/texture.hpp"

namespace eng {

class GlyphAtlas {
public:
    static constexpr int PAGE_WIDTH = 1024, PAGE_HEIGHT = 512;
    // For a font and its variations. A long windowed session asks for about three pages of
    // 1024 x 1024 of glyphs, most of them seldom; four of half that hold what is in use (a page
    // let go every few minutes), in 8 MB where three whole ones took 12.
    static constexpr size_t MAX_PAGES = 4;
    // Transparent border kept around every glyph so linear filtering never bleeds a neighbour in.
    static constexpr int PADDING = 1;

    struct Placement {
        TextureRef page;
        Rect2 source; // texture pixels, the padding included
    };

    // Copies an 8-bit coverage bitmap (rows of `pitch` bytes) into a free spot as white with that
    // alpha, and marks the glyph's rectangle of the page changed so the renderer uploads it.
    Placement add(const uint8_t* coverage, int width, int height, int pitch);
    // A glyph on this page is used again: false when the atlas has let the page go (the glyph is
    // to be made again), else the page is among the last to go.
    bool use(const Texture* page);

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
        uint64_t last_use = 0;
    };

    Placement _place(int w, int h);
    // Room for a new page: one goes when the atlas holds its most.
    void _make_room();
    static Page _new_page(int w, int h);

    uint64_t clock_ = 0;
    std::vector<Page> pages_;
};

} // namespace eng
