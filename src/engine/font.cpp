// FreeType fonts. Widths come straight from the design units (linear in the size), so measuring
// a text at many sizes, as text fitting does, never rasterises anything; glyph bitmaps are made
// on first use and kept in the font's atlas.
#include "engine/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "engine/detail/glyph_atlas.hpp"
#include "engine/detail/gpos_kerning.hpp"
#include "engine/detail/system_font.hpp"
#include "engine/log.hpp"
#include "engine/utf8.hpp"

namespace eng {

namespace detail {
extern const unsigned char BUILTIN_FONT[];
extern const std::size_t BUILTIN_FONT_SIZE;
} // namespace detail

namespace {

// Past this a glyph bitmap would be larger than any screen; bigger sizes draw at this size.
constexpr int MAX_SIZE = 1024;
// Emboldening strength 1.0 thickens every stroke by 1/16 of the font size (26.6 units:
// embolden * size * 64 / 16). At 0.55 a 100-px line gains about 3.4 px of stroke, which reads
// as the next weight up on a condensed bold face without closing its counters.
constexpr double EMBOLDEN_PER_SIZE = 1.0 / 16.0;
// A fallback chain deeper than this is taken as a mistake (or a loop) and cut.
constexpr int MAX_FALLBACK_DEPTH = 8;

int clamp_size(int size) { return std::min(size, MAX_SIZE); }

// The FreeType library outlives every face made with it: each face holds a reference.
struct Library {
    FT_Library ft = nullptr;
    FT_Stroker stroker = nullptr;
    Library() {
        if (FT_Init_FreeType(&ft) != 0) {
            ft = nullptr;
            log_warning("font: FreeType does not start");
        } else if (FT_Stroker_New(ft, &stroker) != 0) {
            stroker = nullptr;
        }
    }
    ~Library() {
        if (stroker) FT_Stroker_Done(stroker);
        if (ft) FT_Done_FreeType(ft);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

std::shared_ptr<Library> library() {
    static std::shared_ptr<Library> lib = std::make_shared<Library>();
    return lib;
}

struct Face {
    std::shared_ptr<Library> lib;
    FT_Face ft = nullptr;
    int pixel_size = 0;
    double units_per_em = 1000.0;
    GposKerning gpos;

    ~Face() {
        if (ft) FT_Done_Face(ft);
    }
    bool use_size(int px) {
        if (pixel_size == px) return true;
        if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(px)) != 0) return false;
        pixel_size = px;
        return true;
    }
};

// Takes ownership of a freshly opened face; nullptr (and a warning) when it cannot serve.
std::shared_ptr<Face> adopt_face(std::shared_ptr<Library> lib, FT_Face ft, const std::string& what) {
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
        FT_Done_Face(ft);
        log_warning("font: %s has no scalable outlines", what.c_str());
        return nullptr;
    }
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    auto face = std::make_shared<Face>();
    face->lib = std::move(lib);
    face->ft = ft;
    face->units_per_em = ft->units_per_EM;
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(ft, TTAG_GPOS, 0, nullptr, &length) == 0 && length > 0) {
        std::vector<uint8_t> table(length);
        if (FT_Load_Sfnt_Table(ft, TTAG_GPOS, 0, table.data(), &length) == 0)
            face->gpos = GposKerning(std::move(table));
    }
    return face;
}

std::shared_ptr<Face> open_file(const std::string& path, int index) {
    auto lib = library();
    if (!lib->ft) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(lib->ft, path.c_str(), index, &ft) != 0) {
        log_warning("font not loaded: %s", path.c_str());
        return nullptr;
    }
    return adopt_face(std::move(lib), ft, "'" + path + "'");
}

// Which face draws a code point, and with what synthetic changes.
struct Resolved {
    std::shared_ptr<Face> face;
    FT_UInt index = 0;
    double embolden = 0.0;
    double shear = 0.0;
    double advance_em = 0.0; // advance in ems, before emboldening
};

struct GlyphBitmap {
    // Not held: the atlas tells a page it may let go by nobody but itself holding it. A page it
    // has let go is a glyph to make again.
    std::weak_ptr<Texture> page;
    bool drawn = false; // has a page at all (a space has none)
    Rect2 source;
    Vec2 offset; // from the pen on the baseline to the top-left of source
};

