// Turns the rasterised source drawings (rendered at twice the size by tools/make-assets) into the
// sprites the game loads: cut to the drawn part, scaled down with Lanczos so edges and blurs come
// out clean, faint fringe cleared to transparent black, saved as PNG.
// Usage: prepare_sprites RAW_FOLDER [ASSETS_FOLDER]
#include <cstdio>
#include <string>

#include "engine/image.hpp"
#include "kit/picture_files.hpp"

namespace {

struct Job {
    const char* source; // RAW_FOLDER/<source>.png
    const char* target; // under the assets folder
    int width;          // about twice the width the game draws it at
};

// Widths on a 1080-px screen, doubled: car 255, sports car 290, police 277, bus 385, van 330,
// scooter 148, the rider photo about 211 and the SBRO picture about 416.
constexpr Job JOBS[] = {
    {"car", "vehicles/car.png", 510},       {"sportscar", "vehicles/sportscar.png", 580},
    {"police", "vehicles/police.png", 554}, {"bus", "vehicles/bus.png", 770},
    {"van", "vehicles/van.png", 660},       {"scooter", "vehicles/scooter.png", 296},
    {"zelmor", "rider/zelmor.png", 432},    {"sbro", "sbro/sbro.png", 832},
};

// Below this alpha a pixel is resampling dust; it would only widen the crop.
constexpr uint8_t DUST_ALPHA = 3;

eng::Image cleaned(eng::Image img) {
    uint8_t* p = img.data();
    for (size_t i = 0; i < img.byte_size(); i += 4)
        if (p[i + 3] < DUST_ALPHA) p[i] = p[i + 1] = p[i + 2] = p[i + 3] = 0;
    img.touch();
    return img.cropped_to_used();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: prepare_sprites CARTELLA_GREZZI [CARTELLA_ASSETS]\n");
        return 2;
    }
    std::string raw = argv[1];
    std::string assets = argc > 2 ? argv[2] : std::string(ZELMOR_SOURCE_DIR) + "/assets";
    int failed = 0;
    for (const Job& job : JOBS) {
        auto src = eng::Image::load(raw + "/" + job.source + ".png");
        if (!src) {
            std::printf("missing %s\n", job.source);
            ++failed;
            continue;
        }
        eng::Image used = cleaned(*src);
        int h = static_cast<int>(std::lround(double(used.height()) * job.width / used.width()));
        eng::Image out = cleaned(used.resized(job.width, h));
        if (!zelmor::kit::save_picture(out, assets + "/" + job.target)) {
            ++failed;
            continue;
        }
        std::printf("%s %dx%d\n", job.target, out.width(), out.height());
    }
    return failed == 0 ? 0 : 1;
}
