// Where things live: the application's assets, its compiled catalogues and its user data directory.
#pragma once

#include <string>

#include "engine/app_info.hpp"

namespace eng {

// The assets directory, the first of these that exists:
//  1. <the program's directory>/../share/<data_dir_name> (an installed program, whatever its prefix);
//  2. $<prefix>_ASSETS;
//  3. the application's own (app.assets_dir: the source tree's, for a program run from its build).
std::string assets_dir(const AppInfo& app);
// A file under the assets directory, e.g. asset_path(app, "fonts/x.ttf").
std::string asset_path(const AppInfo& app, const std::string& relative);
// The compiled catalogues: the installed share/<data_dir_name>/locale, else locale/ under
// $<prefix>_ASSETS when it has one, else the application's own (app.locale_dir).
std::string locale_dir(const AppInfo& app);
// The directory of the running program, with a trailing slash ("" when it cannot be told).
const std::string& executable_dir();
// A build directory names its source tree in the file <name>-source-tree beside its programs, so
// that nothing about the build is compiled into a program that is later installed. The tree, or
// "" when the program does not run from a build directory.
const std::string& source_tree(const std::string& app_name);
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>: where a program of ours keeps its data.
std::string data_home_dir(const std::string& name);
// data_home_dir(app.data_dir_name): the game's settings and exports. With neither variable set,
// .<data_dir_name> in the working directory, made absolute and said once on standard error.
std::string default_user_data_dir(const AppInfo& app);
// Creates the directory and its parents (owner-only for the last one); false if it cannot.
bool ensure_directory(const std::string& dir);

} // namespace eng
