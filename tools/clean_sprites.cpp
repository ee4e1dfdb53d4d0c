// Cleans the six vehicle sprites by their job lists (erasing leftovers of the backdrop, mirroring
// the good side of the police car over its damaged one, bridging a band across the bus), crops
// them and derives the car colours. A missing sprite is said and skipped.
// Usage: clean_sprites [--folder VEHICLES]
// (Not "clean": that name belongs to the build tools' own target.)
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kit/picture_files.hpp"
#include "kit/retouch.hpp"
#include "kit/tool_cli.hpp"
#include "kit/vehicle_variants.hpp"

namespace {

using namespace zelmor::kit;

enum class Op {
    ERASE,
    MIRROR,
    BLEND,
    KILL // clears dark pixels near the colour at (r.x, r.y); kept for sources that need it
};

struct Step {
    Op op;
    FracRect r;
    double tolerance = 0.0; // KILL only
};

struct Sprite {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Sprite> JOBS = {
    {"car", {{Op::ERASE, {0, 0.08, 0.14, 0.62}}, {Op::ERASE, {0, 0, 0.07, 0.1}}}},
    {"sportscar", {{Op::ERASE, {0, 0, 0.09, 0.16}}, {Op::ERASE, {0, 0.1, 0.055, 0.72}}}},
    {"police",
     {{Op::MIRROR, {0, 0.34, 0.4, 0.2}},
      {Op::ERASE, {0, 0.06, 0.085, 0.3}},
      {Op::ERASE, {0, 0.37, 0.06, 0.13}},
      {Op::ERASE, {0.82, 0, 0.18, 0.22}}}},
    {"bus",
     {{Op::BLEND, {0, 0.26, 1, 0.14}},
      {Op::ERASE, {0, 0, 0.105, 1}},
      {Op::ERASE, {0.82, 0, 0.18, 1}},
      {Op::ERASE, {0.6, 0.88, 0.4, 0.12}}}},
    {"scooter",
     {{Op::ERASE, {0, 0, 0.235, 0.05}},
      {Op::ERASE, {0, 0.05, 0.05, 0.12}},
      {Op::ERASE, {0, 0.16, 0.13, 0.32}},
      {Op::ERASE, {0, 0.43, 0.21, 0.28}},
      {Op::ERASE, {0, 0.71, 0.06, 0.29}}}},
    {"van", {{Op::ERASE, {0, 0, 0.15, 0.16}}, {Op::ERASE, {0, 0.9, 0.25, 0.1}}}},
};

void apply(eng::Image& img, const Step& step) {
    const PixelRect r = to_pixels(step.r, img);
    switch (step.op) {
    case Op::ERASE: erase(img, r); break;
    case Op::MIRROR: mirror(img, r); break;
    case Op::BLEND: vertical_blend(img, r); break;
    case Op::KILL: remove_by_colour(img, r.x0, r.y0, step.tolerance); break;
    }
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = parse_tool_args(
        argc, argv,
        {"clean_sprites [--folder VEHICLES]", "  VEHICLES  the sprites' folder, default assets/vehicles", 0, true});
    if (args.exit_now) return *args.exit_now;
    const std::string folder = vehicles_folder(args);
    int failed = 0;
    for (const Sprite& sprite : JOBS) {
        const std::string path = folder + "/" + sprite.name + ".png";
        std::optional<eng::Image> img = load_picture(path);
        if (!img) {
            ++failed;
            continue;
        }
        for (const Step& step : sprite.steps) apply(*img, step);
        const eng::Image out = crop(*img);
        if (!save_picture(out, path)) {
            ++failed;
            continue;
        }
        std::printf("%s %dx%d\n", sprite.name, out.width(), out.height());
    }
    if (zelmor::VehicleVariants::write_all(folder) == 9) std::printf("colours done\n");
    else ++failed;
    return failed == 0 ? 0 : 1;
}
