// Cuts the six vehicle sprites out of their source pictures (photographed or rendered on a
// plain backdrop): matte against the backdrop's colour, holes filled, the largest piece kept,
// stray bits and whiskers opened away, lettering on the police car and the bus painted out, the
// crop. A missing picture is said and skipped; the others are still made.
// Usage: cutout [SOURCES [OUTPUT_FOLDER]]
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/mask_ops.hpp"
#include "kit/picture_files.hpp"
#include "kit/retouch.hpp"
#include "kit/tool_cli.hpp"

namespace {

using namespace zelmor::kit;

struct Source {
    const char* file;
    const char* name;
    std::optional<PixelRect> lettering; // in the source picture's pixels
};

const Source SOURCES[] = {
    {"5.png", "sportscar", std::nullopt},
    {"6.png", "van", std::nullopt},
    {"7.png", "scooter", std::nullopt},
    {"8.png", "police", PixelRect{120, 175, 120 + 150, 175 + 70}},
    {"9.png", "bus", PixelRect{0, 145, 390, 145 + 120}},
    {"utility-car.png", "car", std::nullopt},
};

constexpr int OPEN_STRENGTH = 7;

eng::Image cut_out(eng::Image img, const Source& source) {
    const eng::Color background = background_colour(img);
    matte(img, background);
    fill_holes_cutout(img, background);
    keep_largest_blob(img);
    open_mask(img, OPEN_STRENGTH, CoreRule::LARGEST);
    if (source.lettering) paint_out_text(img, *source.lettering);
    return crop(img);
}

} // namespace

int main(int argc, char** argv) {
    const ToolArgs args = parse_tool_args(
        argc, argv,
        {"cutout [SOURCES [OUTPUT_FOLDER]]",
         "  SOURCES        folder with 5.png (sportscar), 6.png (van), 7.png (scooter), 8.png (police),\n"
         "                 9.png (bus) and utility-car.png (car); default reference/vehicle-photos,\n"
         "                 with the car from reference/utility-car.png\n"
         "  OUTPUT_FOLDER  default assets/vehicles (made when missing)"});
    if (args.exit_now) return *args.exit_now;
    const std::string sources = args.path_or(0, tree_path("reference/vehicle-photos"));
    const std::string out = args.path_or(1, tree_path("assets/vehicles"));
    int failed = 0;
    for (const Source& source : SOURCES) {
        const bool lone_car = args.paths.empty() && std::string(source.name) == "car";
        const std::string path = lone_car ? tree_path("reference/utility-car.png") : sources + "/" + source.file;
        std::optional<eng::Image> img = load_picture(path);
        if (!img) {
            ++failed;
            continue;
        }
        const eng::Image sprite = cut_out(std::move(*img), source);
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (!save_picture(sprite, out + "/" + source.name + ".png")) {
            ++failed;
            continue;
        }
        std::printf("%s %dx%d\n", source.name, sprite.width(), sprite.height());
    }
    return failed == 0 ? 0 : 1;
}
