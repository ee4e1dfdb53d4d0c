#include "engine/paths.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/log.hpp"

namespace eng {

namespace {

bool is_dir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The places are worked out once and never destroyed: loaders on other threads may still ask for
// a path while the program exits.
struct Places {
    std::mutex lock;
    std::map<std::string, std::string> installed, trees; // by data directory name, by app name
};
Places& places() {
    static Places* p = new Places;
    return *p;
}

// <exe>/../share/<name>, or "" when the program is not installed.
std::string installed_share(const AppInfo& app) {
    Places& p = places();
    std::lock_guard<std::mutex> hold(p.lock);
    auto it = p.installed.find(app.data_dir_name);
    if (it != p.installed.end()) return it->second;
    std::string d = executable_dir().empty() ? "" : executable_dir() + "../share/" + app.data_dir_name;
    if (!is_dir(d)) d.clear();
    return p.installed.emplace(app.data_dir_name, d).first->second;
}

} // namespace

const std::string& executable_dir() {
    static const std::string* dir = [] {
        // The kernel's own link to the running program (what SDL_GetBasePath reads too); the board
        // server shares this file and links no SDL.
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        auto* d = new std::string(ec || exe.empty() ? "" : exe.parent_path().string() + "/");
        return d;
    }();
    return *dir;
}

const std::string& source_tree(const std::string& app_name) {
    Places& p = places();
    std::lock_guard<std::mutex> hold(p.lock);
    auto it = p.trees.find(app_name);
    if (it != p.trees.end()) return it->second;
    std::string line;
    if (!executable_dir().empty()) {
        std::ifstream f(executable_dir() + app_name + "-source-tree");
        if (!f || !std::getline(f, line) || !is_dir(line)) line.clear();
    }
    return p.trees.emplace(app_name, line).first->second;
}

std::string assets_dir(const AppInfo& app) {
    if (std::string share = installed_share(app); !share.empty()) return share;
    if (std::string env = app.env("ASSETS"); !env.empty()) return env;
    return app.assets_dir;
}

std::string asset_path(const AppInfo& app, const std::string& relative) { return assets_dir(app) + "/" + relative; }

std::string locale_dir(const AppInfo& app) {
    if (std::string share = installed_share(app); !share.empty()) return share + "/locale";
    if (std::string env = app.env("ASSETS"); !env.empty() && is_dir(env + "/locale")) return env + "/locale";
    return app.locale_dir;
}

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
