// The translation lookup on GNU gettext: the Italian text is the message id, so a text with no
// catalogue entry (or no catalogue at all) shows as it is.
#include "engine/translate.hpp"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "engine/log.hpp"

namespace eng {

namespace {
constexpr const char* DOMAIN = "zelmor";
}

void init_translations(const std::string& dir) {
    // Only the message category: numbers must keep printing with a dot in every language.
    const char* locale = std::setlocale(LC_MESSAGES, "");
    // gettext ignores LANGUAGE while the messages locale is plain "C", which is what an unset or
    // unknown LANG gives; C.UTF-8 behaves the same otherwise and lets LANGUAGE choose.
    const char* language = std::getenv("LANGUAGE");
    if ((!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) && language && *language) {
        if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) log_warning("translations: no UTF-8 locale for LANGUAGE");
    }
    if (!bindtextdomain(DOMAIN, dir.c_str())) log_warning("translations: cannot bind '%s'", dir.c_str());
    bind_textdomain_codeset(DOMAIN, "UTF-8");
}

std::string tr(const std::string& italian) {
    // An empty id would return the catalogue's header.
    if (italian.empty()) return italian;
    return dgettext(DOMAIN, italian.c_str());
}

} // namespace eng
