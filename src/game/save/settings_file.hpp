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

// The settings as they were last written: the text given to the background writer while the file
// does not hold it yet, else the file.
eng::ConfigFile::LoadResult load_settings_file(const std::string& user_data_dir, eng::ConfigFile& file);

// Loads the settings (as above), lets `edit` change them and writes them back atomically with
// owner-only permissions, creating the directory when needed. A file that cannot be read or parsed
// is not overwritten: it is kept beside the new one for the player. False when nothing was written,
// or with writes in the background, when nothing could be given to the writer (a background write
// that fails is logged, its text still answered by the loads and written with the next edit).
bool edit_settings_file(const std::string& user_data_dir, const std::function<void(eng::ConfigFile&)>& edit);

// While one of these lives, settings are written on a thread of their own and a frame never waits
// for the disk; its end writes whatever is still to be written. Without one every edit is
// written before it returns. One at a time, made and ended on the main thread.
class BackgroundSettingsWrites {
public:
    // Waits until every settings write given so far is in its file: a game's directory may go
    // once the game ends (a replay's scratch directory does). Nothing without one.
    static void finish();

    BackgroundSettingsWrites();
    ~BackgroundSettingsWrites();
    BackgroundSettingsWrites(const BackgroundSettingsWrites&) = delete;
    BackgroundSettingsWrites& operator=(const BackgroundSettingsWrites&) = delete;
};

} // namespace zelmor
