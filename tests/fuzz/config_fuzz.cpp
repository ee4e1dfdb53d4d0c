// Fuzzes the settings file: any bytes either parse or fail cleanly (leaving nothing behind), read
// keeping what reads they lose only the lines that do not, and whatever the writer produces, from
// parsed files or from arbitrary values, reads back the same.
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "engine/config_file.hpp"
#include "quiet_log.hpp"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void check_round_trip(const eng::ConfigFile& file) {
    const std::string text = file.to_text();
    eng::ConfigFile back;
    check(back.parse(text));
    check(back == file);
    check(back.to_text() == text);
}

// Mostly names the file accepts (so the setters get exercised), sometimes raw bytes.
std::string fuzzed_name(FuzzedDataProvider& in) {
    static constexpr char ALPHABET[] = "abcXYZ019_-.";
    std::string name = in.ConsumeRandomLengthString(12);
    if (in.ConsumeBool())
        for (char& c : name) c = ALPHABET[static_cast<unsigned char>(c) % (sizeof ALPHABET - 1)];
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as a file someone left in the user data directory.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    eng::ConfigFile parsed;
    const bool whole = parsed.parse(bytes);
    if (whole) check_round_trip(parsed);
    else check(parsed.empty());
    // Read as the game reads it, keeping what reads: the same as the strict reading when the
    // whole file reads, and what it keeps is written and read back the same.
    eng::ConfigFile kept;
    if (kept.parse_keeping_what_reads(bytes)) {
        check_round_trip(kept);
        check(kept.dropped_lines().empty() == whole);
        if (whole) check(kept == parsed);
    } else {
        check(kept.empty() && !whole);
    }

    // The bytes as a sequence of edits with arbitrary names and values.
    FuzzedDataProvider in(data, size);
    eng::ConfigFile built;
    while (in.remaining_bytes() > 0) {
        const std::string section = fuzzed_name(in);
        const std::string key = fuzzed_name(in);
        const bool valid = eng::ConfigFile::is_valid_name(section) && eng::ConfigFile::is_valid_name(key);
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: check(built.set_int(section, key, in.ConsumeIntegral<std::int64_t>()) == valid); break;
        case 1: check(built.set_bool(section, key, in.ConsumeBool()) == valid); break;
        case 2:
        case 3: {
            const std::string text = in.ConsumeRandomLengthString(64);
            check(built.set_string(section, key, text) == valid);
            if (valid) check(built.get_string(section, key) == text);
            break;
        }
        case 4: built.erase_section_key(section, key); break;
        default: built.erase_section(section); break;
        }
    }
    check_round_trip(built);
    return 0;
}
