// The asset tools' pixel operations on small drawn pictures, each drawn so that the operation's
// likely fault (a leak, an off-by-one reach, a blend the wrong way round) changes what is checked.
#include <gtest/gtest.h>

#include "kit/bus_shape.hpp"
#include "kit/colour.hpp"
#include "kit/figure_fixes.hpp"
#include "kit/mask_ops.hpp"
#include "kit/retouch.hpp"
#include "kit/scooter_fixes.hpp"
#include "kit/vehicle_variants.hpp"

namespace {

using namespace zelmor::kit;
using eng::Color;
using eng::Image;

void fill_rect(Image& img, int x0, int y0, int w, int h, Color c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) img.set_pixel(x, y, c);
}

void expect_colour(Color got, Color want, double tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

bool same_bytes(const Image& a, const Image& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + a.byte_size(), b.data());
}

// A photographed sprite in miniature: an orange body (10..39 square) on a blue backdrop, a hole of
// nearly backdrop colour inside it, a 3-px arm sticking out to the right, a stray speck, and a
// light strip along the bottom edge that must not count as backdrop.
// Colours of whole 8-bit steps, so what is stored is exactly what the checks expect.
constexpr Color c8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
const Color BACKDROP = c8(51, 76, 128);
const Color BODY = c8(230, 153, 25);
const Color HOLE = c8(76, 76, 128); // 25/255 from the backdrop: matte alpha 0.27

Image photo() {
    Image img(64, 52, BACKDROP);
    fill_rect(img, 10, 10, 30, 30, BODY);
    fill_rect(img, 22, 22, 4, 4, HOLE);
    fill_rect(img, 40, 24, 16, 3, BODY); // the arm, x 40..55
    fill_rect(img, 58, 4, 2, 2, BODY);   // the speck
    fill_rect(img, 0, 51, 64, 1, {0.95, 0.95, 0.9});
    return img;
}

TEST(PixelKitTest, BackgroundIsTheDarkerHalfOfTheEdges) {
    expect_colour(background_colour(photo()), BACKDROP, 1e-9, "backdrop despite the light strip");
}

TEST(PixelKitTest, MatteFloodAndCutoutFillSeparateFigureHoleAndOutside) {
    Image img = photo();
    matte(img, BACKDROP);
    EXPECT_EQ(img.get_pixel(2, 2).a, 0.0);
    EXPECT_EQ(img.get_pixel(15, 15).a, 1.0);
    EXPECT_NEAR(img.get_pixel(23, 23).a, (25 / 255.0 - 0.06) / 0.14, 0.002);
    expect_colour(img.get_pixel(23, 23), HOLE, 0.003, "matte keeps colours");

    const Mask out = outside(img, 0.55);
    EXPECT_TRUE(out.at(2, 2));
    EXPECT_TRUE(out.at(45, 30)); // under the arm, reached around it
    EXPECT_FALSE(out.at(23, 23)) << "the hole is enclosed";
    EXPECT_FALSE(out.at(15, 15));

    fill_holes_cutout(img, BACKDROP);
    EXPECT_EQ(img.get_pixel(23, 23).a, 1.0) << "the hole is not backdrop colour";
    EXPECT_EQ(img.get_pixel(2, 2).a, 0.0);
    expect_colour(img.get_pixel(2, 2), BACKDROP, 0.003, "outside keeps its colour");
}

TEST(PixelKitTest, AveragingFillSmoothsEnclosedHolesFromTheirSides) {
    // Red left of the hole, blue right of it, a see-through 6 x 4 hole between; the outside stays.
    Image img(30, 20);
    fill_rect(img, 5, 5, 10, 10, {1, 0, 0});
    fill_rect(img, 15, 5, 10, 10, {0, 0, 1});
    fill_rect(img, 12, 8, 6, 4, {0, 0, 0, 0.3});
    EXPECT_EQ(fill_holes_averaging(img), 24);
    Color left = img.get_pixel(12, 9), right = img.get_pixel(17, 9);
    EXPECT_EQ(left.a, 1.0);
    EXPECT_EQ(right.a, 1.0);
    EXPECT_GT(left.r, left.b);
    EXPECT_GT(right.b, right.r);
    EXPECT_GT(left.r + left.b, 0.5) << "filled from the body, not from black";
    EXPECT_EQ(img.get_pixel(2, 2).a, 0.0);
}

