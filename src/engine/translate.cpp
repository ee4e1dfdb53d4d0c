// The translation lookup on our own catalogue reader: the Italian text is the message id, so a
// text with no catalogue entry (or no catalogue at all) shows as it is. The C library's gettext is
// not used: it trusts the catalogue's offsets (a damaged file crashes it) and is missing or
// different on other platforms.
#include "engine/translate.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/log.hpp"
#include "engine/mo_catalogue.hpp"

namespace eng {

namespace {
// The chosen language's catalogue; none until one is found (texts then stay as they are).
// Main thread only, like every text.
std::optional<MoCatalogue>& catalogue() {
    static std::optional<MoCatalogue> chosen;
    return chosen;
}
uint64_t generation = 0;

// The languages asked for, most wanted first, as gettext reads them: LANGUAGE's list, else the
// first of LC_ALL, LC_MESSAGES and LANG that is set. LANGUAGE counts even when the locale is plain C.
std::vector<std::string> wanted_languages() {
    std::vector<std::string> names;
    auto add = [&](std::string_view name) {
        // "en_GB.UTF-8@euro" -> "en_GB", then "en".
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") return;
        names.emplace_back(name);
        if (const size_t cut = name.find('_'); cut != std::string_view::npos && cut > 0)
            names.emplace_back(name.substr(0, cut));
    };
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string_view list(language);
        for (size_t from = 0; from <= list.size();) {
            const size_t to = std::min(list.find(':', from), list.size());
            add(list.substr(from, to - from));
            from = to + 1;
        }
    }
    if (names.empty())
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(var);
            if (!value || !*value) continue;
            add(value);
            break;
        }
    return names;
}
} // namespace

uint64_t translation_generation() { return generation; }

void init_translations(const std::string& domain_name, const std::string& dir) {
    catalogue().reset();
    ++generation;
    if (domain_name.empty()) return;
    for (const std::string& language : wanted_languages()) {
        const std::string path = dir + "/" + language + "/LC_MESSAGES/" + domain_name + ".mo";
        std::string error;
        catalogue() = MoCatalogue::load(path, &error);
        if (catalogue()) return;
        // A missing catalogue is a language we do not have; a damaged one is worth saying.
        if (!error.empty()) log_warning("translations: catalogue %s unreadable (%s)", path.c_str(), error.c_str());
    }
}

std::string tr(const std::string& italian) {
    if (!catalogue()) return italian;
    const std::string* text = catalogue()->find(italian);
    return text ? *text : italian;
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
