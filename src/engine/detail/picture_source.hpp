// Where the background loader's pictures come from: the disk on the desktop; in the browser, the
// page's data when a picture is in it, else its server (the film's pictures stream while it plays
// instead of holding up the first frame).
#pragma once

#include <optional>
#include <string>

#include "engine/image.hpp"

namespace eng::detail {

// Off the main thread only: in the browser it may wait for the network (8 s at most).
std::optional<Image> load_picture_file(const std::string& path);

} // namespace eng::detail
