// Who the engine runs: the application describes itself (its name, its window's title, its
// translations, where its data and assets live, what its environment variables are called, whether
// this is a release build), so that the engine carries no name of its own.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace eng {

struct AppInfo {
    std::string name = "app";          // the program's name in the usage text and in error lines
    std::string title = "App";         // the window's title
    std::string version = "0";         // what --version prints after the name
    std::string translation_domain;    // the message catalogues' name; empty: texts stay as they are
    std::string locale_dir;            // where the compiled catalogues are
    std::string data_dir_name = "app"; // the user data directory under $XDG_DATA_HOME
    std::string env_prefix;            // environment variables are named <prefix>_<KEY>; empty: none
    std::string assets_dir;            // where the assets are unless <prefix>_ASSETS says otherwise
    std::string window_icon;           // the window's icon, a picture under the assets; empty: none
    bool release = false;              // a release build: the developer's features are off
    // Ranked runs (--verify): the application's switches a ranked run may be played with (any
    // other is a developer's, and its run is refused), and those its verifying game is given.
    std::set<std::string> ranked_switches;
    std::vector<std::string> verify_args;

    // The name of the application's environment variable KEY ("ASSETS" with prefix "APP" -> "APP_ASSETS").
    std::string env_name(const std::string& key) const { return env_prefix + "_" + key; }
    // Its value, or empty when unset (or when the application has no variables).
    std::string env(const std::string& key) const;
};

} // namespace eng
