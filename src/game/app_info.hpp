// How ZELMOR describes itself to the engine: its name and window title, its translations, its
// data directory, its environment variables and whether this is a release build. main.cpp passes
// it to the app; the test harness and the benchmarks run the game with the same description.
#pragma once

#include <string>

#include "engine/app_info.hpp"

namespace zelmor {

const eng::AppInfo& app_info();
// A file under the game's assets (installed share/zelmor, else ZELMOR_ASSETS, else the source tree's).
std::string asset_path(const std::string& relative);
// Whether the game's files are where asset_path looks: false when that folder is not there or
// holds none of the files every launch reads (ZELMOR_ASSETS naming the wrong folder, a program
// moved away from its tree). The loaders then leave the files alone instead of each warning that
// its own is missing; the game runs with plain shapes, the built-in font, no voice and no film.
bool game_files_found();
// The one warning that says so, with the folder looked in; nothing when the files are there.
void report_game_files();

} // namespace zelmor
