// Where the platform keeps a font of a family: fontconfig's choice on the desktop, a font
// bundled with the page in the browser.
#pragma once

#include <string>

namespace eng::detail {

// The file and face index of a scalable font of `family` (e.g. "Sans-Serif"); false if none.
bool find_system_font(const std::string& family, std::string& file, int& index);

} // namespace eng::detail
