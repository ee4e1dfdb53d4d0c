// The app icon in the sizes a desktop's icon theme asks for, scaled down with the engine's Lanczos
// filter into <out>/<N>x<N>/apps/<name>.png, the hicolor theme's layout: sizes up to 32 px from the
// small mark (assets/icon-small.png, which stays readable there), larger ones from assets/icon.png.
// The build runs it; the install copies the tree.
// Usage: icon_theme <icon.png> <small icon.png> <out> <name> <N>...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/image.hpp"

namespace {

constexpr int LARGEST_SMALL = 32;

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: icon_theme <icon.png> <small icon.png> <out dir> <icon name> <size>...\n");
        return 2;
    }
    auto icon = eng::Image::load(argv[1]);
    auto small = eng::Image::load(argv[2]);
    if (!icon || !small) return 1;
    for (int i = 5; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        const eng::Image& source = side <= LARGEST_SMALL ? *small : *icon;
        if (side < 8 || side > source.width() || side > source.height()) {
            std::fprintf(stderr, "icon_theme: size %s is not between 8 and the picture's size\n", argv[i]);
            return 2;
        }
        const std::string dir = std::string(argv[3]) + "/" + argv[i] + "x" + argv[i] + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!source.resized(side, side).save_png(dir + "/" + argv[4] + ".png")) {
            std::fprintf(stderr, "icon_theme: cannot write %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
