// Temporary: the translation lookup until the catalogue-backed one lands.
#include "engine/translate.hpp"
namespace eng {
void init_translations(const std::string&) {}
std::string tr(const std::string& italian) { return italian; }
} // namespace eng
