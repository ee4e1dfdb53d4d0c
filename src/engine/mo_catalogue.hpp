// A compiled message catalogue (.mo, as msgfmt writes it) read by our own code: every offset and
// length is checked against the file before it is followed, so a damaged or hostile catalogue is
// refused with a reason instead of being read out of bounds. Both byte orders; no hash table needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng {

class MoCatalogue {
public:
    // Far beyond any catalogue of ours (a few thousand texts, tens of KB): a file past these is
    // refused before anything is allocated for it.
    static constexpr size_t MAX_BYTES = size_t(8) << 20;
    static constexpr uint32_t MAX_STRINGS = 1u << 16;

    // The catalogue in `bytes`; nothing when they are not a readable catalogue, `error` then says why.
    static std::optional<MoCatalogue> parse(std::string_view bytes, std::string* error = nullptr);
    // The catalogue in the file at `path`; nothing when it is missing (`error` left empty) or
    // unreadable (`error` says why).
    static std::optional<MoCatalogue> load(const std::string& path, std::string* error = nullptr);

    // The translation of `original`, or null when the catalogue has none (or an empty one).
    const std::string* find(const std::string& original) const;
    size_t size() const { return texts_.size(); }

private:
    std::unordered_map<std::string, std::string> texts_;
};

} // namespace eng
