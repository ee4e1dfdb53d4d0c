// Baked pictures within a budget: the least recently used go first, never one a sprite in the
// scene still draws; a picture whose pixels were dropped is made again or reported lost.
#include <gtest/gtest.h>

#include "engine/canvas_item.hpp"
#include "engine/detail/glyph_atlas.hpp"
#include "engine/picture_cache.hpp"

using eng::Image;
using eng::PictureCache;
using eng::Texture;
using eng::TextureRef;

namespace {

// 100 x 100 pictures: 40 000 bytes each.
TextureRef picture() { return Texture::from_image(Image(100, 100, {1, 0, 0, 1})); }
constexpr size_t ONE = 40000;

} // namespace

TEST(PictureCache, ForgetsTheLeastRecentlyUsedButNeverWhatTheFrameDraws) {
    PictureCache cache(3 * ONE);
    std::vector<std::string> evicted;
    cache.on_evict = [&](const std::string& name, const TextureRef&) { evicted.push_back(name); };
    eng::Node root;
    auto* sprite = root.make_child<eng::Sprite>("on_screen");

    cache.put("a", picture());
    cache.put("b", picture());
    cache.put("c", picture());
    sprite->set_texture(cache.get("a")); // the oldest, but on screen
    cache.get("b");                      // used again: c is now the least recent of the rest
    cache.put("d", picture());
    EXPECT_EQ(evicted, (std::vector<std::string>{"c"}));
    EXPECT_EQ(cache.names(), (std::vector<std::string>{"d", "b", "a"}));
    EXPECT_EQ(cache.bytes(), 3 * ONE);

    // Everything else held too: the cache goes over its budget rather than drop a drawn picture.
    std::vector<TextureRef> held{cache.get("b"), cache.get("d")};
    cache.put("e", picture());
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_TRUE(cache.get("a"));

    // Once the sprite lets go, the next trim catches up.
    sprite->set_texture(nullptr);
    held.clear();
    cache.set_budget(2 * ONE);
    EXPECT_EQ(cache.names(), (std::vector<std::string>{"a", "e"}));
    EXPECT_EQ(cache.bytes(), 2 * ONE);

    // A picture is always kept on its own, however large, when it is put; a trim lets it go once
    // nothing holds it.
    cache.set_budget(ONE / 2);
    cache.put("big", picture());
    EXPECT_EQ(cache.names(), (std::vector<std::string>{"big"}));
    sprite->set_texture(cache.get("big"));
    EXPECT_EQ(cache.trim(), 0u);
    sprite->set_texture(nullptr);
    EXPECT_EQ(cache.trim(), 1u);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(PictureCache, DroppedPixelsAreMadeAgainOrTheBakedPictureIsLost) {
    // Pixels that can be computed again come back when read.
    auto computed = picture();
    int remade = 0;
    computed->set_remake([&remade] {
        ++remade;
        return Image(100, 100, {0, 1, 0, 1});
    });
    computed->drop_pixels();
    EXPECT_FALSE(computed->has_pixels());
    EXPECT_EQ(computed->width(), 100) << "the size stays known";
    EXPECT_NEAR(computed->image().get_pixel(5, 5).g, 1.0, 1e-9);
    EXPECT_EQ(remade, 1);
    EXPECT_FALSE(computed->lost());

    // A picture nobody can make again keeps its pixels whatever a renderer asks.
    auto plain = picture();
    plain->drop_pixels();
    EXPECT_TRUE(plain->has_pixels());

    // A cached bake may drop them; without a renderer holding them it is lost, and a miss asks
    // for a new bake.
    PictureCache cache(10 * ONE);
    cache.put("road", picture());
    TextureRef baked = cache.get("road");
    baked->drop_pixels();
    EXPECT_TRUE(baked->lost());
    baked.reset();
    EXPECT_EQ(cache.get("road"), nullptr);
    EXPECT_FALSE(cache.contains("road"));
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(PictureCache, AGlyphPageAWindowTookIsMadeAgainWithEveryGlyphAndUploadedAnew) {
    eng::GlyphAtlas atlas;
    const uint8_t solid[4] = {255, 255, 255, 255}, half[4] = {128, 128, 128, 128};
    const eng::GlyphAtlas::Placement first = atlas.add(solid, 2, 2, 2);
    const TextureRef page = first.page;
    const uint64_t uploaded = page->image().version();
    page->drop_pixels(); // what a window renderer does once it holds the picture
    ASSERT_FALSE(page->has_pixels());

    const eng::GlyphAtlas::Placement second = atlas.add(half, 2, 2, 2);
    ASSERT_EQ(second.page, page);
    const Image& image = page->image();
    EXPECT_GT(image.version(), uploaded) << "the renderer's copy lacks the new glyph: it must upload again";
    auto alpha = [&image](const eng::GlyphAtlas::Placement& p) {
        const eng::Color c = image.get_pixel(int(p.source.position.x) + eng::GlyphAtlas::PADDING,
                                             int(p.source.position.y) + eng::GlyphAtlas::PADDING);
        EXPECT_EQ(c.r + c.g + c.b, 3.0) << "white";
        return c.a;
    };
    EXPECT_DOUBLE_EQ(alpha(first), 1.0) << "the glyph from before the drop";
    EXPECT_NEAR(alpha(second), 128 / 255.0, 1e-9);

    // With a renderer's copy of the dropped page, new glyphs wait for it as their rectangles
    // alone, neighbours merged; a whole page made before that renderer took them (another one
    // reads it) is new to its copy.
    const std::vector<uint8_t> column(100 * 400, 255), square(30 * 30, 128);
    atlas.add(column.data(), 100, 400, 100); // a tall shelf between the first one and the next
    int copy = 0;
    page->gpu_handle = &copy;
    page->gpu_version = page->version();
    page->drop_pixels();
    const eng::GlyphAtlas::Placement third = atlas.add(half, 2, 2, 2), fourth = atlas.add(half, 2, 2, 2);
    const eng::GlyphAtlas::Placement far = atlas.add(square.data(), 30, 30, 30);
    EXPECT_FALSE(page->has_pixels());
    auto area = [](const eng::GlyphAtlas::Placement& p) {
        return eng::PixelRect{int(p.source.position.x), int(p.source.position.y), int(p.source.size.x),
                              int(p.source.size.y)};
    };
    const eng::PixelRect side_by_side{area(third).x, area(third).y, area(third).w + area(fourth).w, area(third).h};
    ASSERT_EQ(area(fourth).x, area(third).x + area(third).w);
    ASSERT_EQ(page->held_areas_changed(), (std::vector<eng::PixelRect>{side_by_side, area(far)}))
        << "each glyph with its padding, the two side by side as one, the one below the tall shelf apart";
    for (const eng::PixelRect& r : page->held_areas_changed()) {
        const Image part = page->make_area(r);
        ASSERT_EQ(std::pair(part.width(), part.height()), std::pair(r.w, r.h));
        EXPECT_EQ(part.get_pixel(0, 0).a, 0.0) << "the padding";
        EXPECT_NEAR(part.get_pixel(r.w - 1 - eng::GlyphAtlas::PADDING, eng::GlyphAtlas::PADDING).a, 128 / 255.0, 1e-9);
    }
    EXPECT_NE(page->image().version(), 0u);
    EXPECT_NE(page->version(), page->gpu_version) << "the copy lacks the rows it did not take";
    page->gpu_handle = nullptr;
}
