// Dresses the rider for the night: green clothing becomes dark leather and blue paint dark grey,
// each by how green or blue the pixel is, so edges blend. Usage: rider_recolour [PICTURE [OUTPUT]]
#include <cstdio>

#include "kit/figure_fixes.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(argc, argv,
                            {"rider_recolour [PICTURE [OUTPUT]]",
                             "  PICTURE default assets/rider/zelmor.png; OUTPUT default PICTURE",
                             tree_path("assets/rider/zelmor.png")},
                            [](eng::Image img) -> std::optional<eng::Image> {
                                recolour_rider(img);
                                std::printf("ricolorato\n");
                                return img;
                            });
}
