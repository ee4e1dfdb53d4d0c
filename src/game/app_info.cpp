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
        i.locale_dir = ZELMOR_LOCALE_DIR;
        i.data_dir_name = "zelmor";
        i.env_prefix = "ZELMOR";
        i.assets_dir = std::string(ZELMOR_SOURCE_DIR) + "/assets";
        i.release = ZELMOR_RELEASE_BUILD != 0; // the CMake Release configuration without ZELMOR_DEV
        return i;
    }();
    return info;
}

std::string asset_path(const std::string& relative) { return eng::asset_path(app_info(), relative); }

} // namespace zelmor