TEST(PixelKitTest, LargestBlobWinsAndTheFirstOfEqualOnesStays) {
    Image img = photo();
    matte(img, BACKDROP);
    fill_holes_cutout(img, BACKDROP);
    const int size = keep_largest_blob(img);
    EXPECT_EQ(size, 30 * 30 + 16 * 3);
    EXPECT_EQ(img.get_pixel(58, 4), Color(0, 0, 0, 0)) << "the speck is cleared to transparent black";
    EXPECT_EQ(img.get_pixel(50, 25).a, 1.0);

    Image twins(20, 5);
    fill_rect(twins, 1, 1, 3, 3, {1, 0, 0});
    fill_rect(twins, 10, 1, 3, 3, {0, 1, 0});
    EXPECT_EQ(keep_largest_blob(twins), 9);
    EXPECT_EQ(twins.get_pixel(2, 2).a, 1.0);
    EXPECT_EQ(twins.get_pixel(11, 2).a, 0.0);
}

TEST(PixelKitTest, OpeningKeepsThinPartsOnlyUpToStrengthPlusTwoFromTheCore) {
    for (int k : {2, 3, 5, 7}) {
        Image img(64, 52);
        fill_rect(img, 10, 10, 30, 30, BODY);
        fill_rect(img, 40, 25, 16, 1, BODY); // a 1-px whisker, x 40..55
        fill_rect(img, 58, 4, 2, 2, BODY);
        open_mask(img, k, CoreRule::LARGEST);
        // The whisker's root erodes a step behind the flat side, so the core reaches x = 40 - k
        // on its row and k + 2 steps of growth end the whisker at x = 42, whatever the strength.
        EXPECT_EQ(img.get_pixel(42, 25).a, 1.0) << k;
        EXPECT_EQ(img.get_pixel(43, 25).a, 0.0) << k;
        EXPECT_EQ(img.get_pixel(58, 4).a, 0.0) << k;
        // The outline returns along the sides (the corners, 2k steps from the core, only while
        // 2k <= k + 2).
        for (auto [x, y] : {std::pair{10, 20}, {39, 30}, {20, 10}, {30, 39}})
            EXPECT_EQ(img.get_pixel(x, y).a, 1.0) << k;
        EXPECT_EQ(img.get_pixel(10, 10).a, k <= 2 ? 1.0 : 0.0) << k;
    }
}

TEST(PixelKitTest, OpeningRulesChooseTheirCoresAndLeaveAPictureWithoutCores) {
    // Two blocks: 30 x 30 and 24 x 24; after eroding 2, cores of 676 and 400 pixels.
    Image img(80, 40);
    fill_rect(img, 2, 2, 30, 30, BODY);
    fill_rect(img, 50, 2, 24, 24, BODY);
    fill_rect(img, 40, 36, 3, 3, BODY); // no core at all
    Image largest = img, every = img;
    open_mask(largest, 2, CoreRule::LARGEST);
    EXPECT_EQ(largest.get_pixel(60, 10).a, 0.0);
    EXPECT_EQ(open_mask(every, 2, CoreRule::EVERY_LARGE), 9);
    EXPECT_EQ(every.get_pixel(60, 10).a, 1.0);
    EXPECT_EQ(every.get_pixel(41, 37).a, 0.0);
    // A 16 x 16 block has a core of 144 after 2: under the repair's 300, so it goes too.
    Image small(60, 40);
    fill_rect(small, 2, 2, 30, 30, BODY);
    fill_rect(small, 34, 2, 16, 16, BODY);
    open_mask(small, 2, CoreRule::EVERY_LARGE);
    EXPECT_EQ(small.get_pixel(40, 10).a, 0.0);
    EXPECT_EQ(small.get_pixel(10, 10).a, 1.0);
    Image thin = img;
    EXPECT_EQ(open_mask(thin, 40, CoreRule::LARGEST), 0);
    EXPECT_TRUE(same_bytes(thin, img)) << "nothing survives 40 erosions: left as it was";
}

