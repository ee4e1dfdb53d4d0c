// Gives the bus sprite its roof: 150 px above it, drawn from its top row in perspective, narrowing
// to 78 % and fading toward the top. Usage: bus_front [SPRITE [OUTPUT]]
#include <cstdio>

#include "kit/bus_shape.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(argc, argv,
                            {"bus_front [SPRITE [OUTPUT]]",
                             "  SPRITE  default assets/vehicles/bus.png; OUTPUT default SPRITE",
                             tree_path("assets/vehicles/bus.png")},
                            [](eng::Image img) -> std::optional<eng::Image> {
                                std::optional<eng::Image> out = with_bus_roof(img);
                                if (!out) {
                                    std::printf("nothing opaque in the top row\n");
                                    return std::nullopt;
                                }
                                std::printf("bus %dx%d\n", out->width(), out->height());
                                return out;
                            });
}
