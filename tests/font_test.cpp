// Fonts: measuring, the fallback chain, synthetic weight and slant, outlines, broken text and
// the atlas: bounded, and safe for the draw lists recorded from it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ft2build.h>
#include <gtest/gtest.h>
#include <set>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "engine/detail/glyph_atlas.hpp"
#include "engine/detail/gpos_kerning.hpp"
#include "engine/font.hpp"
#include "engine/label.hpp"
#include "engine/rng.hpp"
#include "engine/scene_tree.hpp"

using namespace eng;

namespace {

const std::string ROBOTO = std::string(ZELMOR_SOURCE_DIR) + "/assets/fonts/RobotoCondensed-Bold.ttf";
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A font file opened straight with FreeType, to compare against.
struct RawFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit RawFace(const char* path) {
        FT_Init_FreeType(&lib);
        FT_New_Face(lib, path, 0, &face);
    }
    ~RawFace() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    std::vector<uint8_t> gpos() const {
        FT_ULong n = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, nullptr, &n) != 0) return {};
        std::vector<uint8_t> t(n);
        FT_Load_Sfnt_Table(face, TTAG_GPOS, 0, t.data(), &n);
        return t;
    }
    uint16_t glyph(char c) const { return uint16_t(FT_Get_Char_Index(face, FT_ULong(c))); }
};

std::vector<GlyphQuad> lay(const FontRef& f, const std::string& s, int size, int outline = 0) {
    std::vector<GlyphQuad> q;
    f->layout_line(s, size, {0, 0}, q, outline);
    return q;
}

// Coverage of a glyph's atlas region, row by row.
struct Ink {
    int w = 0, h = 0;
    std::vector<int> alpha;
    int at(int x, int y) const { return alpha[size_t(y) * size_t(w) + size_t(x)]; }
    long total() const {
        long t = 0;
        for (int a : alpha) t += a;
        return t;
    }
    // Coverage-weighted mean column of the rows [y0, y1).
    double mean_x(int y0, int y1) const {
        double sum = 0, weight = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                sum += x * at(x, y);
                weight += at(x, y);
            }
        return weight > 0 ? sum / weight : 0;
    }
};

Ink ink(const GlyphQuad& q) {
    Ink k;
    k.w = int(q.source.size.x);
    k.h = int(q.source.size.y);
    const Image& img = q.atlas->image();
    for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x)
            k.alpha.push_back(
                img.data()[(size_t(q.source.position.y + y) * size_t(img.width()) + size_t(q.source.position.x + x)) *
                               4 +
                           3]);
    return k;
}

} // namespace

TEST(Font, MeasureGrowsWithSizeAndText) {
    FontRef f = Font::builtin();
    ASSERT_TRUE(f);
    EXPECT_GT(f->measure("ZELMOR", 40), f->measure("ZELMOR", 20));
    EXPECT_NEAR(f->measure("ZELMOR", 40), 2 * f->measure("ZELMOR", 20), 0.01); // widths are linear in size
    EXPECT_GT(f->measure("ZELMOR!", 40), f->measure("ZELMOR", 40));
    EXPECT_EQ(f->measure("", 40), 0.0);
    EXPECT_EQ(f->measure("ZELMOR", 0), 0.0);
    EXPECT_GT(f->ascent(100), 50.0);
    EXPECT_GT(f->descent(100), 10.0);
    EXPECT_NEAR(f->line_height(100), f->ascent(100) + f->descent(100), 1e-9);

    // The laid-out line spans what measure() says, so centring by measure() centres the ink.
    auto q = lay(f, "HOH", 80);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_NEAR(q.back().dest.end().x - q.front().dest.position.x, f->measure("HOH", 80), 12.0);
}

TEST(Font, BuiltinDrawsWithoutAnyFile) {
    EXPECT_EQ(Font::load("/nonexistent/font.ttf"), nullptr);
    FontRef f = Font::builtin();
    EXPECT_EQ(f, Font::builtin()); // made once
    auto q = lay(f, "ZELMOR", 48);
    ASSERT_EQ(q.size(), 6u);
    for (const auto& g : q) {
        ASSERT_TRUE(g.atlas);
        EXPECT_GT(ink(g).total(), 0);
    }
}

