// The translation lookup against the English catalogue built from assets/i18n/en.po.
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/translate.hpp"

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
