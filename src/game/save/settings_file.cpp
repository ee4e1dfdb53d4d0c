/*
 * Loads and rewrites the settings as a whole, either directly or through a background writer. An
 * edit starts from the latest text, applies the caller's change, then saves it or hands it to the
 * writer. The one writer is shared at file scope and its presence alone selects the background
 * path.
 */
#include "game/save/settings_file.hpp"

#include <memory>

#include "engine/background_writer.hpp"
#include "engine/log.hpp"
#include "engine/paths.hpp"
#include "game/save/progress.hpp"

namespace zelmor {

namespace {

std::unique_ptr<eng::BackgroundWriter> background_writer;

} // namespace

std::string settings_path(const std::string& user_data_dir) {
    const std::string dir = user_data_dir.empty() ? "." : user_data_dir;
    // `back` needs a non-empty string, which the "." above ensures: "" gives "./zelmor.cfg" and
    // "a/" gives "a/zelmor.cfg".
    return dir + (dir.back() == '/' ? "" : "/") + std::string(Progress::FILE_NAME);
}

eng::ConfigFile::LoadResult load_settings_file(const std::string& user_data_dir, eng::ConfigFile& file) {
    const std::string path = settings_path(user_data_dir);
    // The writer is asked first because a second edit made before the first reaches the disk would
    // otherwise start from the old file and lose the first change.
    if (background_writer)
        if (const std::optional<std::string> text = background_writer->latest(path)) {
            // Our own text: it parses. Should it ever not, the file is the better answer.
            if (file.parse(*text)) return eng::ConfigFile::LoadResult::OK;
        }
    return file.load(path);
}

bool edit_settings_file(const std::string& user_data_dir, const std::function<void(eng::ConfigFile&)>& edit) {
    const std::string path = settings_path(user_data_dir);
    eng::ConfigFile file;
    const auto loaded = load_settings_file(user_data_dir, file);
    // Lines left out of the reading go with the next write: the file as it was is kept beside it.
    const bool keep_old = loaded == eng::ConfigFile::LoadResult::UNPARSEABLE ||
                          loaded == eng::ConfigFile::LoadResult::UNREADABLE || !file.dropped_lines().empty();
    // Runs once even if the load failed or the write fails later, so callers may not take its
    // having run as success.
    edit(file);
    if (!eng::ensure_directory(user_data_dir.empty() ? "." : user_data_dir)) return false;
    const eng::AtomicWriteOptions options{0600, keep_old};
    if (!background_writer) return file.save(path, options);
    std::string text = file.to_text();
    // Checked before handing over, while the caller can still be told; after that, true means
    // queued, not on disk.
    if (!eng::ConfigFile::fits_file(text, path)) return false;
    background_writer->write(path, std::move(text), options);
    return true;
}

BackgroundSettingsWrites::BackgroundSettingsWrites() { background_writer = std::make_unique<eng::BackgroundWriter>(); }

void BackgroundSettingsWrites::finish() {
    if (background_writer && !background_writer->finish())
        eng::log_warning("settings: the last changes could not be written");
}

BackgroundSettingsWrites::~BackgroundSettingsWrites() {
    // The constructor made the writer, so it is not null here as long as only one of these lives
    // at a time.
    if (!background_writer->finish()) eng::log_warning("settings: the last changes could not be written");
    background_writer.reset();
}

} // namespace zelmor
