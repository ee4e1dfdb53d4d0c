#include "engine/detail/picture_source.hpp"

namespace eng::detail {

bool fetch_streamed_picture(const std::string&, std::string&) { return false; } // all on disk

} // namespace eng::detail
