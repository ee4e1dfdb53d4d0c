// Cuts the SBRO figure out of its photo: the grey board behind it, pockets of board colour, the
// sparks around it, everything but the largest piece and three spoilt corners go; then the crop.
// Usage: sbro_cutout [PHOTO [OUTPUT]]
#include <cstdio>

#include "kit/figure_fixes.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(argc, argv,
                            {"sbro_cutout [PHOTO [OUTPUT]]",
                             "  PHOTO   default reference/sbro-source.jpg\n  OUTPUT  default assets/sbro/sbro.png",
                             tree_path("reference/sbro-source.jpg"), tree_path("assets/sbro/sbro.png"), false},
                            [](eng::Image img) -> std::optional<eng::Image> {
                                const SbroCounts n = cut_out_sbro(img);
                                std::printf("board removed %d\npockets removed %d\nsparks stripped %d\n", n.board,
                                            n.pockets, n.sparks);
                                if (img.empty()) {
                                    std::printf("nothing left of the figure\n");
                                    return std::nullopt;
                                }
                                std::printf("sbro %dx%d\n", img.width(), img.height());
                                return img;
                            });
}
