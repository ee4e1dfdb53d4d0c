#include "engine/detail/system_font.hpp"

#include <cstdlib>
#include <fontconfig/fontconfig.h>

namespace eng::detail {

bool find_system_font(const std::string& family, std::string& file, int& index) {
    static const bool released_at_exit = [] {
        // fontconfig keeps some of what matching allocates until FcFini; release it at exit so
        // leak checks see only our own leaks.
        std::atexit(FcFini);
        return true;
    }();
    (void)released_at_exit;
    bool found = false;
    // The family goes in as a value, not through the name parser, which would read the hyphen
    // of "Sans-Serif" as the start of a point size.
    if (FcPattern* pattern = FcPatternCreate()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name) {
                index = 0;
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                file = reinterpret_cast<const char*>(name);
                found = true;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    return found;
}

} // namespace eng::detail
