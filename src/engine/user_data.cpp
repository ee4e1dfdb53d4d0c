/*
 * Works out the folder for the player's files from the environment, and creates a folder path on
 * request. Lookup yields an empty string when no absolute base is found, and ensure_private_dir()
 * refuses that empty path, so a failed lookup can be passed straight on.
 */
#include "engine/user_data.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.hpp"

namespace eng {

namespace {

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string home_dir() {
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME falls through to the password database.
    if (home && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "";
}

} // namespace

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string default_user_data_dir() {
    // The XDG rules say a relative value is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return join_path(xdg, "zelmor");
    const std::string home = home_dir();
    if (home.empty()) return "";
    return join_path(home, ".local/share/zelmor");
}

bool ensure_private_dir(const std::string& dir) {
    if (dir.empty()) {
        log_warning("cartella dei dati non indicata");
        return false;
    }
    if (is_directory(dir)) return true;
    // Create from the top down, so every missing component gets 0700.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        // Stops at each separator and at the end: "/a/b" tries "/a", then "/a/b".
        if (pos < dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        // Doubled or trailing slashes would only repeat a component already handled.
        if (part.empty() || part.back() == '/') continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            log_warning("non riesco a creare la cartella %s: %s", part.c_str(), std::strerror(errno));
            return false;
        }
    }
    // EEXIST is accepted above even for a plain file, so the final path is checked again here.
    if (!is_directory(dir)) {
        log_warning("%s non è una cartella", dir.c_str());
        return false;
    }
    return true;
}

} // namespace eng
