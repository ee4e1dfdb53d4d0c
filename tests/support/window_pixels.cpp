#include "support/window_pixels.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace zelmor::testing {

std::vector<int> window_reds(int y, int x0, int x1) {
    std::vector<int> reds;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || x1 <= x0 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return reds;
    // SDL loads the library itself; the tests do not link it.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return reds;
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    using Sync = int (*)(Display*, int);
    auto get_image = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    if (get_image && sync) {
        sync(info.info.x11.display, False);
        if (XImage* img = get_image(info.info.x11.display, info.info.x11.window, x0, y, unsigned(x1 - x0), 1, AllPlanes,
                                    ZPixmap)) {
            for (int x = 0; x < x1 - x0; ++x) reds.push_back(int((img->f.get_pixel(img, x, 0) >> 16) & 0xff));
            img->f.destroy_image(img);
        }
    }
    dlclose(x11);
    return reds;
}

} // namespace zelmor::testing
