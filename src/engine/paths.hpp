// Where things live: the game's assets and the user data directory.
#pragma once

#include <string>

namespace eng {

// The assets directory: $ZELMOR_ASSETS if set, else the source tree's assets/.
std::string assets_dir();
// A file under the assets directory, e.g. asset_path("fonts/x.ttf").
std::string asset_path(const std::string& relative);
// $XDG_DATA_HOME/<app>, else ~/.local/share/<app>: where a program of ours keeps its data.
std::string data_home_dir(const std::string& app);
// data_home_dir("zelmor"): the game's settings and exports.
std::string default_user_data_dir();
// Creates the directory and its parents (owner-only for the last one); false if it cannot.
bool ensure_directory(const std::string& dir);

} // namespace eng
