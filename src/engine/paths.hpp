// Where things live: the application's assets and its user data directory.
#pragma once

#include <string>

#include "engine/app_info.hpp"

namespace eng {

// The assets directory: $<prefix>_ASSETS if set, else the application's own.
std::string assets_dir(const AppInfo& app);
// A file under the assets directory, e.g. asset_path(app, "fonts/x.ttf").
std::string asset_path(const AppInfo& app, const std::string& relative);
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>: where a program of ours keeps its data.
std::string data_home_dir(const std::string& name);
// data_home_dir(app.data_dir_name): the game's settings and exports. With neither variable set,
// .<data_dir_name> in the working directory, made absolute and said once on standard error.
std::string default_user_data_dir(const AppInfo& app);
// Creates the directory and its parents (owner-only for the last one); false if it cannot.
bool ensure_directory(const std::string& dir);

} // namespace eng
