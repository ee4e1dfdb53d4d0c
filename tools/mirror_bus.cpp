// Makes the bus symmetric: finds the light number plate low on the sprite and mirrors the left
// half about its centre. Writes nothing when there is no plate. Usage: mirror_bus [SPRITE [OUTPUT]]
#include <cstdio>

#include "kit/bus_shape.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(argc, argv,
                            {"mirror_bus [SPRITE [OUTPUT]]",
                             "  SPRITE  default assets/vehicles/bus.png; OUTPUT default SPRITE",
                             tree_path("assets/vehicles/bus.png")},
                            [](eng::Image img) -> std::optional<eng::Image> {
                                const std::optional<Plate> plate = find_plate(img);
                                if (!plate) {
                                    std::printf("plate not found\n");
                                    return std::nullopt;
                                }
                                std::printf("plate %d..%d axis %.1f\n", plate->first, plate->last, plate->axis);
                                return mirrored_about(img, *plate);
                            });
}
