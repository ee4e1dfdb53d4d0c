// The app icon in the sizes a desktop's icon theme asks for: assets/icon.png scaled down with the
// engine's Lanczos filter into <out>/<N>x<N>/apps/<name>.png, the hicolor theme's layout.
// The build runs it; the install copies the tree. Usage: icon_theme <icon.png> <out> <name> <N>...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/image.hpp"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: icon_theme <icon.png> <out dir> <icon name> <size>...\n");
        return 2;
    }
    auto icon = eng::Image::load(argv[1]);
    if (!icon) return 1;
    for (int i = 4; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side < 8 || side > icon->width() || side > icon->height()) {
            std::fprintf(stderr, "icon_theme: size %s is not between 8 and the picture's size\n", argv[i]);
            return 2;
        }
        const std::string dir = std::string(argv[2]) + "/" + argv[i] + "x" + argv[i] + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!icon->resized(side, side).save_png(dir + "/" + argv[3] + ".png")) {
            std::fprintf(stderr, "icon_theme: cannot write %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
