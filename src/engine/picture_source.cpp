#include "engine/detail/picture_source.hpp"

namespace eng::detail {

std::optional<Image> load_picture_file(const std::string& path) { return Image::load(path); }

} // namespace eng::detail