TEST(PixelKitTest, TextIsPaintedOutFromTheBodyInsideTheRectangleOnly) {
    const Color red{0.7, 0.1, 0.1}, grey{0.85, 0.85, 0.85}, yellow{0.95, 0.9, 0.2};
    Image img(60, 30);
    fill_rect(img, 0, 0, 60, 30, red);
    fill_rect(img, 8, 10, 20, 2, grey);  // lettering inside the rectangle
    fill_rect(img, 45, 10, 10, 2, grey); // lettering outside it
    fill_rect(img, 8, 20, 4, 2, yellow); // pale but coloured: a lamp, not text
    paint_out_text(img, {0, 0, 40, 30});
    for (int x : {8, 17, 27}) {
        Color c = img.get_pixel(x, 10);
        EXPECT_LT(c.g, 0.3) << x;
        EXPECT_GT(c.r, 0.6) << x;
        EXPECT_EQ(c.a, 1.0);
    }
    expect_colour(img.get_pixel(50, 10), grey, 0.003, "lettering outside the rectangle stays");
    expect_colour(img.get_pixel(9, 20), yellow, 0.003, "a coloured lamp stays");
    expect_colour(img.get_pixel(17, 25), red, 0.003, "beyond the 7 x 7 reach nothing changes");
}

TEST(PixelKitTest, MirrorBlendsTowardTheOtherSideWithAnEightPixelFeather) {
    const Color red{0.8, 0, 0}, blue{0, 0, 0.8};
    Image img(40, 30);
    fill_rect(img, 0, 0, 20, 30, red);
    fill_rect(img, 20, 0, 20, 30, blue); // axis 19.5: x mirrors to 39 - x
    img.set_pixel(3, 15, red.with_alpha(0.8));
    img.set_pixel(39, 20, {0, 0, 0, 0}); // no source for x = 0 on row 20
    mirror(img, {0, 5, 16, 25});
    expect_colour(img.get_pixel(0, 15), blue, 0.003, "deep inside: the mirror");
    expect_colour(img.get_pixel(11, 15), {0.4, 0, 0.4}, 0.003, "4 px from the right edge: half");
    expect_colour(img.get_pixel(15, 15), red, 0.003, "on the right edge: own colour");
    expect_colour(img.get_pixel(5, 5), red, 0.003, "top row: own colour");
    expect_colour(img.get_pixel(5, 22), {0.6, 0, 0.2}, 0.003, "2 px above the bottom row: a quarter");
    EXPECT_NEAR(img.get_pixel(3, 15).a, 0.8, 0.003) << "alpha stays";
    expect_colour(img.get_pixel(0, 20), red, 0.003, "transparent source: untouched");
    expect_colour(img.get_pixel(0, 2), red, 0.003, "outside the rectangle");
}

TEST(PixelKitTest, VerticalBlendRunsFromTheRowAboveToTheRowBelow) {
    Image img(3, 30);
    fill_rect(img, 0, 0, 3, 10, {0, 0, 0});
    fill_rect(img, 0, 10, 3, 10, {1, 0, 0, 0.7}); // the band, its own alpha
    fill_rect(img, 0, 20, 3, 10, {1, 1, 1});
    img.set_pixel(2, 20, {1, 1, 1, 0}); // this column has nothing below
    vertical_blend(img, {0, 10, 3, 20});
    for (int y : {10, 15, 19}) {
        Color c = img.get_pixel(0, y);
        EXPECT_NEAR(c.g, (y - 9) / 11.0, 0.003) << y;
        EXPECT_NEAR(c.a, 0.7, 0.003) << y;
    }
    expect_colour(img.get_pixel(2, 15), {1, 0, 0}, 0.003, "nothing opaque below: untouched");
}

TEST(PixelKitTest, StrayColoursGoOnlyWhereTheirRulesSay) {
    Image img(4, 1);
    img.set_pixel(0, 0, {0.3, 0.2, 0.15});   // warm dark tarmac
    img.set_pixel(1, 0, {0.2, 0.2, 0.22});   // cool grey tyre
    img.set_pixel(2, 0, {0.6, 0.3, 0.1});    // a warm but bright part
    img.set_pixel(3, 0, {0.32, 0.21, 0.15}); // near the tarmac's colour
    Image kill = img;
    EXPECT_EQ(remove_warm_dark(img), 2);
    EXPECT_EQ(img.get_pixel(0, 0).a, 0.0);
    EXPECT_EQ(img.get_pixel(1, 0).a, 1.0);
    EXPECT_EQ(img.get_pixel(2, 0).a, 1.0);
    EXPECT_EQ(remove_by_colour(kill, 0, 0, 0.1), 2);
    EXPECT_EQ(kill.get_pixel(3, 0).a, 0.0);
    EXPECT_EQ(kill.get_pixel(1, 0).a, 1.0);
}

