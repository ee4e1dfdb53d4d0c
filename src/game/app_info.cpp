#include "game/app_info.hpp"

#include "engine/paths.hpp"

namespace zelmor {

const eng::AppInfo& app_info() {
    static const eng::AppInfo info = [] {
        eng::AppInfo i;
        i.name = "zelmor";
        i.title = "ZELMOR";
        i.version = ZELMOR_VERSION;
        i.translation_domain = "zelmor";
        // Installed, the engine finds both under share/zelmor beside the program; these are the
        // build directory's: its catalogues, and the source tree it names.
        i.locale_dir = eng::executable_dir() + "locale";
        i.data_dir_name = "zelmor";
        i.env_prefix = "ZELMOR";
        const std::string& tree = eng::source_tree(i.name);
        i.assets_dir = tree.empty() ? std::string("assets") : tree + "/assets";
        i.window_icon = "icon-small.png";      // the small mark: window managers show it at 16 to 32 px
        i.release = ZELMOR_RELEASE_BUILD != 0; // the CMake Release configuration without ZELMOR_DEV
        return i;
    }();
    return info;
}

std::string asset_path(const std::string& relative) { return eng::asset_path(app_info(), relative); }

} // namespace zelmor
