// Every read is bounds-checked: a font file is outside input, and a broken table must only
// mean "no kerning", never a read past its end.
#include "engine/detail/gpos_kerning.hpp"

#include <algorithm>
#include <bit>

namespace eng {

namespace {

// OpenType's GPOS lookup types for pair adjustment and for extension, a wrapper that reaches a
// subtable of another type through a 32-bit offset.
constexpr uint16_t LOOKUP_PAIR = 2, LOOKUP_EXTENSION = 9;
// Far more than any real font has; a bound on the work a corrupt count can cause.
constexpr uint32_t MAX_LOOKUPS = 512, MAX_SUBTABLES = 4096;

// Big-endian reads at byte offsets into the table. A read past the end gives 0, which the callers
// take as an empty count or an unknown format. It holds only a reference, so the bytes must
// outlive it.
struct Reader {
    const std::vector<uint8_t>& d;
    // Added in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass the check.
    bool ok(uint32_t at, uint32_t n) const { return uint64_t(at) + n <= d.size(); }
    uint16_t u16(uint32_t at) const { return ok(at, 2) ? uint16_t(d[at] << 8 | d[at + 1]) : 0; }
    uint32_t u32(uint32_t at) const { return ok(at, 4) ? uint32_t(u16(at)) << 16 | u16(at + 2) : 0; }
    int16_t s16(uint32_t at) const { return int16_t(u16(at)); }

    // Index of the glyph in a coverage table, or -1.
    int coverage(uint32_t at, uint16_t glyph) const {
        const uint16_t format = u16(at), count = u16(at + 2);
        if (format == 1) {
            if (!ok(at + 4, uint32_t(count) * 2)) return -1;
            int lo = 0, hi = int(count) - 1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                const uint16_t g = u16(at + 4 + uint32_t(mid) * 2);
                if (g == glyph) return mid;
                if (g < glyph) lo = mid + 1;
                else hi = mid - 1;
            }
        } else if (format == 2) {
            if (!ok(at + 4, uint32_t(count) * 6)) return -1;
            int lo = 0, hi = int(count) - 1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                // Each range is first glyph, last glyph and the index of the first: for 10 to 20
                // starting at index 5, glyph 12 gives 5 + 2 = 7.
                const uint32_t r = at + 4 + uint32_t(mid) * 6;
                if (glyph < u16(r)) hi = mid - 1;
                else if (glyph > u16(r + 2)) lo = mid + 1;
                else return int(u16(r + 4)) + (glyph - u16(r));
            }
        }
        return -1;
    }

    // The class of the glyph in a class definition table (0 when it is not listed).
    uint16_t class_of(uint32_t at, uint16_t glyph) const {
        const uint16_t format = u16(at);
        if (format == 1) {
            const uint16_t start = u16(at + 2), count = u16(at + 4);
            // Format 1 lists classes for consecutive glyphs: with start 30 and count 4, glyph 32
            // reads the third entry.
            if (glyph >= start && glyph - start < count) return u16(at + 6 + uint32_t(glyph - start) * 2);
        } else if (format == 2) {
            const uint16_t count = u16(at + 2);
            if (!ok(at + 4, uint32_t(count) * 6)) return 0;
            int lo = 0, hi = int(count) - 1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                const uint32_t r = at + 4 + uint32_t(mid) * 6;
                if (glyph < u16(r)) hi = mid - 1;
                else if (glyph > u16(r + 2)) lo = mid + 1;
                else return u16(r + 4);
            }
        }
        return 0;
    }
};

// Each set bit in the low byte stands for one 16-bit field, so format 0x0005 takes 4 bytes.
uint32_t value_size(uint16_t format) { return uint32_t(std::popcount(unsigned(format & 0xFF))) * 2; }

// The horizontal advance of a value record (0 when the record has none).
int x_advance(const Reader& r, uint32_t at, uint16_t format) {
    // Fields are stored in bit order, so the advance follows whichever of the two placements are
    // present: 2 bytes in for format 0x0005, at the start for 0x0004.
    if (!(format & 0x0004)) return 0;
    return r.s16(at + uint32_t(std::popcount(unsigned(format & 0x0003))) * 2);
}

} // namespace