// A bus front 100 x 40: its top row opaque from x = 10 to 89 (mid 49.5, half 39.5), but for one
// see-through pixel at x = 50.
Image bus_front() {
    Image img(100, 40);
    fill_rect(img, 10, 0, 80, 40, {0.8, 0.8, 0.8});
    img.set_pixel(50, 0, {0.8, 0.8, 0.8, 0.2});
    return img;
}

int row_width(const Image& img, int y) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) n += img.get_pixel(x, y).a > 0;
    return n;
}

TEST(PixelKitTest, BusRoofNarrowsTo78PercentAndFadesTowardTheTop) {
    const Image bus = bus_front();
    auto roofed = with_bus_roof(bus);
    ASSERT_TRUE(roofed);
    ASSERT_EQ(roofed->width(), 100);
    ASSERT_EQ(roofed->height(), 40 + BUS_ROOF_HEIGHT);
    // Top row: 49.5 +- 39.5 x 0.78 = 18.69 .. 80.31, so x 19..80 less the hole at 50.
    EXPECT_EQ(row_width(*roofed, 0), 61);
    EXPECT_EQ(roofed->get_pixel(18, 0).a, 0.0);
    EXPECT_GT(roofed->get_pixel(19, 0).a, 0.0);
    EXPECT_EQ(roofed->get_pixel(50, 0).a, 0.0) << "no roof above a see-through top pixel";
    // Just above the body: 49.5 +- 38.5 = 11.0 .. 88.0, so x 12..87 less the hole.
    EXPECT_EQ(row_width(*roofed, 149), 75);
    EXPECT_NEAR(roofed->get_pixel(30, 0).a, 0.15, 0.003);
    EXPECT_NEAR(roofed->get_pixel(30, 30).a, 0.2 / 0.34 + 0.15, 0.003);
    EXPECT_EQ(roofed->get_pixel(30, 100).a, 1.0);
    // Darkened toward the shade by t x 0.62 (t = 0.5 at row 75) ...
    expect_colour(roofed->get_pixel(30, 75), Color{0.8, 0.8, 0.8}.lerp({0.09, 0.1, 0.15}, 0.31), 0.003, "row 75");
    // ... with the rim lit in rows 2 to 5 only.
    EXPECT_GT(roofed->get_pixel(30, 3).b, roofed->get_pixel(30, 7).b + 0.05);
    EXPECT_NEAR(roofed->get_pixel(30, 6).b, roofed->get_pixel(30, 7).b, 0.01);
    for (int y : {0, 20, 39}) EXPECT_EQ(roofed->get_pixel(60, y + 150), bus.get_pixel(60, y)) << y;

    EXPECT_FALSE(with_bus_roof(Image(10, 10))) << "an empty top row has nothing to build from";
}

TEST(PixelKitTest, BusSymmetryTurnsAboutThePlateOrFindsNone) {
    Image bus(60, 100);
    fill_rect(bus, 4, 0, 52, 100, {0.5, 0.1, 0.1});
    fill_rect(bus, 20, 90, 10, 4, {0.95, 0.95, 0.95}); // the plate: 20..29
    fill_rect(bus, 50, 50, 5, 5, {0.95, 0.95, 0.95});  // a light sign above 86 %: not the plate
    bus.set_pixel(7, 40, {0, 1, 0});
    auto plate = find_plate(bus);
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->first, 20);
    EXPECT_EQ(plate->last, 29);
    EXPECT_DOUBLE_EQ(plate->axis, 24.5);
    const Image sym = mirrored_about(bus, *plate);
    ASSERT_EQ(sym.width(), 48);
    ASSERT_EQ(sym.height(), 100);
    EXPECT_EQ(sym.get_pixel(40, 40), Color(0, 1, 0)) << "x = 7 mirrors to 47 - 7";
    for (int x = 0; x < 24; ++x) EXPECT_EQ(sym.get_pixel(x, 92), sym.get_pixel(47 - x, 92)) << x;

    fill_rect(bus, 20, 90, 10, 4, {0.6, 0.6, 0.6}); // a dull plate
    EXPECT_FALSE(find_plate(bus));
}

