#include "game/save/preferences.hpp"

#include "game/save/settings_file.hpp"

namespace zelmor {

namespace {

// The sides --window accepts.
constexpr std::int64_t MIN_SIDE = 64, MAX_SIDE = 16384;

} // namespace

bool Preferences::muted() const {
    eng::ConfigFile file;
    if (load_settings_file(dir_, file) != eng::ConfigFile::LoadResult::OK) return false;
    return file.get_bool(SECTION, MUTED, false);
}

eng::App::WindowState Preferences::window() const {
    eng::ConfigFile file;
    if (load_settings_file(dir_, file) != eng::ConfigFile::LoadResult::OK) return {};
    const std::int64_t w = file.get_int(SECTION, WINDOW_WIDTH, 0), h = file.get_int(SECTION, WINDOW_HEIGHT, 0);
    const bool full = file.get_bool(SECTION, FULLSCREEN, false);
    // A hand-edited or foreign size is forgotten, not passed on to the window.
    if (w < MIN_SIDE || w > MAX_SIDE || h < MIN_SIDE || h > MAX_SIDE) return {0, 0, full};
    return {int(w), int(h), full};
}

bool Preferences::set_muted(bool muted) {
    return edit_settings_file(dir_, [muted](eng::ConfigFile& file) { file.set_bool(SECTION, MUTED, muted); });
}

bool Preferences::set_window(const eng::App::WindowState& window) {
    return edit_settings_file(dir_, [&window](eng::ConfigFile& file) {
        file.set_int(SECTION, WINDOW_WIDTH, window.width);
        file.set_int(SECTION, WINDOW_HEIGHT, window.height);
        file.set_bool(SECTION, FULLSCREEN, window.fullscreen);
    });
}

void Preferences::keep_window(const eng::App& app, const eng::App::WindowState& opened) {
    if (app.has_window() && !app.replaying() && app.window_state() != opened) set_window(app.window_state());
}

void Preferences::apply_window(eng::Options& options) const {
    if (options.headless || options.fullscreen || (options.window_w > 0 && options.window_h > 0)) return;
    const eng::App::WindowState w = window();
    options.fullscreen = w.fullscreen;
    if (w.width > 0) {
        options.window_w = w.width;
        options.window_h = w.height;
        options.window_remembered = true;
    }
}

} // namespace zelmor
