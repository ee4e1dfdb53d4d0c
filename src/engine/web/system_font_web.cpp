// The browser has no font of the system's to ask for: the page's data carries one sans-serif
// face (DejaVu Sans, as fontconfig picks on Debian), which stands in for every family.
#include "engine/detail/system_font.hpp"

namespace eng::detail {

bool find_system_font(const std::string&, std::string& file, int& index) {
    file = "/fonts/DejaVuSans.ttf";
    index = 0;
    return true;
}

} // namespace eng::detail
