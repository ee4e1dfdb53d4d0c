/*
 * Reads and writes the mute, window and render scale settings in the settings file under one
 * directory. Each getter loads the file afresh and falls back to a default when loading fails,
 * while each setter goes through edit_settings_file and returns its result. Nothing is cached
 * here, so short-lived Preferences objects on the same directory work alike.
 */
#include "game/save/preferences.hpp"

#include <cstdio>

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
    // The range check above also ensures that the 64-bit values fit in an int.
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

// Writes only when the state differs from the one the window opened with, so an untouched window
// leaves the file alone; a replay never changes the setting.
void Preferences::keep_window(const eng::App& app, const eng::App::WindowState& opened) {
    if (app.has_window() && !app.replaying() && app.window_state() != opened) set_window(app.window_state());
}

// Returns 0 when no scale is stored or the file cannot be loaded, -1 for unusable text, otherwise
// the number read.
double Preferences::render_scale() const {
    eng::ConfigFile file;
    if (load_settings_file(dir_, file) != eng::ConfigFile::LoadResult::OK) return 0;
    if (!file.has_section_key(SECTION, RENDER_SCALE)) return 0;
    // Anything else than a short decimal number, as text, is handed on as -1: refused and logged.
    // Read digit by digit, not by the locale's idea of a decimal point.
    const std::string text = file.get_string(SECTION, RENDER_SCALE, "");
    if (text.empty() || text.size() > 12) return -1;
    double v = 0, unit = 1;
    bool point = false, digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // The unit shrinks before it is used: "0.75" adds 7 tenths, then 5 hundredths. A
            // second point falls through to the refusal below.
            if (point) v += (unit /= 10) * (c - '0');
            else v = v * 10 + (c - '0');
        } else {
            return -1;
        }
    }
    // A lone "." has no digits and is refused, while "1." reads as 1.
    return digits ? v : -1;
}

bool Preferences::set_render_scale(double scale) {
    // Written as a negation so that NaN is refused too.
    if (!(scale > 0 && scale <= 1)) return false;
    const int thousandths = int(scale * 1000 + 0.5);
    char text[16];
    // Built from integers so the separator is a point in every locale, as render_scale requires:
    // 0.75 becomes 750 thousandths and "0.750".
    std::snprintf(text, sizeof text, "%d.%03d", thousandths / 1000, thousandths % 1000);
    const std::string value(text);
    return edit_settings_file(dir_, [&value](eng::ConfigFile& file) { file.set_string(SECTION, RENDER_SCALE, value); });
}

void Preferences::keep_render_scale(eng::App& app) const {
    // The callback holds its own copy of the directory, so it does not depend on this object's
    // lifetime.
    const std::string dir = dir_;
    app.set_scale_keeper([dir](double scale) { Preferences(dir).set_render_scale(scale); });
}

void Preferences::apply_window(eng::Options& options) const {
    // Options already set take precedence, but a size counts only when both sides are given; with
    // one side alone, a remembered size replaces both.
    if (options.headless || options.fullscreen || (options.window_w > 0 && options.window_h > 0)) return;
    const eng::App::WindowState w = window();
    options.fullscreen = w.fullscreen;
    // Width alone is enough to test, since window() returns either two sides in range or two
    // zeros. Fullscreen is restored even when the size was discarded.
    if (w.width > 0) {
        options.window_w = w.width;
        options.window_h = w.height;
        options.window_remembered = true;
    }
}

} // namespace zelmor
