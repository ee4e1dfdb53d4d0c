// The sectioned settings file: "[section]" lines followed by key=value entries whose values are
// typed (64-bit whole numbers, booleans, quoted texts with escapes), kept in insertion order.
// Written atomically with owner-only permissions; whatever it writes it reads back the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/atomic_file.hpp"

namespace eng {

using ConfigValue = std::variant<std::int64_t, bool, std::string>;

class ConfigFile {
public:
    enum class LoadResult { OK, ABSENT, UNPARSEABLE, UNREADABLE };
    // A settings file is a few hundred bytes; one larger than this is not read at all and counts
    // as unreadable (a 50 MB file took seconds and hundreds of megabytes at every read).
    static constexpr size_t MAX_FILE_BYTES = 1 << 20;

    // Section names and keys are one or more of A-Z a-z 0-9 _ - . ; setters refuse anything else
    // (so no name can break the file's layout) and getters find nothing under it.
    static bool is_valid_name(std::string_view name);

    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    // The stored value, or nullptr.
    const ConfigValue* get_value(std::string_view section, std::string_view key) const;
    // Typed reads: the default when the key is missing or holds another type.
    std::int64_t get_int(std::string_view section, std::string_view key, std::int64_t fallback = 0) const;
    bool get_bool(std::string_view section, std::string_view key, bool fallback = false) const;
    std::string get_string(std::string_view section, std::string_view key, std::string_view fallback = {}) const;

    // Stores a value, adding the section and key at the end when new; an existing key keeps its
    // place. False (and nothing changes) when a name is not valid.
    bool set_value(std::string_view section, std::string_view key, ConfigValue value);
    bool set_int(std::string_view section, std::string_view key, std::int64_t value);
    bool set_bool(std::string_view section, std::string_view key, bool value);
    bool set_string(std::string_view section, std::string_view key, std::string_view value);

    // Removes one key (and its section once that is empty); false when it was not there.
    bool erase_section_key(std::string_view section, std::string_view key);
    bool erase_section(std::string_view section);
    void clear();
    bool empty() const { return sections_.empty(); }

    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // The file's text. Sections in order, a blank line between them.
    std::string to_text() const;
    // Replaces the contents with those of `text`. On a syntax error the contents are left empty,
    // false is returned and `error_line` (when given) receives the 1-based line.
    bool parse(std::string_view text, int* error_line = nullptr);
    // The same, keeping every line that reads: the 1-based numbers of those that do not go to
    // dropped_lines() (entries under a section header that does not read go with it). False, and
    // the contents empty, only when lines were dropped and nothing read at all.
    bool parse_keeping_what_reads(std::string_view text);
    // The lines the last parse_keeping_what_reads (or load) left out.
    const std::vector<int>& dropped_lines() const { return dropped_; }

    // Replaces the contents with the file's, keeping every line that reads (each dropped one is
    // said in the log); UNPARSEABLE when nothing of it reads. Anything but OK leaves the contents
    // empty. A file over MAX_FILE_BYTES is UNREADABLE.
    LoadResult load(const std::string& path);
    // Writes the whole file atomically (see write_file_atomic); false when it did not happen. A text
    // over MAX_FILE_BYTES is never written (load would refuse it): the old file stays as it was.
    bool save(const std::string& path, const AtomicWriteOptions& options = {}) const;
    // Whether load would take `text` back; logs why not, naming `path`.
    static bool fits_file(std::string_view text, const std::string& path);

    bool operator==(const ConfigFile& other) const;

private:
    struct Entry {
        std::string key;
        ConfigValue value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> index;
    };

    const Section* _find(std::string_view section) const;
    Section& _section(std::string_view section);
    void _reindex();

    bool _parse(std::string_view text, bool keep_what_reads, int* error_line);

    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;
    std::vector<int> dropped_;
};

// Text escaping used by the file, exposed for tests and tools: backslash escapes for the quote,
// the backslash and control bytes; valid UTF-8 passes through, any other byte above 0x7f is \xNN.
std::string config_quote(std::string_view text);

} // namespace eng