TEST(Font, FallbackChainSuppliesGlyphsTheFaceLacks) {
    FontRef roboto = Font::load(ROBOTO);
    ASSERT_TRUE(roboto);
    FontRef sans = Font::system("Sans-Serif");
    ASSERT_TRUE(sans) << "fontconfig found no sans-serif face (fonts-dejavu-core is a build dependency)";
    FontRef builtin = Font::builtin();
    // Roboto Condensed has no "◈", "♪" or "▶"; DejaVu has all three.
    for (const std::string symbol : {"◈", "♪", "▶"}) {
        SCOPED_TRACE(symbol);
        FontRef chained = roboto->variation(0, 0, {builtin});
        EXPECT_NEAR(chained->measure(symbol, 60), builtin->measure(symbol, 60), 1e-9);
        EXPECT_NE(roboto->measure(symbol, 60), builtin->measure(symbol, 60)); // alone: the missing-glyph box
        // The chain is tried in order, and past a font that also lacks the glyph.
        FontRef via_sans = roboto->variation(0, 0, {roboto, sans, builtin});
        EXPECT_NEAR(via_sans->measure(symbol, 60), sans->measure(symbol, 60), 1e-9);
    }
    // Letters the face has still come from it.
    FontRef chained = roboto->variation(0, 0, {builtin});
    EXPECT_NEAR(chained->measure("ZELMOR", 60), roboto->measure("ZELMOR", 60), 1e-9);
    // A variation without fallbacks of its own keeps those of the font it varies.
    FontRef punch = chained->variation(0.42, 0.24, {});
    EXPECT_EQ(lay(punch, "◈", 60).size(), 1u);
    EXPECT_GT(punch->measure("◈", 60), builtin->measure("◈", 60)); // emboldened like the text around it
}

TEST(Font, EmboldeningWidensAndThickens) {
    FontRef f = Font::builtin();
    FontRef bold = f->variation(0.55, 0, {});
    EXPECT_NEAR(bold->measure("I", 96) - f->measure("I", 96), 0.55 * 96 / 16, 1e-6);
    EXPECT_GT(bold->measure("HELLO", 96), f->measure("HELLO", 96));
    const Ink thin = ink(lay(f, "I", 96)[0]), thick = ink(lay(bold, "I", 96)[0]);
    // The stem of "I" grows by the stroke: count covered columns across its middle row.
    auto stem = [](const Ink& k) {
        int n = 0;
        for (int x = 0; x < k.w; ++x) n += k.at(x, k.h / 2) > 127;
        return n;
    };
    EXPECT_NEAR(stem(thick) - stem(thin), 0.55 * 96 / 16, 1.5);
    EXPECT_GT(thick.total(), thin.total());
}

TEST(Font, ShearLeansTheTopsRight) {
    FontRef f = Font::builtin();
    FontRef slanted = f->variation(0, 0.24, {});
    for (const auto& [font, lean] : {std::pair{f, 0.0}, std::pair{slanted, 0.24}}) {
        const Ink k = ink(lay(font, "l", 100)[0]);
        const int quarter = k.h / 4;
        // Top quarter against bottom quarter, three quarters of the height apart.
        const double shift = k.mean_x(0, quarter) - k.mean_x(k.h - quarter, k.h);
        EXPECT_NEAR(shift, lean * (k.h - quarter), 2.0) << "shear " << lean;
    }
    // The shear moves ink, not the pen: the advance is unchanged.
    EXPECT_NEAR(slanted->measure("lll", 100), f->measure("lll", 100), 1e-9);
}

TEST(Font, OutlineGrowsEveryGlyphAroundTheSamePlace) {
    FontRef f = Font::builtin();
    auto plain = lay(f, "AB", 64), outlined = lay(f, "AB", 64, 4);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(outlined.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(outlined[i].dest.size.x - plain[i].dest.size.x, 8, 1.5);
        EXPECT_NEAR(outlined[i].dest.size.y - plain[i].dest.size.y, 8, 1.5);
        EXPECT_NEAR(outlined[i].dest.center().x, plain[i].dest.center().x, 1.0);
        EXPECT_NEAR(outlined[i].dest.center().y, plain[i].dest.center().y, 1.0);
    }
}

TEST(Font, MalformedUtf8NeverBreaksTheLine) {
    FontRef f = Font::builtin();
    const double replaced = f->measure("A\xEF\xBF\xBD"
                                       "B",
                                       40); // "A", U+FFFD, "B"
    const struct {
        const char* bytes;
        int marks; // replacement characters expected between A and B
    } cases[] = {
        {"A\xFF"
         "B",
         1}, // never valid
        {"A\x80"
         "B",
         1}, // a lone continuation byte
        {"A\xC3"
         "B",
         1}, // cut two-byte sequence
        {"A\xE2\x82"
         "B",
         1}, // cut three-byte sequence: one mark, not two
        {"A\xC0\xAF"
         "B",
         2}, // overlong "/"
        {"A\xED\xA0\x80"
         "B",
         3}, // a surrogate
        {"A\xF4\x90\x80\x80"
         "B",
         4}, // beyond U+10FFFF
    };
    const double mark = replaced - f->measure("AB", 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_NEAR(f->measure(c.bytes, 40), f->measure("AB", 40) + c.marks * mark, 1.0);
        EXPECT_EQ(lay(f, c.bytes, 40).size(), size_t(2 + c.marks));
    }
    // Cut at the very end, and nothing but garbage.
    EXPECT_GT(f->measure("AB\xF0\x9F", 40), f->measure("AB", 40));
    EXPECT_GT(f->measure("\xF8\xF9\xFA\xFB", 40), 0.0);
    // Control characters take no room (line breaks belong to the label).
    EXPECT_NEAR(f->measure("A\nB\t", 40), f->measure("AB", 40), 1e-9);
}