class FtFont final : public Font {
public:
    // A font and its variations share one atlas: their pages fill together.
    FtFont(std::shared_ptr<Face> face, double embolden, double shear, std::vector<FontRef> fallbacks,
           std::shared_ptr<GlyphAtlas> atlas = std::make_shared<GlyphAtlas>())
        : face_(std::move(face)), embolden_(embolden), shear_(shear), fallbacks_(std::move(fallbacks)),
          atlas_(std::move(atlas)) {}

    FontRef variation(double embolden, double shear, std::vector<FontRef> fallbacks) const override {
        return std::make_shared<FtFont>(face_, embolden_ + embolden, shear_ + shear,
                                        fallbacks.empty() ? fallbacks_ : std::move(fallbacks), atlas_);
    }

    double measure(const std::string& utf8, int size) const override {
        if (size <= 0 || utf8.empty()) return 0.0;
        // Every term of the width is proportional to the size, so the width in ems serves every
        // size; text fitting measures one text at size after size, and the HUD the same few texts
        // every frame. Texts made at run time come and go, so the memo starts afresh past a bound.
        // The text measured last is kept aside too: fitting asks for it size after size.
        if (utf8 != last_measured_) {
            auto it = measured_ems_.find(utf8);
            if (it == measured_ems_.end()) {
                double em = 0.0;
                const Resolved* prev = nullptr;
                _walk(utf8, [&](char32_t, const Resolved& r) {
                    em += _kerning(prev, r, 1) + _advance(r, 1);
                    prev = &r;
                });
                if (measured_ems_.size() >= MAX_MEASURED) measured_ems_.clear();
                it = measured_ems_.emplace(utf8, em).first;
            }
            last_measured_ = utf8;
            last_em_ = it->second;
        }
        return last_em_ * clamp_size(size);
    }

    double ascent(int size) const override {
        return size <= 0 ? 0.0 : face_->ft->ascender / face_->units_per_em * clamp_size(size);
    }
    double descent(int size) const override {
        return size <= 0 ? 0.0 : -face_->ft->descender / face_->units_per_em * clamp_size(size);
    }

    void layout_line(const std::string& utf8, int size, Vec2 origin, std::vector<GlyphQuad>& out,
                     int outline) const override {
        if (size <= 0 || utf8.empty()) return;
        size = clamp_size(size);
        outline = std::clamp(outline, 0, 255);
        double pen = origin.x;
        // Whole-pixel glyph placement keeps stems crisp; the pen itself keeps its fractions so
        // the line's width matches measure().
        const double baseline = std::floor(origin.y + 0.5);
        const Resolved* prev = nullptr;
        _walk(utf8, [&](char32_t cp, const Resolved& r) {
            pen += _kerning(prev, r, size);
            const GlyphBitmap& g = _bitmap(cp, r, size, outline);
            if (TextureRef page = g.page.lock()) {
                Vec2 at{std::floor(pen + 0.5) + g.offset.x, baseline + g.offset.y};
                out.push_back({std::move(page), Rect2(at, g.source.size), g.source});
            }
            pen += _advance(r, size);
            prev = &r;
        });
    }

private:
    template <class F> void _walk(const std::string& utf8, F&& visit) const {
        size_t i = 0;
        while (i < utf8.size()) {
            char32_t cp = decode_utf8(utf8, i);
            // Control characters have no glyph here: line breaks are the label's business.
            if (cp < 0x20 || cp == 0x7F) continue;
            visit(cp, _resolve(cp));
        }
    }

    // Finds the face that has the glyph: this font's own, then each fallback in order (with
    // its own fallbacks). This font's emboldening and shear apply to borrowed glyphs too, so a
    // symbol from another face matches the weight and slant of the text around it.
    bool _find(char32_t cp, Resolved& r, int depth) const {
        FT_UInt index = FT_Get_Char_Index(face_->ft, FT_ULong(cp));
        if (index != 0) {
            r.face = face_;
            r.index = index;
            r.embolden = embolden_;
            r.shear = shear_;
            return true;
        }
        if (depth >= MAX_FALLBACK_DEPTH) return false;
        for (const FontRef& fb : fallbacks_) {
            const auto* ft = dynamic_cast<const FtFont*>(fb.get());
            if (ft && ft->_find(cp, r, depth + 1)) {
                r.embolden += embolden_;
                r.shear += shear_;
                return true;
            }
        }
        return false;
    }

