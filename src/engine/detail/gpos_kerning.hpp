// Pair kerning from an OpenType font's GPOS table (the 'kern' feature's pair adjustments), for
// faces that keep their kerning only there: FreeType's own kerning reads the older 'kern' table.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace eng {

class GposKerning {
public:
    GposKerning() = default;
    // Reads the table's bytes; a table that is missing, malformed or has no kerning leaves it empty.
    explicit GposKerning(std::vector<uint8_t> gpos);

    bool empty() const { return subtables_.empty(); }
    // The advance adjustment after `left` when `right` follows, in font units.
    int pair(uint16_t left, uint16_t right) const;

private:
    struct Subtable {
        uint32_t offset; // of the PairPos subtable within the table
    };
    int _lookup(uint16_t left, uint16_t right) const;
    bool _subtable(uint32_t at, uint16_t left, uint16_t right, int& value) const;

    std::vector<uint8_t> data_;
    // Lookups in order, each a list of subtables tried in order until one applies.
    std::vector<std::vector<Subtable>> lookups_;
    std::vector<Subtable> subtables_; // all of them, only to tell whether there is anything
    mutable std::unordered_map<uint32_t, int16_t> cache_;
};

} // namespace eng