// Large glyphs at size after size, as a long session's fitted texts: many pages' worth. Each is
// handed to `seen` as it is laid.
template <class F> void lay_many_sizes(const FontRef& f, F&& seen) {
    for (int size = 60; size <= 320; size += 20)
        for (char c = 'A'; c <= 'z'; ++c)
            if (std::isalpha(static_cast<unsigned char>(c))) {
                const auto q = lay(f, std::string(1, c), size);
                ASSERT_EQ(q.size(), 1u);
                seen(q[0], std::string(1, c), size);
            }
}

TEST(Font, AtlasHoldsAFewPagesWhileEveryGlyphADrawListHoldsKeepsItsPixels) {
    FontRef f = Font::load(ROBOTO);    // a fresh atlas
    const auto held = lay(f, "Q", 40); // as a recorded draw list holds it, never laid again
    ASSERT_EQ(held.size(), 1u);
    const Ink before = ink(held[0]);
    // Each page seen, with the first glyph laid on it and its pixels.
    struct Seen {
        std::weak_ptr<Texture> page;
        std::string text;
        int size;
        Ink pixels;
    };
    std::vector<Seen> pages;
    lay_many_sizes(f, [&](const GlyphQuad& q, const std::string& text, int size) {
        if (std::none_of(pages.begin(), pages.end(), [&](const Seen& p) { return p.page.lock() == q.atlas; }))
            pages.push_back({q.atlas, text, size, ink(q)});
    });
    ASSERT_GT(pages.size(), GlyphAtlas::MAX_PAGES + 1);
    const auto alive = std::count_if(pages.begin(), pages.end(), [](const Seen& p) { return !p.page.expired(); });
    EXPECT_LE(size_t(alive), GlyphAtlas::MAX_PAGES) << "the pages nothing held went, not the held one";
    // The held glyph is where it was, and laid again it is found there; a glyph whose page was let
    // go is made anew, the same.
    EXPECT_EQ(ink(held[0]).alpha, before.alpha);
    EXPECT_EQ(lay(f, "Q", 40)[0].atlas, held[0].atlas);
    for (const Seen& p : pages) {
        if (!p.page.expired()) continue;
        const auto again = lay(f, p.text, p.size);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(ink(again[0]).alpha, p.pixels.alpha) << p.text << " at " << p.size;
    }
}

TEST(Font, WhenEveryPageIsHeldTheOneUsedLongestAgoGoes) {
    FontRef f = Font::load(ROBOTO);
    const auto kept = lay(f, "K", 40);
    std::vector<GlyphQuad> held; // a glyph of every page, as draw lists on screen hold them
    lay_many_sizes(f, [&](const GlyphQuad& q, const std::string&, int) {
        if (std::none_of(held.begin(), held.end(), [&](const GlyphQuad& h) { return h.atlas == q.atlas; }))
            held.push_back(q);
        // "K" laid again after each, as a label re-recorded every frame.
        const auto k = lay(f, "K", 40);
        ASSERT_EQ(k[0].atlas, kept[0].atlas) << "a glyph in use stays where it is";
        ASSERT_EQ(k[0].source, kept[0].source);
    });
    EXPECT_GT(held.size(), GlyphAtlas::MAX_PAGES + 1);
}

// A long session: a label shown once and hidden since, one on screen and one whose text has a
// page of its own, while texts at ever new sizes fill page after page, each held by what draws it.
TEST(Font, APageLetGoWhileLabelsDrawFromItGoesOnceTheyRecordAgainHiddenOnesToo) {
    FontRef f = Font::load(ROBOTO);
    SceneTree tree;
    auto* root = tree.set_root(std::make_unique<Node>());
    auto label = [&](const char* text, int size) {
        auto* l = root->make_child<Label>(text);
        l->font = f;
        l->font_size = size;
        return l;
    };
    Label *hidden = label("Q", 40), *shown = label("Q", 40);
    hidden->draw_list();
    hidden->visible = false;
    const std::vector<Vertex> before = shown->draw_list().vertices;
    const std::weak_ptr<Texture> first = shown->draw_list().batches.at(0).texture;
    std::vector<GlyphQuad> held;
    lay_many_sizes(f, [&](const GlyphQuad& q, const std::string&, int) {
        if (std::none_of(held.begin(), held.end(), [&](const GlyphQuad& h) { return h.atlas == q.atlas; }))
            held.push_back(q);
    });
    ASSERT_GT(held.size(), GlyphAtlas::MAX_PAGES + 1);
    ASSERT_TRUE(first.lock() && first.lock()->retired()) << "let go, still held by the labels";
    Label* fresh = label("Z", 300); // on the newest page, which the atlas keeps
    fresh->draw_list();
    const size_t fresh_redraws = fresh->redraw_count();
    held.clear();

    tree.step(1.0 / 60);
    EXPECT_TRUE(first.expired()) << "nothing holds the let-go page any more";
    EXPECT_EQ(fresh->redraw_count(), fresh_redraws) << "a recording from a kept page stays";
    // The shown label draws the same glyph again, from a page the atlas holds.
    const DrawList& after = shown->draw_list();
    ASSERT_EQ(after.batches.size(), 1u);
    EXPECT_FALSE(after.batches[0].texture->retired());
    ASSERT_EQ(after.vertices.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(after.vertices[i].x, before[i].x);
        EXPECT_FLOAT_EQ(after.vertices[i].y, before[i].y);
    }
    EXPECT_FALSE(hidden->draw_list().batches.at(0).texture->retired()) << "and so does the hidden one, when shown";
}

