#include "engine/detail/picture_source.hpp"

#include "engine/image.hpp"

namespace eng::detail {

std::optional<Image> load_streamed_picture(const std::string&) { return std::nullopt; } // all on disk

} // namespace eng::detail