    const Resolved& _resolve(char32_t cp) const {
        // Most of a text is ASCII and Latin-1 (accents, the middle dot): found without hashing.
        if (cp < latin1_.size() && latin1_[cp]) return *latin1_[cp];
        auto it = resolved_.find(cp);
        if (it != resolved_.end()) return it->second;
        Resolved r;
        if (!_find(cp, r, 0)) {
            // Nobody has it: this face's "missing glyph" box, which is what a reader expects.
            r.face = face_;
            r.index = 0;
            r.embolden = embolden_;
            r.shear = shear_;
        }
        FT_Fixed units = 0;
        if (FT_Get_Advance(r.face->ft, r.index, FT_LOAD_NO_SCALE, &units) == 0)
            r.advance_em = double(units) / r.face->units_per_em;
        const Resolved& kept = resolved_.emplace(cp, std::move(r)).first->second;
        if (cp < latin1_.size()) latin1_[cp] = &kept; // the map's elements stay where they are
        return kept;
    }

    static double _advance(const Resolved& r, double size) {
        return r.advance_em * size + std::max(0.0, r.embolden) * EMBOLDEN_PER_SIZE * size;
    }

    // Kerning only between glyphs of one face. Modern fonts keep it in GPOS; older ones (and
    // some that carry both) in the 'kern' table, which is the second choice.
    static double _kerning(const Resolved* prev, const Resolved& r, double size) {
        if (!prev || prev->face != r.face) return 0.0;
        const Face& face = *r.face;
        if (!face.gpos.empty() && prev->index <= 0xFFFF && r.index <= 0xFFFF)
            return face.gpos.pair(uint16_t(prev->index), uint16_t(r.index)) / face.units_per_em * size;
        if (!FT_HAS_KERNING(face.ft)) return 0.0;
        FT_Vector k{0, 0};
        if (FT_Get_Kerning(face.ft, prev->index, r.index, FT_KERNING_UNSCALED, &k) != 0) return 0.0;
        return double(k.x) / face.units_per_em * size;
    }

    const GlyphBitmap& _bitmap(char32_t cp, const Resolved& r, int size, int outline) const {
        const uint64_t key = uint64_t(cp) | (uint64_t(size) << 21) | (uint64_t(outline) << 32);
        auto it = bitmaps_.find(key);
        if (it != bitmaps_.end()) {
            if (!it->second.drawn) return it->second;
            if (TextureRef page = it->second.page.lock(); page && atlas_->use(page.get())) return it->second;
            it->second = _rasterise(r, size, outline); // its page was let go
            return it->second;
        }
        GlyphBitmap made = _rasterise(r, size, outline);
        return bitmaps_.emplace(key, std::move(made)).first->second;
    }

    GlyphBitmap _rasterise(const Resolved& r, int size, int outline) const {
        GlyphBitmap out;
        Face& face = *r.face;
        if (!face.use_size(size)) return out;
        // Unhinted outlines: hinting would fight the shear and the emboldening.
        if (FT_Load_Glyph(face.ft, r.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return out;
        FT_GlyphSlot slot = face.ft->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (r.embolden > 0.0) {
                const double strength = r.embolden * EMBOLDEN_PER_SIZE * size * 64; // 26.6 pixels
                FT_Outline_Embolden(&slot->outline, FT_Pos(std::lround(strength)));
            }
            if (r.shear != 0.0) {
                // FreeType's y points up, so the screen's x' = x - shear * y_down is x + shear * y_up.
                FT_Matrix m{0x10000, FT_Fixed(std::lround(r.shear * 65536.0)), 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &m);
            }
        }
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(slot, &glyph) != 0) return out;
        if (outline > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE && face.lib->stroker) {
            FT_Stroker_Set(face.lib->stroker, FT_Fixed(outline) * 64, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_StrokeBorder(&glyph, face.lib->stroker, 0, 1);
        }
        if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bm = bg->bitmap;
            if (bm.width > 0 && bm.rows > 0 && bm.buffer) {
                std::vector<uint8_t> gray;
                const uint8_t* rows = _coverage(bm, gray);
                int pitch = bm.pixel_mode == FT_PIXEL_MODE_GRAY ? bm.pitch : int(bm.width);
                auto placed = atlas_->add(rows, int(bm.width), int(bm.rows), pitch);
                out.page = placed.page;
                out.drawn = true;
                out.source = placed.source;
                out.offset = {double(bg->left - GlyphAtlas::PADDING), double(-bg->top - GlyphAtlas::PADDING)};
            }
        }
        FT_Done_Glyph(glyph);
        return out;
    }

