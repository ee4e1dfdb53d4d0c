// Pictures in memory: what the asset tools and the game rely on when they load, scale and crop.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "engine/image.hpp"
#include "engine/texture.hpp"
#include "support/scratch_files.hpp"

namespace {

eng::Image checker_on_clear() {
    // A 4 x 3 opaque block at (3, 2) in a clear 10 x 8 picture, two colours in a checker.
    eng::Image img(10, 8);
    for (int y = 2; y < 5; ++y)
        for (int x = 3; x < 7; ++x) img.set_rgba8(x, y, (x + y) % 2 ? 200 : 20, 90, 40, 255);
    return img;
}

TEST(ImageTest, SavedPngLoadsBackWithItsSizeAndPixels) {
    auto path = std::filesystem::temp_directory_path() / "zelmor_image_test.png";
    eng::Image img = checker_on_clear();
    ASSERT_TRUE(img.save_png(path.string()));
    auto back = eng::Image::load(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 10);
    ASSERT_EQ(back->height(), 8);
    EXPECT_TRUE(std::equal(img.data(), img.data() + img.byte_size(), back->data()));
    EXPECT_FALSE(eng::Image::load(path.string()));
}

TEST(ImageTest, CropKeepsExactlyTheUsedRectangle) {
    eng::Image img = checker_on_clear();
    EXPECT_EQ(img.used_rect(), (eng::Rect2{3, 2, 4, 3}));
    eng::Image cut = img.cropped_to_used();
    ASSERT_EQ(cut.width(), 4);
    ASSERT_EQ(cut.height(), 3);
    EXPECT_EQ(cut.get_pixel(0, 0), img.get_pixel(3, 2));
    EXPECT_EQ(cut.get_pixel(3, 2), img.get_pixel(6, 4));
    EXPECT_TRUE(eng::Image(5, 5).cropped_to_used().empty());
}

TEST(ImageTest, DownscaleKeepsFlatColourAndDoesNotDarkenAgainstClear) {
    // A flat orange disc on a clear field: after a 4:1 Lanczos reduction every visible pixel
    // must still be that orange (no black fringe from the clear pixels' colour).
    eng::Image img(80, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if ((x - 40) * (x - 40) + (y - 40) * (y - 40) < 30 * 30) img.set_rgba8(x, y, 240, 140, 30, 255);
    eng::Image small = img.resized(20, 20);
    ASSERT_EQ(small.width(), 20);
    EXPECT_NEAR(small.get_pixel(10, 10).a, 1.0, 0.01);
    EXPECT_EQ(small.get_pixel(0, 0).a, 0.0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            eng::Color c = small.get_pixel(x, y);
            if (c.a < 0.1) continue;
            EXPECT_NEAR(c.r, 240 / 255.0, 0.03) << x << "," << y;
            EXPECT_NEAR(c.g, 140 / 255.0, 0.03) << x << "," << y;
        }
}

TEST(ImageTest, FillReachesEveryPixelAndProbingReadsTheSizeAlone) {
    // Sizes around the doubling copies' boundaries.
    for (auto [w, h] : {std::pair{1, 1}, {1, 2}, {3, 1}, {5, 7}, {64, 64}, {1000, 3}}) {
        eng::Image img(w, h, {1, 0.5, 0, 1});
        size_t wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += img.get_pixel(x, y) != eng::Color{1, 128 / 255.0, 0, 1};
        EXPECT_EQ(wrong, 0u) << w << "x" << h;
    }
    auto path = std::filesystem::temp_directory_path() / "zelmor_image_probe.png";
    ASSERT_TRUE(eng::Image(7, 3, {0, 0, 1, 1}).save_png(path.string()));
    EXPECT_EQ(eng::Image::probe_size(path.string()), (std::pair{7, 3}));
    std::filesystem::remove(path);
    EXPECT_FALSE(eng::Image::probe_size(path.string()));
}

TEST(ImageTest, FlatPictureReadsAsAFilledOneAndMakesItsPixelsWhenChanged) {
    const eng::Color c{1, 0.5, 0, 1};
    const eng::Image filled(5, 3, c);
    struct Case {
        const char* what;
        void (*use)(eng::Image&);
        bool stays_flat;
    };
    const Case cases[] = {
        {"read a pixel", [](eng::Image& i) { (void)i.get_pixel(4, 2); }, true},
        {"refilled",
         [](eng::Image& i) {
             i.fill({0, 0, 1, 1});
         },
         true},
        {"copied", [](eng::Image& i) { i = eng::Image(i); }, true},
        {"read its bytes", [](eng::Image& i) { (void)std::as_const(i).data(); }, false},
        {"a pixel set", [](eng::Image& i) { i.set_rgba8(0, 0, 1, 2, 3, 4); }, false},
        {"cropped", [](eng::Image& i) { i = i.cropped(1, 1, 3, 2); }, false},
    };
    for (const Case& k : cases) {
        eng::Image flat = eng::Image::flat(5, 3, c);
        k.use(flat);
        EXPECT_EQ(flat.is_flat(), k.stays_flat) << k.what;
        eng::Image expected = filled;
        k.use(expected);
        ASSERT_EQ(flat.width(), expected.width()) << k.what;
        ASSERT_EQ(flat.byte_size(), expected.byte_size()) << k.what;
        EXPECT_TRUE(std::equal(expected.data(), expected.data() + expected.byte_size(), flat.data())) << k.what;
        EXPECT_EQ(flat.get_pixel(0, 0), expected.get_pixel(0, 0)) << k.what;
    }
}

TEST(ImageTest, FlatBandsKeepABlankPictureFlatAndAnyOtherBandMakesItsPixels) {
    const eng::Color grey{0.5, 0.5, 0.5, 1}, red{1, 0, 0, 1};
    eng::Image drawn(4, 6, red);
    drawn.set_pixel(1, 1, {0, 1, 0, 1});
    struct Band {
        const eng::Image* from;
        int top;
    };
    const eng::Image flat_grey = eng::Image::flat(4, 6, grey), flat_red = eng::Image::flat(4, 6, red);
    struct Case {
        const char* what;
        std::vector<Band> bands;
        bool flat;
    };
    const Case cases[] = {
        {"flat bands of one colour", {{&flat_grey, 0}, {&flat_grey, 3}}, true},
        {"a flat band, then another colour", {{&flat_grey, 0}, {&flat_red, 3}}, false},
        {"a flat band, then a drawn one", {{&flat_grey, 0}, {&drawn, 3}}, false},
        {"a drawn band, then a flat one", {{&drawn, 0}, {&flat_grey, 3}}, false},
    };
    for (const Case& k : cases) {
        eng::TextureRef tex = eng::Texture::blank(4, 6);
        eng::Image expected(4, 6);
        for (const Band& b : k.bands) {
            const uint64_t before = tex->version();
            tex->put_rows(b.top, *b.from, 1, 3);
            EXPECT_NE(tex->version(), before) << k.what;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) expected.set_pixel(x, b.top + y, b.from->get_pixel(x, 1 + y));
        }
        EXPECT_EQ(tex->image().is_flat(), k.flat) << k.what;
        ASSERT_EQ(tex->image().byte_size(), expected.byte_size()) << k.what;
        EXPECT_TRUE(std::equal(expected.data(), expected.data() + expected.byte_size(), tex->image().data())) << k.what;
    }
}

TEST(ImageTest, ResizeKeepsEachAxisToItself) {
    // Not square, shrunk across and stretched down: a left-to-right ramp must stay a ramp across
    // every row and stay the same down every column, and the reverse for a top-to-bottom ramp.
    eng::Image across(90, 24), down(90, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 90; ++x) {
            across.set_rgba8(x, y, uint8_t(x * 2), 0, 0, 255);
            down.set_rgba8(x, y, 0, uint8_t(y * 10), 0, 255);
        }
    const eng::Image a = across.resized(30, 40), d = down.resized(30, 40);
    ASSERT_EQ(a.width(), 30);
    ASSERT_EQ(a.height(), 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) {
            EXPECT_NEAR(a.get_pixel(x, y).r, a.get_pixel(x, 0).r, 1e-9) << x << "," << y;
            EXPECT_NEAR(d.get_pixel(x, y).g, d.get_pixel(0, y).g, 1e-9) << x << "," << y;
            if (x > 2 && x < 27) { EXPECT_GT(a.get_pixel(x, y).r, a.get_pixel(x - 1, y).r) << x << "," << y; }
            if (y > 4 && y < 35) { EXPECT_GT(d.get_pixel(x, y).g, d.get_pixel(x, y - 1).g) << x << "," << y; }
        }
    // The middle of each ramp lands where it was.
    EXPECT_NEAR(a.get_pixel(15, 20).r, 90 / 255.0, 3 / 255.0);
    EXPECT_NEAR(d.get_pixel(15, 20).g, 120 / 255.0, 6 / 255.0);
}

} // namespace

