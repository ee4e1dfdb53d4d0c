// The translation lookup: the Italian text is the key; without a catalogue it comes back as it is.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace eng {

// Binds the catalogues of `domain` under dir (dir/<lang>/LC_MESSAGES/<domain>.mo) and picks the
// language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). An empty domain binds none.
void init_translations(const std::string& domain, const std::string& dir);
std::string tr(const std::string& italian);
// Changes whenever the language may have: a text translated under one value stays right for as
// long as the value stays the same.
uint64_t translation_generation();

// Fills the placeholders of a text (%d, %s, %.1f and the like; %% is a percent sign) in order with
// values already written out. Translated texts are never given to printf as formats: a catalogue
// with a wrong placeholder must not crash the game. Missing values leave the placeholder empty.
std::string fill(const std::string& pattern, std::initializer_list<std::string> values);
// tr(), then fill().
inline std::string tr_fill(const std::string& italian, std::initializer_list<std::string> values) {
    return fill(tr(italian), values);
}

} // namespace eng
