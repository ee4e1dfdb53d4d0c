/*
 * Asks the X server for a row of a window's pixels or for its icon. Both functions get the native
 * handles from SDL, look up the Xlib calls at run time in the library already loaded, and return
 * an empty vector when a step fails. SDL's X11 connection must therefore be open when they are
 * called.
 */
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
    // SDL checks this version before filling in the rest, so it must be set first.
    SDL_VERSION(&info.version);
    if (!window || x1 <= x0 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return reds;
    // SDL loads the library itself; the tests do not link it.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD only finds a library that is already in the process, so null means nobody has
    // loaded it.
    if (!x11) return reds;
    using GetImage = XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
    using Sync = int (*)(Display*, int);
    auto get_image = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    if (get_image && sync) {
        // Waits until the server has handled the requests sent so far on this connection, so the
        // image is read after them.
        sync(info.info.x11.display, False);
        if (XImage* img = get_image(info.info.x11.display, info.info.x11.window, x0, y, unsigned(x1 - x0), 1, AllPlanes,
                                    ZPixmap)) {
            // The image is one row high, hence row 0. Red is taken from bits 16 to 23: a pixel of
            // 0x123456 gives 0x12, or 18. Calling through the image's own function table needs no
            // further lookups.
            for (int x = 0; x < x1 - x0; ++x) reds.push_back(int((img->f.get_pixel(img, x, 0) >> 16) & 0xff));
            img->f.destroy_image(img);
        }
    }
    dlclose(x11);
    return reds;
}

std::vector<unsigned long> window_icon(SDL_Window* window) {
    std::vector<unsigned long> icon;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return icon;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return icon;
    using InternAtom = Atom (*)(Display*, const char*, int);
    using GetProperty = int (*)(Display*, Window, Atom, long, long, int, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto get_property = reinterpret_cast<GetProperty>(dlsym(x11, "XGetWindowProperty"));
    auto x_free = reinterpret_cast<Free>(dlsym(x11, "XFree"));
    Display* display = info.info.x11.display;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    // The length is counted in 32-bit units, so up to 1,048,576 values are fetched. A window
    // without the property still yields Success, which is why `bytes` is tested as well.
    if (intern && get_property && x_free &&
        get_property(display, info.info.x11.window, intern(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                     AnyPropertyType, &type, &format, &count, &after, &bytes) == Success &&
        bytes) {
        // Format 32 comes as longs, whatever their size.
        const auto* longs = reinterpret_cast<const unsigned long*>(bytes);
        icon.assign(longs, longs + count);
        // Xlib allocated the buffer, so XFree must release it, after the values are copied.
        x_free(bytes);
    }
    dlclose(x11);
    return icon;
}

} // namespace zelmor::testing
