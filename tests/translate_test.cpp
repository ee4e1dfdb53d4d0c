// The translation lookup against the English catalogue built from assets/i18n/en.po, and the
// catalogue reader against catalogues made here, damaged ones among them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "engine/mo_catalogue.hpp"
#include "engine/rng.hpp"
#include "engine/translate.hpp"
#include "support/scratch_files.hpp"

using eng::MoCatalogue;

namespace {

const std::string EN_MO = std::string(ZELMOR_LOCALE_DIR) + "/en/LC_MESSAGES/zelmor.mo";

// A catalogue as msgfmt lays it out (header, the two tables, then the strings), in either byte order.
std::string make_mo(const std::vector<std::pair<std::string, std::string>>& entries, bool big_endian = false) {
    std::string out;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char(big_endian ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    const uint32_t n = uint32_t(entries.size());
    const uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    for (uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, strings}) word(v);
    std::string pool;
    std::vector<std::pair<uint32_t, uint32_t>> spans[2];
    for (int side = 0; side < 2; ++side)
        for (const auto& e : entries) {
            const std::string& s = side == 0 ? e.first : e.second;
            spans[side].push_back({uint32_t(s.size()), strings + uint32_t(pool.size())});
            pool += s;
            pool += '\0';
        }
    for (const auto& table : spans)
        for (auto [length, offset] : table) {
            word(length);
            word(offset);
        }
    return out + pool;
}

// The single-line message ids of the English catalogue's source.
std::vector<std::string> english_ids() {
    std::vector<std::string> ids;
    const std::string po = ::test::read_file(ZELMOR_SOURCE_DIR "/assets/i18n/en.po");
    for (size_t at = po.find("\nmsgid \""); at != std::string::npos; at = po.find("\nmsgid \"", at + 1)) {
        std::string id;
        for (size_t i = at + 8; i < po.size() && po[i] != '"' && po[i] != '\n'; ++i) {
            if (po[i] == '\\' && i + 1 < po.size()) ++i;
            id += po[i];
        }
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

void put_word(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
}

} // namespace

TEST(MoCatalogue, ReadsBothByteOrdersPluralsAndSkipsTheUntranslated) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"PAUSA", "PAUSE"},
        {"♪ MUTO", "♪ MUTED"},
        {std::string("%d SUPPLÌ\0%d SUPPLÌ", 21), std::string("%d SUPPLI\0%d SUPPLIS", 21)},
        {"VUOTO", ""},
    };
    for (bool big : {false, true}) {
        std::string error;
        const auto c = MoCatalogue::parse(make_mo(entries, big), &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->size(), 3u) << "neither the header nor the untranslated";
        ASSERT_TRUE(c->find("PAUSA"));
        EXPECT_EQ(*c->find("PAUSA"), "PAUSE");
        EXPECT_EQ(*c->find("♪ MUTO"), "♪ MUTED");
        EXPECT_EQ(*c->find("%d SUPPLÌ"), "%d SUPPLI");
        EXPECT_EQ(c->find("VUOTO"), nullptr);
        EXPECT_EQ(c->find(""), nullptr);
    }
    const auto built = MoCatalogue::load(EN_MO);
    ASSERT_TRUE(built);
    EXPECT_EQ(*built->find("ARRESTATO"), "BUSTED");
}

