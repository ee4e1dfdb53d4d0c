// What a window shows, read back from the display itself (X11 only): for checks of what reaches
// the screen after the renderer's last step, the stretch of a scaled world included.
#pragma once

#include <vector>

struct SDL_Window;

namespace zelmor::testing {

// The red channel (0-255) of pixels [x0, x1) of row y of the current OpenGL window; empty where
// the display cannot be read.
std::vector<int> window_reds(int y, int x0, int x1);
// The icon the window manager was given for the window (_NET_WM_ICON): its width, its height,
// then its pixels as ARGB; empty where the display cannot be read or the window has none.
std::vector<unsigned long> window_icon(SDL_Window* window);

} // namespace zelmor::testing
