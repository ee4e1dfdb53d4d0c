// Puts the scooter back in one piece: the largest piece is the body, crumbs under 260 px go, and
// each larger piece is tied to the body by a 7-px stroke along the shortest line between them.
// Usage: reattach [SPRITE [OUTPUT]]
#include <cstdio>

#include "kit/scooter_fixes.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    return run_picture_tool(
        argc, argv,
        {"reattach [SPRITE [OUTPUT]]", "  SPRITE  default assets/vehicles/scooter.png; OUTPUT default SPRITE",
         tree_path("assets/vehicles/scooter.png")},
        [](eng::Image img) -> std::optional<eng::Image> {
            const ReattachResult r = reattach(img);
            if (r.body == 0) {
                std::printf("nothing opaque in the picture\n");
                return std::nullopt;
            }
            std::printf("body %d\npieces %d (%d cleared)\n", r.body, r.pieces, r.cleared);
            for (const Join& j : r.joins)
                std::printf("  join %d px: (%d, %d) -> (%d, %d)\n", j.size, j.from_x, j.from_y, j.to_x, j.to_y);
            return img;
        });
}
