// The bitmaps the game loads: each is there, decodes, is cut out on a clear background, has the
// proportions its sprite box expects and lamps where the tail-lamp glows are laid; and the car
// colours on disk are what the variant tool makes from the two base sprites, every time.
#include <gtest/gtest.h>
#include <string>

#include "engine/image.hpp"
#include "kit/vehicle_variants.hpp"

namespace {

const std::string ASSETS = std::string(ZELMOR_SOURCE_DIR) + "/assets/";

struct AssetCase {
    const char* path;
    int game_width;      // width drawn on the 1080-px screen
    double min_h, max_h; // height / width
};

const AssetCase ASSET_CASES[] = {
    {"vehicles/car_0.png", 255, 1.6, 2.3},   {"vehicles/car_1.png", 255, 1.6, 2.3},
    {"vehicles/car_2.png", 255, 1.6, 2.3},   {"vehicles/car_3.png", 255, 1.6, 2.3},
    {"vehicles/car_4.png", 255, 1.6, 2.3},   {"vehicles/car_5.png", 255, 1.6, 2.3},
    {"vehicles/sport_0.png", 290, 1.6, 2.2}, {"vehicles/sport_1.png", 290, 1.6, 2.2},
    {"vehicles/sport_2.png", 290, 1.6, 2.2}, {"vehicles/police.png", 277, 1.6, 2.3},
    {"vehicles/bus.png", 385, 2.2, 3.6},     {"vehicles/van.png", 330, 1.7, 2.6},
    {"vehicles/scooter.png", 148, 1.4, 2.6}, {"rider/zelmor.png", 211, 1.3, 2.0},
    {"sbro/sbro.png", 416, 0.7, 1.6},
};

class AssetFile : public ::testing::TestWithParam<AssetCase> {};

TEST_P(AssetFile, DecodesClearCornersSensibleSize) {
    const AssetCase& c = GetParam();
    auto img = eng::Image::load(ASSETS + c.path);
    ASSERT_TRUE(img) << c.path;
    int w = img->width(), h = img->height();
    // Drawn at about half size, so it stays sharp when scaled down.
    EXPECT_GE(w, c.game_width * 3 / 2) << c.path;
    EXPECT_LE(w, c.game_width * 3) << c.path;
    double ratio = double(h) / w;
    EXPECT_GE(ratio, c.min_h) << c.path;
    EXPECT_LE(ratio, c.max_h) << c.path;
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(img->get_pixel(x, y).a, 0.0) << c.path << " corner " << x << "," << y;
    // Cropped to the drawing: something opaque touches the top and the bottom rows' neighbourhood.
    eng::Rect2 used = img->used_rect(0);
    EXPECT_EQ(used.size.x, w) << c.path;
    EXPECT_EQ(used.size.y, h) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Loaded, AssetFile, ::testing::ValuesIn(ASSET_CASES));

// A lit red lamp somewhere within a small window around a point given as box fractions.
bool red_lamp_near(const eng::Image& img, double fx, double fy) {
    int r = std::max(4, img.width() / 25);
    int cx = int(fx * img.width()), cy = int(fy * img.height());
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            eng::Color p = img.get_pixel(x, y);
            if (p.a > 0.9 && p.r > 0.7 && p.r > p.g + 0.3 && p.r > p.b + 0.3) return true;
        }
    return false;
}

struct LampCase {
    const char* path;
    double x, y; // offset of the lamp glow from the box centre, in box fractions
};

// Where the tail-lamp glows are laid over each sprite; the sprite's own lamps must be there.
// (The sports car's lamps are white-hot LEDs in smoked lenses, so its hue turns leave them lit.)
const LampCase LAMP_CASES[] = {
    {"vehicles/car.png", 0.34, 0.28}, {"vehicles/police.png", 0.3, 0.3},  {"vehicles/bus.png", 0.36, 0.27},
    {"vehicles/van.png", 0.36, 0.2},  {"vehicles/scooter.png", 0.0, 0.3},
};

TEST(AssetsTest, TailLampsSitWhereTheGlowsGo) {
    for (const LampCase& c : LAMP_CASES) {
        auto img = eng::Image::load(ASSETS + c.path);
        ASSERT_TRUE(img) << c.path;
        EXPECT_TRUE(red_lamp_near(*img, 0.5 - c.x, 0.5 + c.y)) << c.path << " left";
        EXPECT_TRUE(red_lamp_near(*img, 0.5 + c.x, 0.5 + c.y)) << c.path << " right";
    }
}

bool same_bytes(const eng::Image& a, const eng::Image& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.byte_size(), b.data());
}

TEST(AssetsTest, CommittedColoursAreWhatTheVariantToolMakes) {
    auto car = eng::Image::load(ASSETS + "vehicles/car.png");
    auto sport = eng::Image::load(ASSETS + "vehicles/sportscar.png");
    ASSERT_TRUE(car && sport);
    for (size_t i = 0; i < zelmor::VehicleVariants::CAR_TINTS.size(); ++i) {
        auto on_disk = eng::Image::load(ASSETS + "vehicles/car_" + std::to_string(i) + ".png");
        ASSERT_TRUE(on_disk);
        EXPECT_TRUE(same_bytes(*on_disk, zelmor::VehicleVariants::tinted(*car, zelmor::VehicleVariants::CAR_TINTS[i])))
            << "car_" << i << " is stale: run tools/make-assets";
    }
    for (size_t i = 0; i < zelmor::VehicleVariants::SPORT_HUE_SHIFTS.size(); ++i) {
        auto on_disk = eng::Image::load(ASSETS + "vehicles/sport_" + std::to_string(i) + ".png");
        ASSERT_TRUE(on_disk);
        EXPECT_TRUE(same_bytes(
            *on_disk, zelmor::VehicleVariants::hue_shifted(*sport, zelmor::VehicleVariants::SPORT_HUE_SHIFTS[i])))
            << "sport_" << i << " is stale: run tools/make-assets";
    }
}

TEST(AssetsTest, SplashAndIconHaveTheirPackagingSizes) {
    auto splash = eng::Image::load(ASSETS + "branding/zelmor-splash.png");
    auto icon = eng::Image::load(ASSETS + "icon.png");
    ASSERT_TRUE(splash && icon);
    EXPECT_EQ(splash->width(), 1080);
    EXPECT_EQ(splash->height(), 2340);
    EXPECT_EQ(icon->width(), 1024);
    EXPECT_EQ(icon->height(), 1024);
    // Both are shown full-bleed: no see-through corner.
    EXPECT_EQ(splash->get_pixel(0, 0).a, 1.0);
    EXPECT_EQ(icon->get_pixel(1023, 1023).a, 1.0);
}

} // namespace
