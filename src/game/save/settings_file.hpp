// The settings file "zelmor.cfg" in the user data directory, shared by the stores that keep a
// section of it (the progress store, the preferences): each write is one whole read-modify-write,
// so every section the others own survives it.
#pragma once

#include <functional>
#include <string>

#include "engine/config_file.hpp"

namespace zelmor {

// <dir>/zelmor.cfg ("." when dir is empty).
std::string settings_path(const std::string& user_data_dir);

// Loads the file, lets `edit` change it and writes it back atomically with owner-only
// permissions, creating the directory when needed. A file that cannot be read or parsed is not
// overwritten: it is kept beside the new one for the player. False when nothing was written.
bool edit_settings_file(const std::string& user_data_dir, const std::function<void(eng::ConfigFile&)>& edit);

} // namespace zelmor