// Walks from the features to their lookups to the pair subtables and keeps only offsets into
// data_, so data_ must stay unchanged afterwards. Reads go to data_ because gpos has been moved
// from. A table refused here leaves lookups_ empty, and pair() then gives 0.
GposKerning::GposKerning(std::vector<uint8_t> gpos) : data_(std::move(gpos)) {
    const Reader r{data_};
    if (data_.size() < 10 || r.u16(0) != 1) return;
    const uint32_t features = r.u16(6), lookups = r.u16(8);
    // Every lookup that a 'kern' feature uses, whatever the script: the game writes Latin only.
    std::vector<uint16_t> wanted;
    const uint16_t feature_count = r.u16(features);
    for (uint32_t i = 0; i < feature_count && r.ok(features + 2 + i * 6, 6); ++i) {
        const uint32_t rec = features + 2 + i * 6;
        if (!(data_[rec] == 'k' && data_[rec + 1] == 'e' && data_[rec + 2] == 'r' && data_[rec + 3] == 'n')) continue;
        const uint32_t feature = features + r.u16(rec + 4);
        const uint16_t n = r.u16(feature + 2);
        for (uint32_t k = 0; k < n && r.ok(feature + 4 + k * 2, 2); ++k) wanted.push_back(r.u16(feature + 4 + k * 2));
    }
    // Several features may name the same lookup, and _lookup adds up every stored one, so a
    // duplicate would count its kerning twice: 3, 1, 3 becomes 1, 3.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const uint16_t lookup_count = r.u16(lookups);
    for (uint16_t index : wanted) {
        if (index >= lookup_count || lookups_.size() >= MAX_LOOKUPS) continue;
        const uint32_t lookup = lookups + r.u16(lookups + 2 + uint32_t(index) * 2);
        const uint16_t type = r.u16(lookup), sub_count = r.u16(lookup + 4);
        std::vector<Subtable> subs;
        for (uint32_t s = 0; s < sub_count && r.ok(lookup + 6 + s * 2, 2); ++s) {
            uint32_t at = lookup + r.u16(lookup + 6 + s * 2);
            if (type == LOOKUP_EXTENSION) {
                // The wrapper's offset counts from the wrapper itself, so it is added to at; from
                // here on the subtable is handled like a direct one.
                if (r.u16(at) != 1 || r.u16(at + 2) != LOOKUP_PAIR) continue;
                at += r.u32(at + 4);
            } else if (type != LOOKUP_PAIR) {
                continue;
            }
            const uint16_t format = r.u16(at);
            // Sixteen bytes is the fixed header of format 2, the longer of the two. The cap counts
            // the subtables of all lookups together, through subtables_.
            if ((format == 1 || format == 2) && r.ok(at, 16) && subtables_.size() < MAX_SUBTABLES) {
                subs.push_back({at});
                subtables_.push_back({at});
            }
        }
        if (!subs.empty()) lookups_.push_back(std::move(subs));
    }
}

int GposKerning::pair(uint16_t left, uint16_t right) const {
    if (empty()) return 0;
    const uint32_t key = uint32_t(left) << 16 | right;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    // Clamped before it is stored and returned, since a sum over several lookups may not fit
    // int16_t; the first call and later cached ones thus agree.
    const int value = std::clamp(_lookup(left, right), -32768, 32767);
    cache_.emplace(key, int16_t(value));
    return value;
}

int GposKerning::_lookup(uint16_t left, uint16_t right) const {
    int total = 0;
    for (const auto& lookup : lookups_) {
        // Within a lookup the first subtable that holds the pair decides.
        for (const Subtable& s : lookup) {
            int value = 0;
            // A pair found with value 0 also ends this lookup, so an earlier subtable can cancel
            // the kerning a later one would give.
            if (_subtable(s.offset, left, right, value)) {
                total += value;
                break;
            }
        }
    }
    return total;
}

// Returns true when this subtable decides the pair, even with 0, and leaves value alone otherwise.
// Coverage lists left glyphs only; the right one is found in the pair set (format 1) or by its
// class (format 2).
bool GposKerning::_subtable(uint32_t at, uint16_t left, uint16_t right, int& value) const {
    const Reader r{data_};
    const uint16_t format = r.u16(at);
    const int cov = r.coverage(at + r.u16(at + 2), left);
    if (cov < 0) return false;
    const uint16_t f1 = r.u16(at + 4), f2 = r.u16(at + 6);
    const uint32_t s1 = value_size(f1), s2 = value_size(f2);
    if (format == 1) {
        if (uint32_t(cov) >= r.u16(at + 8)) return false;
        const uint32_t set = at + r.u16(at + 10 + uint32_t(cov) * 2);
        const uint16_t count = r.u16(set);
        // A record is the right glyph's id and both value records: with f1 = 4 and f2 = 0 that is
        // 2 + 2 + 0 = 4 bytes. The second value counts towards the size but is not applied.
        const uint32_t rec = 2 + s1 + s2;
        if (!r.ok(set + 2, count * rec)) return false;
        int lo = 0, hi = int(count) - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const uint32_t p = set + 2 + uint32_t(mid) * rec;
            const uint16_t g = r.u16(p);
            if (g == right) {
                value = x_advance(r, p + 2, f1);
                return true;
            }
            if (g < right) lo = mid + 1;
            else hi = mid - 1;
        }
        return false; // covered, but this subtable has no partner for it: the next one may
    }
    // A right glyph in no class gets class 0, which is a real column, so a covered left glyph is
    // normally decided here and later subtables are not asked.
    const uint16_t c1 = r.class_of(at + r.u16(at + 8), left), c2 = r.class_of(at + r.u16(at + 10), right);
    const uint16_t class1_count = r.u16(at + 12), class2_count = r.u16(at + 14);
    if (c1 >= class1_count || c2 >= class2_count) return false;
    // The cells follow the header row by row, one row per left class: with 5 right classes, c1 =
    // 2, c2 = 3 and 2-byte cells, cell 13 starts at at + 16 + 26.
    const uint32_t p = at + 16 + (uint32_t(c1) * class2_count + c2) * (s1 + s2);
    if (!r.ok(p, s1 + s2)) return false;
    value = x_advance(r, p, f1);
    return true;
}

} // namespace eng
