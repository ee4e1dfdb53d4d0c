// Reads the colour of the SBRO photo at seven points (its board, the frame, the figure, the sparks),
// to tune the cut-out's colour limits on a new photo. The points are fractions of the picture.
// Usage: probe2 [PICTURE]   (default: reference/sbro-source.jpg)
#include <cstdio>

#include "kit/picture_files.hpp"
#include "kit/tool_cli.hpp"

namespace {

struct Point {
    double x, y;
};

// Board top left and right, frame at the left edge, figure's chest and face, sparks low left and
// low right.
constexpr Point POINTS[] = {{0.05, 0.05}, {0.95, 0.05}, {0.02, 0.5}, {0.3, 0.45},
                            {0.3, 0.2},   {0.08, 0.85}, {0.7, 0.85}};

} // namespace

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    const ToolArgs args =
        parse_tool_args(argc, argv, {"probe2 [PICTURE]", "  PICTURE  default reference/sbro-source.jpg", 1});
    if (args.exit_now) return *args.exit_now;
    const std::optional<eng::Image> img = load_picture(args.path_or(0, tree_path("reference/sbro-source.jpg")));
    if (!img) return 1;
    for (const Point& p : POINTS) {
        const int x = static_cast<int>(p.x * (img->width() - 1)), y = static_cast<int>(p.y * (img->height() - 1));
        const eng::Color c = img->get_pixel(x, y);
        std::printf("rgb %.2f %.2f %.2f  at (%d, %d)\n", c.r, c.g, c.b, x, y);
    }
    return 0;
}