TEST(Font, AVariationFillsTheSamePagesAndItsGlyphsAreMadeAgainWhenOneGoes) {
    FontRef plain = Font::load(ROBOTO), slanted = plain->variation(0.4, 0.2, {});
    auto q = lay(plain, "Q", 40);
    const Ink before = ink(q[0]);
    const std::weak_ptr<Texture> first_page = q[0].atlas;
    EXPECT_EQ(lay(slanted, "Q", 40)[0].atlas, q[0].atlas) << "one atlas";
    q.clear();
    // The variation's glyphs fill page after page; nothing holds the first one.
    lay_many_sizes(slanted, [](const GlyphQuad&, const std::string&, int) {});
    EXPECT_TRUE(first_page.expired());
    const auto again = lay(plain, "Q", 40);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(ink(again[0]).alpha, before.alpha) << "made again on a page the atlas holds";
}

TEST(Font, KerningComesFromGposWhereTheFaceKeepsIt) {
    // Roboto Condensed has no 'kern' table; its pairs are in GPOS only.
    FontRef roboto = Font::load(ROBOTO);
    ASSERT_TRUE(roboto);
    for (const std::string pair : {"AV", "LT", "P.", "To"}) {
        SCOPED_TRACE(pair);
        EXPECT_LT(roboto->measure(pair, 100),
                  roboto->measure(pair.substr(0, 1), 100) + roboto->measure(pair.substr(1), 100) - 2.0);
    }
    EXPECT_NEAR(roboto->measure("HH", 100), 2 * roboto->measure("H", 100), 1e-9);

    // DejaVu carries the same kerning in both tables: the GPOS reading must agree with
    // FreeType's reading of the 'kern' table, pair by pair.
    RawFace dejavu(DEJAVU);
    ASSERT_TRUE(dejavu.face);
    ASSERT_TRUE(FT_HAS_KERNING(dejavu.face));
    GposKerning gpos(dejavu.gpos());
    ASSERT_FALSE(gpos.empty());
    const std::string letters = "ATVWYLPFKRaeoyv.,-'";
    int kerned = 0;
    for (char a : letters)
        for (char b : letters) {
            FT_Vector k{0, 0};
            FT_Get_Kerning(dejavu.face, dejavu.glyph(a), dejavu.glyph(b), FT_KERNING_UNSCALED, &k);
            EXPECT_EQ(gpos.pair(dejavu.glyph(a), dejavu.glyph(b)), k.x) << a << b;
            kerned += k.x != 0;
        }
    EXPECT_GT(kerned, 50);
}

TEST(Font, CutOrCorruptKerningTablesOnlyMeanNoKerning) {
    RawFace dejavu(DEJAVU);
    const std::vector<uint8_t> table = dejavu.gpos();
    ASSERT_GT(table.size(), 1000u);
    const uint16_t a = dejavu.glyph('A'), v = dejavu.glyph('V');
    // Cut anywhere (the sanitizer build catches any read past the end).
    for (size_t n = 0; n < table.size(); n += 1 + n / 16) {
        GposKerning cut(std::vector<uint8_t>(table.begin(), table.begin() + std::ptrdiff_t(n)));
        (void)cut.pair(a, v);
    }
    // Scrambled offsets and counts.
    Rng rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> broken = table;
        for (int k = 0; k < 8; ++k)
            broken[rng.next_u32() % std::min<size_t>(broken.size(), 4096)] = uint8_t(rng.next_u32());
        GposKerning g(std::move(broken));
        for (uint16_t left = a; left < a + 4; ++left) (void)g.pair(left, v);
    }
    const GposKerning none(std::vector<uint8_t>{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.pair(a, v), 0);
}