// A picture's header is believed only up to the largest picture the game can use: a few bytes
// claiming 16384 x 16384 would otherwise take gigabytes to decode. The refused picture is missing,
// as a missing file is, and the log says why.
// The opaque middle a vehicle's body is copied through: the largest opaque rectangle centred
// across the picture round its middle row, drawn in by the inset, and nothing where there is none.
TEST(ImageTest, TheOpaqueMiddleIsTheLargestCentredOpaqueRectangleDrawnIn) {
    struct Case {
        const char* what;
        int clear_edge;       // a see-through frame this wide round an opaque picture of 40 x 60
        int notch_x, notch_w; // a see-through notch of the top 20 rows, at these columns
        int inset;
        eng::PixelRect want;
    };
    const Case cases[] = {
        {"opaque throughout", 0, 0, 0, 0, {0, 0, 40, 60}},
        {"drawn in", 0, 0, 0, 4, {4, 4, 32, 52}},
        {"inside its frame", 5, 0, 0, 2, {7, 7, 26, 46}},
        {"the notch at the side cut off", 0, 0, 6, 0, {6, 0, 28, 60}},
        {"a notch across the middle leaves the rows below", 0, 10, 20, 0, {0, 20, 40, 40}},
        {"too small for its inset", 0, 0, 0, 20, {}},
        {"nothing opaque", 20, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        eng::Image img(40, 60);
        img.fill({0.3, 0.4, 0.5, 1});
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool edge =
                    x < c.clear_edge || y < c.clear_edge || x >= 40 - c.clear_edge || y >= 60 - c.clear_edge;
                const bool notch = y < 20 && x >= c.notch_x && x < c.notch_x + c.notch_w;
                if (edge || notch) img.set_rgba8(x, y, 80, 90, 100, 254);
            }
        EXPECT_EQ(eng::Texture::opaque_middle(img, c.inset), c.want) << c.what;
    }
}

