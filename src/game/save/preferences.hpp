// The player's choices about the desktop kept between launches: the sound off, the window's size
// and fullscreen, in the settings file's section "preferences" (the statistics are never touched).
#pragma once

#include <string>
#include <string_view>

#include "engine/app.hpp"
#include "engine/options.hpp"

namespace zelmor {

class Preferences {
public:
    static constexpr std::string_view SECTION = "preferences";
    static constexpr std::string_view MUTED = "muted";
    static constexpr std::string_view WINDOW_WIDTH = "windowWidth";
    static constexpr std::string_view WINDOW_HEIGHT = "windowHeight";
    static constexpr std::string_view FULLSCREEN = "fullscreen";
    static constexpr std::string_view RENDER_SCALE = "renderScale";

    explicit Preferences(std::string user_data_dir) : dir_(std::move(user_data_dir)) {}

    // Read afresh on every call (as last written: see load_settings_file); the defaults (sound on,
    // no remembered window) when it cannot be read or holds nothing usable.
    bool muted() const;
    // The remembered window; 0 x 0 when there is none or it is not a size a window can have.
    eng::App::WindowState window() const;

    // Each writes its own keys of the section atomically; false when the write failed.
    bool set_muted(bool muted);
    bool set_window(const eng::App::WindowState& window);
    // The render scale the last launch settled on, as written (0 when there is none); the engine
    // checks it is one of its steps.
    double render_scale() const;
    bool set_render_scale(double scale);
    // The next launch starts at the scale this one settles on (as the app reports it).
    void keep_render_scale(eng::App& app) const;

    // Opens the window as it was left, unless the command line asked for a size or fullscreen.
    void apply_window(eng::Options& options) const;
    // At the end: remembers the app's window if it changed since it `opened`. A replay's window
    // is not the player's game, so it is never remembered.
    void keep_window(const eng::App& app, const eng::App::WindowState& opened);

private:
    std::string dir_;
};

} // namespace zelmor
