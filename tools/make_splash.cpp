// The launch splash: the cover scaled to 2340 x 2340 with Lanczos and cut to the tall 1080-px
// window that starts at int(2340 x 0.42) - 540, where the cover keeps its title and rider.
// Usage: make_splash [assets folder]
#include <cstdio>
#include <string>

#include "engine/image.hpp"
#include "kit/picture_files.hpp"

int main(int argc, char** argv) {
    std::string assets = argc > 1 ? argv[1] : std::string(ZELMOR_SOURCE_DIR) + "/assets";
    constexpr int SIDE = 2340, WIDTH = 1080;
    auto cover = eng::Image::load(assets + "/branding/zelmor-cover.png");
    if (!cover) {
        std::printf("missing branding/zelmor-cover.png\n");
        return 1;
    }
    const int offset = static_cast<int>(SIDE * 0.42) - WIDTH / 2;
    eng::Image splash = cover->resized(SIDE, SIDE).cropped(offset, 0, WIDTH, SIDE);
    if (!zelmor::kit::save_picture(splash, assets + "/branding/zelmor-splash.png")) return 1;
    std::printf("splash %dx%d tagliato da x=%d\n", splash.width(), splash.height(), offset);
    return 0;
}
