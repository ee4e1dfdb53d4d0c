// Repairs the vehicle sprites after cleaning: holes filled from their surroundings, the leftover
// rectangles of each job list erased, the road surface around the scooter's wheels removed, and
// the mask opened so that crumbs go while every sizeable part stays; then the crop and the car
// colours. Only the sprites named on the command line, or all six.
// Usage: repair [--folder VEHICLES] [NAME...]
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kit/mask_ops.hpp"
#include "kit/picture_files.hpp"
#include "kit/retouch.hpp"
#include "kit/tool_cli.hpp"
#include "kit/vehicle_variants.hpp"

namespace {

using namespace zelmor::kit;

struct Sprite {
    const char* name;
    int strength; // of the opening: thin sprites would lose real parts to a strong one
    std::vector<FracRect> erase;
};

const std::vector<Sprite> JOBS = {
    {"car", 3, {{0, 0.14, 0.13, 0.66}}},
    {"sportscar", 7, {}},
    {"police", 7, {{0.8, 0, 0.2, 0.2}, {0, 0, 0.12, 0.2}}},
    {"bus", 2, {{0.72, 0.9, 0.28, 0.1}}},
    {"scooter", 2, {{0, 0.03, 0.12, 0.36}, {0.86, 0.2, 0.14, 0.18}}},
    {"van", 3, {{0, 0, 0.1, 0.14}}},
};

const Sprite* find_sprite(const std::string& name) {
    for (const Sprite& s : JOBS)
        if (name == s.name) return &s;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = parse_tool_args(argc, argv,
                                          {"repair [--folder VEHICLES] [NAME...]",
                                           "  VEHICLES  the sprites' folder, default assets/vehicles\n"
                                           "  NAME      car, sportscar, police, bus, scooter or van (default: all)",
                                           -1, true});
    if (args.exit_now) return *args.exit_now;
    std::vector<const Sprite*> chosen;
    for (const std::string& name : args.paths) {
        const Sprite* s = find_sprite(name);
        if (!s) {
            std::printf("unknown sprite %s (car, sportscar, police, bus, scooter, van)\n", name.c_str());
            return 2;
        }
        chosen.push_back(s);
    }
    if (chosen.empty())
        for (const Sprite& s : JOBS) chosen.push_back(&s);
    const std::string folder = vehicles_folder(args);
    int failed = 0;
    for (const Sprite* sprite : chosen) {
        const std::string path = folder + "/" + sprite->name + ".png";
        std::optional<eng::Image> img = load_picture(path);
        if (!img) {
            ++failed;
            continue;
        }
        std::printf("%s\n  holes filled %d\n", sprite->name, fill_holes_averaging(*img));
        for (const FracRect& r : sprite->erase) erase(*img, to_pixels(r, *img));
        if (std::string(sprite->name) == "scooter") std::printf("  warm tarmac removed %d\n", remove_warm_dark(*img));
        std::printf("  pixels removed %d\n", open_mask(*img, sprite->strength, CoreRule::EVERY_LARGE));
        const eng::Image out = crop(*img);
        if (!save_picture(out, path)) {
            ++failed;
            continue;
        }
        std::printf("  %dx%d\n", out.width(), out.height());
    }
    if (zelmor::VehicleVariants::write_all(folder) == 9) std::printf("colours done\n");
    else ++failed;
    return failed == 0 ? 0 : 1;
}
