#include "engine/paths.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/log.hpp"

namespace eng {

std::string assets_dir(const AppInfo& app) {
    if (std::string env = app.env("ASSETS"); !env.empty()) return env;
    return app.assets_dir;
}

std::string asset_path(const AppInfo& app, const std::string& relative) { return assets_dir(app) + "/" + relative; }

std::string data_home_dir(const std::string& name) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/" + name;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/" + name;
    return "." + name;
}

std::string default_user_data_dir(const AppInfo& app) {
    const std::string dir = data_home_dir(app.data_dir_name);
    if (!dir.empty() && dir.front() == '/') return dir;
    // Not the usual place: the player is told once where the saves go.
    std::error_code ec;
    std::string here = (std::filesystem::current_path(ec) / dir).string();
    if (ec) here = dir;
    static bool told = false;
    if (!told) log_warning("neither HOME nor XDG_DATA_HOME is set: the game's data goes to %s", here.c_str());
    told = true;
    return here;
}

bool ensure_directory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)) return false;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

} // namespace eng
