// Cuts the rider out of a photo on a pale backdrop: the backdrop is flooded away from the border,
// the largest piece kept and cropped. Usage: rider_cutout [PHOTO [OUTPUT]]
#include <cstdio>

#include "kit/figure_fixes.hpp"
#include "kit/mask_ops.hpp"
#include "kit/retouch.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(argc, argv,
                            {"rider_cutout [PHOTO [OUTPUT]]",
                             "  PHOTO   default reference/rider-photo.jpg\n  OUTPUT  default assets/rider/zelmor.png",
                             tree_path("reference/rider-photo.jpg"), tree_path("assets/rider/zelmor.png"), false},
                            [](eng::Image img) -> std::optional<eng::Image> {
                                std::printf("background %d\n", clear_pale_background(img));
                                keep_largest_blob(img);
                                eng::Image rider = crop(img);
                                if (rider.empty()) {
                                    std::printf("nothing left of the rider\n");
                                    return std::nullopt;
                                }
                                std::printf("rider %dx%d\n", rider.width(), rider.height());
                                return rider;
                            });
}
