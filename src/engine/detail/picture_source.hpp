// Pictures the program has no file of yet. On the desktop every picture is on disk; in the browser
// the biggest (the film's, the vehicles') stay on the page's server, so that they do not hold up
// the first frame, and are fetched when first read.
#pragma once

#include <string>

namespace eng::detail {

// The bytes of the picture file at `path` when it has to come from elsewhere and did (true); false
// when the file is to be read as usual (it is there, or it cannot be fetched from here). In the
// browser a fetch waits for the network (8 s at most), so it is made only off the main thread; the
// main thread reads what is there.
bool fetch_streamed_picture(const std::string& path, std::string& bytes);

} // namespace eng::detail