TEST(MoCatalogue, RefusesDamageWithAReason) {
    const std::string good = make_mo({{"PAUSA", "PAUSE"}, {"SI", "YES"}});
    struct Row {
        const char* what;
        size_t at;      // the word changed
        uint32_t value; // its new value
    };
    const Row rows[] = {
        {"magic", 0, 0x12345678},
        {"revision", 4, 2u << 16},
        {"a count past the bound", 8, MoCatalogue::MAX_STRINGS + 1},
        {"a count past the tables", 8, 200},
        {"the originals' table past the end", 12, 0xfffffff8},
        {"the translations' table past the end", 16, uint32_t(good.size())},
        {"a length past the end", 28, 0xffffffff},
        {"an offset past the end", 32, uint32_t(good.size()) + 1},
        {"an offset that wraps with its length", 32, 0xfffffffe},
        {"a translation's length", 28 + 16, 1000},
    };
    for (const Row& r : rows) {
        std::string bad = good;
        put_word(bad, r.at, r.value);
        std::string error;
        EXPECT_FALSE(MoCatalogue::parse(bad, &error)) << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
    std::string error;
    EXPECT_FALSE(MoCatalogue::parse(good.substr(0, 20), &error));
    EXPECT_EQ(error, "shorter than its header");
    EXPECT_FALSE(MoCatalogue::parse(std::string(MoCatalogue::MAX_BYTES + 1, '\0'), &error));
}

// The real catalogue cut short at every length and with bits flipped here and there: each is
// read whole or refused, and whatever it holds is safe to look up (the sanitizers watch).
TEST(MoCatalogue, SurvivesTruncationAndBitFlips) {
    const std::string bytes = ::test::read_file(EN_MO);
    ASSERT_GT(bytes.size(), 1000u);
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(MoCatalogue::parse(std::string_view(bytes).substr(0, n))) << n << " bytes";
    eng::Rng rng(11);
    for (int i = 0; i < 2000; ++i) {
        std::string damaged = bytes;
        for (int flips = 0; flips < 2; ++flips)
            damaged[rng.bounded(uint32_t(damaged.size()))] ^= char(1u << rng.bounded(8));
        if (auto c = MoCatalogue::parse(damaged)) c->find("ARRESTATO");
    }
}

// What the game meets: damaged catalogues where it looks for its language. Each is passed over
// with a warning that names it, and the next language asked for is tried.
TEST(Translate, ADamagedCatalogueIsSaidAndPassedOver) {
    const std::string bytes = ::test::read_file(EN_MO);
    const auto intact = MoCatalogue::parse(bytes);
    ASSERT_TRUE(intact);
    ::test::TempDir dir;
    auto place = [&](const std::string& root, const std::string& language, const std::string& data) {
        std::filesystem::create_directories(root + "/" + language + "/LC_MESSAGES");
        ::test::write_file(root + "/" + language + "/LC_MESSAGES/zelmor.mo", data);
    };
    unsetenv("LC_ALL");

    // Cut short: the texts stay Italian, and the log says why.
    place(dir.path() + "/cut", "en", bytes.substr(0, bytes.size() / 2));
    setenv("LANGUAGE", "en", 1);
    ::testing::internal::CaptureStderr();
    eng::init_translations("zelmor", dir.path() + "/cut");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cut/en/LC_MESSAGES/zelmor.mo unreadable"), std::string::npos) << said;
    EXPECT_EQ(eng::tr("ARRESTATO"), "ARRESTATO");

    // A damaged first choice gives way to the next.
    place(dir.path() + "/two", "fr", bytes.substr(0, 100));
    place(dir.path() + "/two", "en", bytes);
    setenv("LANGUAGE", "fr:en", 1);
    ::testing::internal::CaptureStderr();
    eng::init_translations("zelmor", dir.path() + "/two");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(eng::tr("ARRESTATO"), "BUSTED");

    // Bit flips: every text of the catalogue looked up in each of them, and none crashes.
    const std::vector<std::string> ids = english_ids();
    ASSERT_GT(ids.size(), 100u);
    eng::Rng rng(5);
    for (int i = 0; i < 60; ++i) {
        std::string damaged = bytes;
        for (int flips = 0; flips < 2; ++flips)
            damaged[rng.bounded(uint32_t(damaged.size()))] ^= char(1u << rng.bounded(8));
        const std::string root = dir.path() + "/flip" + std::to_string(i);
        place(root, "en", damaged);
        setenv("LANGUAGE", "en", 1);
        ::testing::internal::CaptureStderr();
        eng::init_translations("zelmor", root);
        ::testing::internal::GetCapturedStderr();
        for (const std::string& text : ids) eng::tr(text);
    }
    unsetenv("LANGUAGE");
}

TEST(Translate, LooksTextsUpInTheChosenLanguageAndPassesUnknownOnes) {
    unsetenv("LC_ALL");
    setenv("LANGUAGE", "en", 1);
    eng::init_translations("zelmor", ZELMOR_LOCALE_DIR);
    EXPECT_EQ(eng::tr("ARRESTATO"), "BUSTED");
    EXPECT_EQ(eng::tr("♪ MUTO"), "♪ MUTED"); // keys and texts beyond ASCII
    EXPECT_EQ(eng::tr("SUPPLÌ FRITTI"), "SUPPLÌ FRITTI");
    EXPECT_EQ(eng::tr(""), "");
}

TEST(Translate, LangAloneChoosesEvenWhenItsLocaleIsNotInstalled) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "en_ZZ.UTF-8", 1); // no such locale anywhere
    eng::init_translations("zelmor", ZELMOR_LOCALE_DIR);
    EXPECT_EQ(eng::tr("PAUSA"), "PAUSE");
}

TEST(Fill, PlaceholdersTakeValuesInOrderAndNeverActAsFormats) {
    struct Row {
        const char* pattern;
        std::initializer_list<std::string> values;
        const char* out;
    };
    const Row rows[] = {
        {"BEST %d  ·  %d M", {"12", "340"}, "BEST 12  ·  340 M"},
        {"SBRO · %.1f S", {"4.5"}, "SBRO · 4.5 S"},
        {"SBLOCCATO: %s", {"TMAX"}, "SBLOCCATO: TMAX"},
        {"100%% %s", {"OK"}, "100% OK"},
        {"%s %s %s", {"A"}, "A  "},         // a catalogue with more placeholders than values
        {"%n%s%x", {"1", "2", "3"}, "123"}, // conversions that printf would act on are only filled
        {"trailing %", {}, "trailing %"},
    };
    for (const Row& r : rows) EXPECT_EQ(eng::fill(r.pattern, r.values), r.out) << r.pattern;
}
