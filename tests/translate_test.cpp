// The translation lookup against the English catalogue built from assets/i18n/en.po.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/translate.hpp"

TEST(Translate, LooksTextsUpInTheChosenLanguageAndPassesUnknownOnes) {
    unsetenv("LC_ALL");
    setenv("LANGUAGE", "en", 1);
    eng::init_translations(ZELMOR_LOCALE_DIR);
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
    eng::init_translations(ZELMOR_LOCALE_DIR);
    EXPECT_EQ(eng::tr("PAUSA"), "PAUSE");
}
