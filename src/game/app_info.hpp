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

} // namespace zelmor
