// The .mo layout: a header of 32-bit words (magic, revision, string count, the offsets of the
// original and the translated string tables, the hash table's size and offset), then per table one
// (length, offset) pair per string. The magic's byte order is the whole file's.
#include "engine/mo_catalogue.hpp"

#include "engine/atomic_file.hpp"

namespace eng {

namespace {

constexpr uint32_t MAGIC = 0x950412de;
constexpr size_t HEADER_WORDS = 7;

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool swapped = false;

    // The word at `at`, or nothing past the end.
    std::optional<uint32_t> word(uint64_t at) const {
        if (at > bytes_.size() || bytes_.size() - at < 4) return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at);
        if (swapped) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
    }
    // String `index` of the table at `table`, its bytes inside the file (without the NUL after them).
    std::optional<std::string_view> string(uint64_t table, uint32_t index) const {
        const uint64_t entry = table + uint64_t(index) * 8;
        const auto length = word(entry);
        const auto offset = word(entry + 4);
        if (!length || !offset) return std::nullopt;
        // msgfmt ends every string with a NUL: one missing means the file was cut or damaged.
        if (*offset >= bytes_.size() || bytes_.size() - *offset <= *length || bytes_[*offset + *length] != '\0')
            return std::nullopt;
        return bytes_.substr(*offset, *length);
    }

private:
    std::string_view bytes_;
};

std::optional<MoCatalogue> fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
}

// A plural entry holds its forms one after another, each ended by a NUL: the first is the key,
// and the first translated form stands for them all (our texts have no plurals of their own).
std::string_view first_form(std::string_view s) { return s.substr(0, s.find('\0')); }

} // namespace

std::optional<MoCatalogue> MoCatalogue::parse(std::string_view bytes, std::string* error) {
    if (error) error->clear();
    if (bytes.size() > MAX_BYTES) return fail(error, "larger than " + std::to_string(MAX_BYTES) + " bytes");
    Reader in(bytes);
    if (bytes.size() < HEADER_WORDS * 4) return fail(error, "shorter than its header");
    if (*in.word(0) != MAGIC) {
        in.swapped = true;
        if (*in.word(0) != MAGIC) return fail(error, "not a message catalogue");
    }
    const uint32_t revision = *in.word(4);
    if (revision >> 16 > 1) return fail(error, "revision " + std::to_string(revision >> 16) + " unknown");
    const uint32_t count = *in.word(8);
    const uint32_t originals = *in.word(12);
    const uint32_t translations = *in.word(16);
    if (count > MAX_STRINGS)
        return fail(error, std::to_string(count) + " strings, more than " + std::to_string(MAX_STRINGS));
    // Both tables whole inside the file before any string is read.
    for (const uint32_t table : {originals, translations})
        if (table > bytes.size() || (bytes.size() - table) / 8 < count)
            return fail(error, "a string table past the end");

    MoCatalogue catalogue;
    catalogue.texts_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto original = in.string(originals, i);
        const auto translation = in.string(translations, i);
        if (!original || !translation)
            return fail(error, "string " + std::to_string(i) + " out of bounds or not ended");
        const std::string_view key = first_form(*original);
        const std::string_view text = first_form(*translation);
        // The empty key is the catalogue's header; an empty translation means "not translated".
        if (key.empty() || text.empty()) continue;
        catalogue.texts_.emplace(key, text);
    }
    return catalogue;
}

std::optional<MoCatalogue> MoCatalogue::load(const std::string& path, std::string* error) {
    if (error) error->clear();
    std::string bytes;
    switch (read_whole_file(path, bytes, MAX_BYTES)) {
    case ReadStatus::OK: return parse(bytes, error);
    case ReadStatus::ABSENT: return std::nullopt;
    case ReadStatus::TOO_LARGE: return fail(error, "larger than " + std::to_string(MAX_BYTES) + " bytes");
    case ReadStatus::FAILED: break;
    }
    return fail(error, "cannot be read");
}

const std::string* MoCatalogue::find(const std::string& original) const {
    auto it = texts_.find(original);
    return it == texts_.end() ? nullptr : &it->second;
}

} // namespace eng
