// Reading and writing the tools' pictures. A picture that is missing or cannot be decoded is
// said in one line on standard output; a picture is written whole or not at all, so a crash or
// a full disk never leaves half a sprite where the game loads it.
#pragma once

#include <optional>
#include <string>

#include "engine/image.hpp"

namespace zelmor::kit {

// The picture at `path` as RGBA; nothing, after "missing PATH" or "unreadable PATH", when it
// is not there or is not a picture.
std::optional<eng::Image> load_picture(const std::string& path);

// Writes the picture as PNG through a temporary file renamed into place (readable by all, like
// the rest of the tree). False, after "non salvato PATH", when the picture is empty or the write
// fails; the old file is then as it was.
bool save_picture(const eng::Image& img, const std::string& path);

} // namespace zelmor::kit
