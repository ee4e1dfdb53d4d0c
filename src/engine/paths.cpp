#include "engine/paths.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace eng {

std::string assets_dir() {
    if (const char* env = std::getenv("ZELMOR_ASSETS"); env && *env) return env;
    return std::string(ZELMOR_SOURCE_DIR) + "/assets";
}

std::string asset_path(const std::string& relative) { return assets_dir() + "/" + relative; }

std::string data_home_dir(const std::string& app) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/" + app;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/" + app;
    return "." + app;
}

std::string default_user_data_dir() { return data_home_dir("zelmor"); }

bool ensure_directory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) return false;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

} // namespace eng