    // The top row of an 8-bit coverage bitmap; other pixel modes are converted into `scratch`.
    static const uint8_t* _coverage(const FT_Bitmap& bm, std::vector<uint8_t>& scratch) {
        const ptrdiff_t pitch = bm.pitch;
        const uint8_t* top = pitch >= 0 ? bm.buffer : bm.buffer - pitch * ptrdiff_t(bm.rows - 1);
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) return top;
        scratch.assign(size_t(bm.width) * bm.rows, 0);
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                const uint8_t* row = top + ptrdiff_t(y) * pitch;
                const bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] != 0;
                scratch[size_t(y) * bm.width + x] = on ? 255 : 0;
            }
        return scratch.data();
    }

    std::shared_ptr<Face> face_;
    double embolden_;
    double shear_;
    std::vector<FontRef> fallbacks_;
    mutable std::unordered_map<char32_t, Resolved> resolved_;
    mutable std::array<const Resolved*, 256> latin1_{};
    mutable std::unordered_map<uint64_t, GlyphBitmap> bitmaps_;
    std::shared_ptr<GlyphAtlas> atlas_;
    static constexpr size_t MAX_MEASURED = 512;
    mutable std::unordered_map<std::string, double> measured_ems_;
    mutable std::string last_measured_;
    mutable double last_em_ = 0.0;
};

// What builtin() gives if even the compiled-in face cannot be opened: text takes no room and
// draws nothing, but nothing that asks for a font has to handle a missing one.
class EmptyFont final : public Font {
public:
    FontRef variation(double, double, std::vector<FontRef>) const override { return std::make_shared<EmptyFont>(); }
    double measure(const std::string&, int) const override { return 0.0; }
    double ascent(int) const override { return 0.0; }
    double descent(int) const override { return 0.0; }
    void layout_line(const std::string&, int, Vec2, std::vector<GlyphQuad>&, int) const override {}
};

} // namespace

FontRef Font::load(const std::string& path) {
    auto face = open_file(path, 0);
    if (!face) return nullptr;
    return std::make_shared<FtFont>(std::move(face), 0.0, 0.0, std::vector<FontRef>{});
}

FontRef Font::system(const std::string& family) {
    // One face per family for the program's life: finding it is not free.
    static std::map<std::string, FontRef> cache;
    if (auto it = cache.find(family); it != cache.end()) return it->second;
    FontRef font;
    std::string file;
    int index = 0;
    if (detail::find_system_font(family, file, index))
        if (auto face = open_file(file.c_str(), index))
            font = std::make_shared<FtFont>(std::move(face), 0.0, 0.0, std::vector<FontRef>{});
    if (!font) log_warning("no system font for '%s'", family.c_str());
    cache.emplace(family, font);
    return font;
}

FontRef Font::builtin() {
    static FontRef font = [] {
        auto lib = library();
        FT_Face ft = nullptr;
        std::shared_ptr<Face> face;
        if (lib->ft &&
            FT_New_Memory_Face(lib->ft, detail::BUILTIN_FONT, FT_Long(detail::BUILTIN_FONT_SIZE), 0, &ft) == 0)
            face = adopt_face(lib, ft, "the built-in font");
        if (!face) {
            log_warning("the built-in font does not open: no text will show");
            return FontRef(std::make_shared<EmptyFont>());
        }
        return FontRef(std::make_shared<FtFont>(std::move(face), 0.0, 0.0, std::vector<FontRef>{}));
    }();
    return font;
}

} // namespace eng
