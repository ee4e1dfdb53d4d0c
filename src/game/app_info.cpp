#include "game/app_info.hpp"

#include <array>
#include <filesystem>
#include <system_error>

#include "engine/log.hpp"
#include "engine/paths.hpp"

namespace zelmor {

const eng::AppInfo& app_info() {
    static const eng::AppInfo info = [] {
        eng::AppInfo i;
        i.name = "zelmor";
        i.title = "ZELMOR";
        i.version = ZELMOR_VERSION;
        i.translation_domain = "zelmor";
        // Installed, the engine finds both under share/zelmor beside the program; these are the
        // build directory's: its catalogues, and the source tree it names.
        i.locale_dir = eng::executable_dir() + "locale";
        i.data_dir_name = "zelmor";
        i.env_prefix = "ZELMOR";
        const std::string& tree = eng::source_tree(i.name);
        i.assets_dir = tree.empty() ? std::string("assets") : tree + "/assets";
        i.window_icon = "icon-small.png";      // the small mark: window managers show it at 16 to 32 px
        i.release = ZELMOR_RELEASE_BUILD != 0; // the CMake Release configuration without ZELMOR_DEV
        // A ranked run is played on the public board, which no switch but this one allows; the
        // verifier's game skips its film (the menu only) and never asks a board anything.
        i.ranked_switches = {"realboard"};
        i.verify_args = {"menu"};
        return i;
    }();
    return info;
}

std::string asset_path(const std::string& relative) { return eng::asset_path(app_info(), relative); }

bool game_files_found() {
    // One file of each folder a launch reads: a folder with any of them is the game's, and what
    // it lacks is warned of file by file.
    static constexpr std::array<const char*, 5> SIGNS = {"fonts/RobotoCondensed-Bold.ttf", "rider/zelmor.png",
                                                         "vehicles/car_0.png", "audio/sbro.wav",
                                                         "video/frames/f001.jpg"};
    std::error_code ec;
    for (const char* sign : SIGNS)
        if (std::filesystem::is_regular_file(asset_path(sign), ec)) return true;
    return false;
}

void report_game_files() {
    if (game_files_found()) return;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(eng::assets_dir(app_info()), ec);
    eng::log_warning(
        "file del gioco non trovati in %s: si gioca senza immagini, voce e filmato (%s indica la cartella)",
        (ec ? eng::assets_dir(app_info()) : dir.string()).c_str(), app_info().env_name("ASSETS").c_str());
}

} // namespace zelmor
