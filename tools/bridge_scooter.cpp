// Closes the see-through gaps a cut-out leaves in the scooter's dark parts (between tyre and
// mudguard, under the seat): every vertical gap of at most 200 px with the sprite above and below
// it is filled with a dark gradient. Usage: bridge_scooter [SPRITE [OUTPUT]]
#include <cstdio>

#include "kit/scooter_fixes.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(argc, argv,
                            {"bridge_scooter [SPRITE [OUTPUT]]",
                             "  SPRITE  default assets/vehicles/scooter.png; OUTPUT default SPRITE",
                             tree_path("assets/vehicles/scooter.png")},
                            [](eng::Image img) -> std::optional<eng::Image> {
                                std::printf("filled %d pixels\n", bridge_gaps(img));
                                return img;
                            });
}
