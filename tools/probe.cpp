// Shows how wide a sprite is at five heights: the first and last opaque x at 15, 35, 55, 75 and
// 92 % of its height, to compare a source with what the tools made of it.
// Usage: probe [PICTURE...]   (default: reference/vehicle-sprites/bus.png and assets/vehicles/bus.png)
#include <cstdio>
#include <string>
#include <vector>

#include "kit/colour.hpp"
#include "kit/picture_files.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    const ToolArgs args = parse_tool_args(
        argc, argv,
        {"probe [PICTURE...]", "  PICTURE  default reference/vehicle-sprites/bus.png and assets/vehicles/bus.png", -1});
    if (args.exit_now) return *args.exit_now;
    std::vector<std::string> paths = args.paths;
    if (paths.empty()) paths = {tree_path("reference/vehicle-sprites/bus.png"), tree_path("assets/vehicles/bus.png")};
    int failed = 0;
    for (const std::string& path : paths) {
        const std::optional<eng::Image> img = load_picture(path);
        if (!img) {
            ++failed;
            continue;
        }
        std::printf("%s %dx%d\n", path.c_str(), img->width(), img->height());
        for (int percent : {15, 35, 55, 75, 92}) {
            const int y = img->height() * percent / 100;
            int first = -1, last = -1;
            for (int x = 0; x < img->width(); ++x)
                if (is_opaque(img->get_pixel(x, y))) {
                    if (first < 0) first = x;
                    last = x;
                }
            std::printf("   y=%d  opaque %d..%d\n", y, first, last);
        }
    }
    return failed == 0 ? 0 : 1;
}
