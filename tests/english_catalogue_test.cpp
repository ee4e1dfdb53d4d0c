// The English catalogue covers the game: every text the game's code holds for the player has an
// entry in assets/i18n/en.po, and every entry keeps its msgid's placeholders in order (fill()
// puts the values in order, so a dropped or swapped one would show the wrong number).
// The texts are found in the sources: string literals with capitals, outside the developer
// switches (src/game/dev/) and outside log lines, which stay Italian for the developers.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/translate.hpp"
#include "game/ride/route.hpp"

namespace fs = std::filesystem;

namespace {

// Calls whose literals are not for the player: log lines, and the names of environment variables.
const std::set<std::string> LOG_CALLS = {"log_line", "log_warning", "_audit_line", "printf",
                                         "fprintf",  "snprintf",    "env",         "env_name"};

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Two capitals in a row (ASCII or the accented ones Italian uses, two bytes in UTF-8).
bool has_capitals(const std::string& s) {
    int run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        bool upper = c >= 'A' && c <= 'Z';
        if (c == 0xC3 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            upper = d >= 0x80 && d <= 0x9E;
            if (upper) ++i;
        }
        run = upper ? run + 1 : 0;
        if (run >= 2) return true;
    }
    return false;
}

struct Literal {
    std::string text;
    int line;
};

// The string literals of a C++ source that are not arguments of a log call; adjacent literals
// are joined as the compiler joins them.
std::vector<Literal> player_literals(const std::string& src) {
    std::vector<Literal> out;
    std::vector<std::string> calls; // the function named before each open parenthesis
    std::string word, last_word;
    int line = 1;
    bool joinable = false; // the previous token was a literal
    for (size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '\n') ++line;
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            ++line;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            for (i += 2; i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/'); ++i)
                if (src[i] == '\n') ++line;
            ++i;
            continue;
        }
        if (c == '#' && (i == 0 || src[i - 1] == '\n')) { // preprocessor lines hold no texts
            while (i < src.size() && src[i] != '\n') ++i;
            ++line;
            continue;
        }
        if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
            joinable = false;
            continue;
        }
        if (c == '"') {
            std::string text;
            const int at = line;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) {
                    const char e = src[++i];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += src[i];
                }
            }
            const bool logged = !calls.empty() && LOG_CALLS.count(calls.back());
            if (joinable && !out.empty() && !logged) out.back().text += text;
            else if (!logged) out.push_back({text, at});
            joinable = !logged;
            word.clear();
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
            joinable = false;
            continue;
        }
        if (!word.empty()) last_word = word;
        word.clear();
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        joinable = false;
        if (c == '(') {
            calls.push_back(last_word);
        } else if (c == ')' && !calls.empty()) {
            calls.pop_back();
        }
        last_word.clear();
    }
    return out;
}

// msgid -> msgstr of a .po file.
std::map<std::string, std::string> read_po(const std::string& path) {
    std::map<std::string, std::string> entries;
    std::istringstream in(read(path));
    std::string line, id, str, *current = nullptr;
    auto unquote = [](const std::string& s) {
        std::string out;
        const size_t a = s.find('"'), b = s.rfind('"');
        for (size_t i = a + 1; i < b; ++i) {
            if (s[i] == '\\' && i + 1 < b) {
                const char e = s[++i];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    auto flush = [&] {
        if (!id.empty()) entries[id] = str;
        id.clear();
        str.clear();
        current = nullptr;
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid ", 0) == 0) {
            flush();
            id = unquote(line);
            current = &id;
        } else if (line.rfind("msgstr ", 0) == 0) {
            str = unquote(line);
            current = &str;
        } else if (!line.empty() && line[0] == '"' && current) {
            *current += unquote(line);
        }
    }
    flush();
    return entries;
}

// The conversions of a printf-like pattern, in order ("%d", "%.1f", "%s").
std::vector<std::string> placeholders(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '%') continue;
        if (s[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < s.size() && std::strchr("-+ #0123456789.lhz", s[j])) ++j;
        if (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) out.push_back(s.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

const std::string PO = std::string(ZELMOR_SOURCE_DIR) + "/assets/i18n/en.po";

TEST(EnglishCatalogue, HasAnEntryForEveryTextTheGameShows) {
    const auto po = read_po(PO);
    EXPECT_GT(po.size(), 100u);
    // Street and district names stay as they are.
    std::set<std::string> names = {zelmor::Route::ORIGIN, "ZELMOR", "SBRO"};
    // Words of the board's protocol and the name entry's rows of keys: the same in every language.
    for (const char* fixed :
         {"POST", "GET", "ZZ", "0123456789ABCDEF", "ABCDEF", "GHIJKL", "MNOPQR", "STUVWX", "YZ0123"})
        names.insert(fixed);
    for (const auto& leg : zelmor::Route::legs()) {
        names.insert(leg.road);
        names.insert(leg.area);
    }
    std::vector<std::string> missing;
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(ZELMOR_SOURCE_DIR) + "/src/game")) {
        const fs::path& p = entry.path();
        if (p.extension() != ".cpp" && p.extension() != ".hpp") continue;
        if (p.parent_path().filename() == "dev") continue;
        for (const Literal& lit : player_literals(read(p))) {
            if (!has_capitals(lit.text) || names.count(lit.text)) continue;
            ++seen;
            if (!po.count(lit.text))
                missing.push_back(p.filename().string() + ":" + std::to_string(lit.line) + ": \"" + lit.text + "\"");
        }
    }
    EXPECT_GT(seen, 100) << "the scan found the game's texts";
    std::string list;
    for (const auto& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts with no English entry in en.po:" << list;
}

TEST(EnglishCatalogue, EveryEntryIsTranslatedAndKeepsItsPlaceholders) {
    for (const auto& [id, str] : read_po(PO)) {
        EXPECT_FALSE(str.empty()) << id;
        EXPECT_EQ(placeholders(str), placeholders(id)) << id << " -> " << str;
    }
}

TEST(EnglishCatalogue, TheScanFindsTextsAndSkipsLogLines) {
    const std::string src = R"src(
        // "IN A COMMENT"
        announce("PAUSA", Palette::NEON_CYAN);
        eng::log_line("FPS %d stato=%d", fps, tr("DENTRO").size());
        label->set_text(eng::tr_fill("BEST %d  ·  "
                                     "%d M", {a, b}));
        char q = '"'; auto s = "SECONDA";
    )src";
    std::vector<std::string> texts;
    for (const Literal& l : player_literals(src)) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"PAUSA", "DENTRO", "BEST %d  ·  %d M", "SECONDA"}));
}

} // namespace