TEST(PixelKitTest, VariantsTintBrightGreyPaintByItsWeightAndLeaveSaturatedPaint) {
    Image img(5, 1);
    img.set_pixel(0, 0, {0.8, 0.8, 0.8, 1});    // bright grey: weight 1
    img.set_pixel(1, 0, {0.45, 0.45, 0.45, 1}); // value halfway up the ramp: weight 0.5
    img.set_pixel(2, 0, {0.9, 0.1, 0.08, 1});   // saturated red lamp: weight 0
    img.set_pixel(3, 0, {0.1, 0.1, 0.12, 1});   // dark glass: weight 0
    const Color tint{0.78, 0.34, 0.32};
    const Image a = zelmor::VehicleVariants::tinted(img, tint);
    EXPECT_TRUE(same_bytes(a, zelmor::VehicleVariants::tinted(img, tint)));
    expect_colour(a.get_pixel(0, 0), {0.8 * 0.78, 0.8 * 0.34, 0.8 * 0.32}, 0.003, "full tint");
    expect_colour(a.get_pixel(1, 0), Color{0.45, 0.45, 0.45}.lerp({0.45 * 0.78, 0.45 * 0.34, 0.45 * 0.32}, 0.5), 0.003,
                  "half tint");
    for (int x = 2; x < 5; ++x) EXPECT_EQ(a.get_pixel(x, 0), img.get_pixel(x, 0)) << x;
}

TEST(PixelKitTest, HueTurnMovesSaturatedPaintOnlyAndTheSameEveryTime) {
    Image img(3, 1);
    img.set_pixel(0, 0, {0.8, 0.08, 0.08, 1}); // deep red paint
    img.set_pixel(1, 0, {0.9, 0.88, 0.86, 1}); // a white highlight
    const Image a = zelmor::VehicleVariants::hue_shifted(img, 0.58);
    EXPECT_TRUE(same_bytes(a, zelmor::VehicleVariants::hue_shifted(img, 0.58)));
    const Color blue = a.get_pixel(0, 0);
    EXPECT_GT(blue.b, 0.7);
    EXPECT_LT(blue.r, 0.15);
    EXPECT_EQ(a.get_pixel(1, 0), img.get_pixel(1, 0));
    EXPECT_EQ(a.get_pixel(2, 0), img.get_pixel(2, 0));
}

TEST(PixelKitTest, RiderRecolouringTurnsGreenToLeatherAndBlueToGrey) {
    Image img(4, 1);
    img.set_pixel(0, 0, {0.2, 0.6, 0.2, 1});   // green jacket
    img.set_pixel(1, 0, {0.1, 0.2, 0.7, 0.9}); // blue paint
    img.set_pixel(2, 0, {0.8, 0.6, 0.5, 1});   // skin
    img.set_pixel(3, 0, {0.2, 0.6, 0.2, 0.3}); // faint green fringe
    recolour_rider(img);
    const double lg = 0.2126 * 0.2 + 0.7152 * 0.6 + 0.0722 * 0.2;
    expect_colour(img.get_pixel(0, 0), {0.34 * lg, 0.34 * lg, 0.38 * lg + 0.008}, 0.003, "leather");
    const double lb = 0.2126 * 0.1 + 0.7152 * 0.2 + 0.0722 * 0.7;
    expect_colour(img.get_pixel(1, 0), Color{0.1, 0.2, 0.7}.lerp({0.36 * lb, 0.365 * lb, 0.4 * lb}, 0.92), 0.003,
                  "dark grey, 92 % of the way");
    EXPECT_NEAR(img.get_pixel(1, 0).a, 0.9, 0.003);
    expect_colour(img.get_pixel(2, 0), {0.8, 0.6, 0.5}, 0.003, "skin stays");
    expect_colour(img.get_pixel(3, 0), {0.2, 0.6, 0.2}, 0.003, "fringe under 0.35 stays");
}

TEST(PixelKitTest, GapsAreBridgedOnlyBetweenOpaqueParts) {
    Image img(3, 300);
    fill_rect(img, 0, 0, 3, 10, {1, 1, 1});
    fill_rect(img, 0, 20, 3, 10, {1, 1, 1});  // a 10-px gap in every column
    img.set_pixel(2, 25, {0, 0, 0, 0});       // and a one-pixel one in the last
    fill_rect(img, 0, 240, 1, 10, {1, 1, 1}); // column 0: a 210-px gap from row 30, too long
    EXPECT_EQ(bridge_gaps(img), 3 * 10 + 1);
    expect_colour(img.get_pixel(1, 10), {0.085, 0.085, 0.1}, 0.003, "starts at the dark end");
    expect_colour(img.get_pixel(1, 19), Color{0.085, 0.085, 0.1}.lerp({0.16, 0.16, 0.19}, 0.8), 0.003,
                  "80 % of the way at the run's end");
    EXPECT_EQ(img.get_pixel(1, 15).a, 1.0);
    EXPECT_EQ(img.get_pixel(0, 100).a, 0.0);
    EXPECT_EQ(img.get_pixel(1, 100).a, 0.0) << "open at the bottom";
}