TEST(ImageTest, PicturesLargerThanTheGameCanUseAreRefusedFromTheirHeader) {
    ::test::TempDir dir;
    // A JPEG's start: its frame header claims 16384 x 16384 in three components.
    const std::string huge_jpeg = std::string("\xff\xd8\xff\xc0\x00\x11\x08\x40\x00\x40\x00\x03"
                                              "\x01\x11\x00\x02\x11\x00\x03\x11\x00\xff\xda",
                                              23);
    ::test::write_file(dir.file("huge.jpg"), huge_jpeg);
    struct Row {
        std::string file;
        int w, h;
        bool loads;
    };
    const int most = eng::Image::MAX_SIDE;
    const Row rows[] = {
        {"huge.jpg", 16384, 16384, false}, {"wide.png", most + 1, 2, false}, {"tall.jpg", 2, most + 1, false},
        {"widest.png", most, 2, true},     {"tallest.jpg", 2, most, true},
    };
    for (const Row& r : rows) {
        const std::string path = dir.file(r.file);
        if (r.file != "huge.jpg") {
            const eng::Image img(r.w, r.h, {0.2, 0.4, 0.6, 1});
            ASSERT_TRUE(r.file.ends_with(".png") ? img.save_png(path) : img.save_jpeg(path));
        }
        ::testing::internal::CaptureStderr();
        const auto loaded = eng::Image::load(path);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bool(loaded), r.loads) << r.file;
        if (r.loads) {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->width(), r.w);
            EXPECT_EQ(loaded->height(), r.h);
        } else {
            EXPECT_NE(said.find("picture too large: " + path), std::string::npos) << said;
            const std::string bytes = ::test::read_file(path);
            EXPECT_FALSE(eng::Image::load_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
    }
}
