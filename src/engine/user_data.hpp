// Where the player's own files live: the game's folder in the XDG data directory.
#pragma once

#include <string>

namespace eng {

// $XDG_DATA_HOME/zelmor when that variable holds an absolute path, else ~/.local/share/zelmor
// (the home from $HOME, else from the password database). Empty when no home can be found.
// Nothing is created here: see ensure_private_dir.
std::string default_user_data_dir();

// Makes sure `dir` exists as a directory, creating every missing component with owner-only
// permissions (0700). Directories that already exist keep their permissions. False (with a
// warning) when it cannot be created or something else stands in its way.
bool ensure_private_dir(const std::string& dir);

// `dir`/`name`, with no doubled slash; `name` alone when `dir` is empty.
std::string join_path(const std::string& dir, const std::string& name);

} // namespace eng