TEST(PixelKitTest, ReattachClearsCrumbsAndJoinsLargePiecesAlongTheShortestLine) {
    Image img(100, 60);
    fill_rect(img, 0, 0, 40, 60, {0.5, 0.5, 0.5});   // the body
    fill_rect(img, 60, 20, 20, 20, {0.8, 0.4, 0.0}); // a 400-px piece, 21 px off the body
    fill_rect(img, 90, 50, 10, 10, {0.1, 0.9, 0.1}); // a 100-px crumb
    const ReattachResult r = reattach(img);
    EXPECT_EQ(r.body, 2400);
    EXPECT_EQ(r.pieces, 2);
    EXPECT_EQ(r.cleared, 1);
    ASSERT_EQ(r.joins.size(), 1u);
    EXPECT_EQ(r.joins[0].from_x, 60);
    EXPECT_EQ(r.joins[0].to_x, 39);
    EXPECT_EQ(r.joins[0].from_y, r.joins[0].to_y);
    const int y = r.joins[0].from_y;
    expect_colour(img.get_pixel(50, y), {0.6, 0.3, 0.0}, 0.003, "the piece's colour, 25 % darker");
    EXPECT_EQ(img.get_pixel(50, y + 3).a, 1.0);
    EXPECT_EQ(img.get_pixel(50, y + 4).a, 0.0) << "a 7-px brush";
    EXPECT_EQ(img.get_pixel(95, 55).a, 0.0);
}

TEST(PixelKitTest, SbroCutOutTakesBoardPocketsSparksAndCorners) {
    // A light board in a mid-grey frame; the figure x 40..79, y 20..179 with a board-grey pocket
    // inside it; a spark low on the right.
    Image img(200, 200, {0.55, 0.55, 0.55});
    fill_rect(img, 10, 10, 180, 180, {0.8, 0.8, 0.8});
    fill_rect(img, 40, 20, 40, 160, {0.7, 0.2, 0.1});
    fill_rect(img, 50, 50, 6, 6, {0.8, 0.8, 0.8});
    fill_rect(img, 150, 170, 5, 5, {1, 0.8, 0.2});
    const SbroCounts n = cut_out_sbro(img);
    EXPECT_EQ(n.board, 200 * 200 - 40 * 160 - 25);
    EXPECT_EQ(n.pockets, 36);
    EXPECT_EQ(n.sparks, 25);
    ASSERT_EQ(img.width(), 40);
    ASSERT_EQ(img.height(), 160);
    EXPECT_EQ(img.get_pixel(12, 32).a, 0.0) << "the pocket";
    // The corners, as fractions of the figure: top right 3 x 16, right 2 x 16 from y 48, bottom
    // left 5 x 19.
    EXPECT_EQ(img.get_pixel(37, 15).a, 0.0);
    EXPECT_EQ(img.get_pixel(36, 15).a, 1.0);
    EXPECT_EQ(img.get_pixel(38, 60).a, 0.0);
    EXPECT_EQ(img.get_pixel(38, 47).a, 1.0);
    EXPECT_EQ(img.get_pixel(4, 141).a, 0.0);
    EXPECT_EQ(img.get_pixel(5, 141).a, 1.0);
    EXPECT_EQ(img.get_pixel(20, 100).a, 1.0);
}

TEST(PixelKitTest, PaleBackdropIsFloodedFromTheBorderOnly) {
    Image img(40, 40, {0.9, 0.9, 0.88});
    fill_rect(img, 10, 10, 20, 20, {0.3, 0.2, 0.2});
    fill_rect(img, 15, 15, 4, 4, {0.95, 0.95, 0.95}); // a highlight inside the figure
    EXPECT_EQ(clear_pale_background(img), 40 * 40 - 20 * 20);
    EXPECT_EQ(img.get_pixel(0, 0), Color(0, 0, 0, 0));
    EXPECT_EQ(img.get_pixel(16, 16).a, 1.0);
}

} // namespace
