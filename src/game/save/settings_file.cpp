#include "game/save/settings_file.hpp"

#include "engine/paths.hpp"
#include "game/save/progress.hpp"

namespace zelmor {

std::string settings_path(const std::string& user_data_dir) {
    const std::string dir = user_data_dir.empty() ? "." : user_data_dir;
    return dir + (dir.back() == '/' ? "" : "/") + std::string(Progress::FILE_NAME);
}

bool edit_settings_file(const std::string& user_data_dir, const std::function<void(eng::ConfigFile&)>& edit) {
    const std::string path = settings_path(user_data_dir);
    eng::ConfigFile file;
    const auto loaded = file.load(path);
    const bool keep_old =
        loaded == eng::ConfigFile::LoadResult::UNPARSEABLE || loaded == eng::ConfigFile::LoadResult::UNREADABLE;
    edit(file);
    return eng::ensure_directory(user_data_dir.empty() ? "." : user_data_dir) &&
           file.save(path, eng::AtomicWriteOptions{0600, keep_old});
}

} // namespace zelmor
