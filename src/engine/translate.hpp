// The translation lookup: the Italian text is the key; without a catalogue it comes back as it is.
#pragma once

#include <string>

namespace eng {

// Binds the "zelmor" catalogues under dir (dir/<lang>/LC_MESSAGES/zelmor.mo) and picks the
// language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
void init_translations(const std::string& dir);
std::string tr(const std::string& italian);

} // namespace eng
