// The translation lookup on GNU gettext: the Italian text is the message id, so a text with no
// catalogue entry (or no catalogue at all) shows as it is.
#include "engine/translate.hpp"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <unordered_map>

#include "engine/log.hpp"

namespace eng {

namespace {
// The application's catalogues; empty until they are bound (texts then stay as they are).
std::string& domain() {
    static std::string name;
    return name;
}

// gettext reads the environment on every call and the HUD asks for the same texts every frame:
// answers are kept until the language is chosen again. Texts made at run time (a score, a
// distance) pass through too, so the cache starts afresh when it grows past a bound.
// Main thread only, like every text.
constexpr size_t MAX_ANSWERS = 4096;
std::unordered_map<std::string, std::string>& answers() {
    static std::unordered_map<std::string, std::string> cache;
    return cache;
}
uint64_t generation = 0;
} // namespace

// GNU gettext keeps the answers it found, and forgets them only when this counter moves: setting
// the same locale again (the C.UTF-8 stand-in below, every time) does not move it, so an answer
// in the language before a change of LANGUAGE would still come back.
extern "C" int _nl_msg_cat_cntr;

uint64_t translation_generation() { return generation; }

void init_translations(const std::string& domain_name, const std::string& dir) {
    answers().clear();
    ++generation;
    domain() = domain_name;
    if (domain_name.empty()) return;
    // Only the message category: numbers must keep printing with a dot in every language.
    const char* locale = std::setlocale(LC_MESSAGES, "");
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) {
        // No usable locale: LANG names one that is not installed, or none at all. gettext ignores
        // LANGUAGE under plain "C"; C.UTF-8 is the same otherwise and lets LANGUAGE choose, and
        // a language named by LANG alone is passed on through LANGUAGE.
        if (!std::setlocale(LC_MESSAGES, "C.UTF-8")) log_warning("translations: no UTF-8 locale");
        const char* language = std::getenv("LANGUAGE");
        if (!language || !*language) {
            for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
                const char* value = std::getenv(var);
                if (!value || !*value) continue;
                // "en_GB.UTF-8@euro" -> "en_GB"; gettext falls back from "en_GB" to "en" itself.
                std::string name(value, std::strcspn(value, ".@"));
                if (!name.empty() && name != "C" && name != "POSIX") setenv("LANGUAGE", name.c_str(), 1);
                break;
            }
        }
    }
    if (!bindtextdomain(domain_name.c_str(), dir.c_str()))
        log_warning("translations: catalogues not bound: %s", dir.c_str());
    bind_textdomain_codeset(domain_name.c_str(), "UTF-8");
    ++_nl_msg_cat_cntr;
}

std::string tr(const std::string& italian) {
    // An empty id would return the catalogue's header. A text without a letter (a score, a count)
    // reads the same in every language: the HUD writes a new one nearly every frame.
    if (italian.empty() || domain().empty()) return italian;
    const auto letter_or_wider = [](char c) {
        return (c & 0x80) != 0 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (std::none_of(italian.begin(), italian.end(), letter_or_wider)) return italian;
    auto& cache = answers();
    if (auto it = cache.find(italian); it != cache.end()) return it->second;
    if (cache.size() >= MAX_ANSWERS) cache.clear();
    return cache.emplace(italian, dgettext(domain().c_str(), italian.c_str())).first->second;
}

std::string fill(const std::string& pattern, std::initializer_list<std::string> values) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // A conversion: flags, width and precision, then one letter.
        size_t j = i + 1;
        while (j < pattern.size() && std::strchr("-+ #0123456789.lhz", pattern[j])) ++j;
        if (j >= pattern.size() || !std::isalpha(static_cast<unsigned char>(pattern[j]))) {
            out += c;
            continue;
        }
        if (next != values.end()) out += *next++;
        i = j;
    }
    return out;
}

} // namespace eng
