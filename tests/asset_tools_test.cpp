// The cut-out and cleaning tools run as the artist runs them: on a folder of drawn source
// pictures in a scratch directory, checked by their result lines and the pictures they leave.
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/image.hpp"
#include "kit/colour.hpp"
#include "support/scratch_files.hpp"

namespace {

// The status stays -1 when the command could not be started or did not exit by itself, so no check
// for 0 or 1 passes by accident.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the command through the shell and collects its standard output alone; error output is
// dropped, so the tests can compare result lines exactly. The pipe is read to its end before
// pclose, since a tool with much to say would otherwise block on a full pipe.
ToolRun run(const std::string& command) {
    ToolRun r;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    // pclose returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Keeps a path with spaces as one shell word. The string must hold no single quote itself.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string tool(const char* name) { return quoted(std::string(TOOLS_DIR) + "/" + name); }

// Covers x0 to x0 + w - 1 and y0 to y0 + h - 1. Later rectangles paint over earlier ones.
void fill_rect(eng::Image& img, int x0, int y0, int w, int h, eng::Color c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) img.set_pixel(x, y, c);
}

// A vehicle photographed on a dark blue backdrop: a blue body 180 x 190 at (100, 100), pale grey
// lettering across it where the police car and the bus carry theirs, a see-through-looking hole
// of almost backdrop colour, and a speck of body colour far off.
constexpr eng::Color c8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
const eng::Color BACKDROP = c8(40, 60, 110), BODY = c8(40, 90, 200), LETTERS = c8(230, 230, 230);

// The body goes first because the lettering and the hole are painted into it. Its corner at (100,
// 100) becomes (0, 0) of the cut sprite, so the tests subtract 100 from these coordinates. The
// hole differs from the backdrop by 30 steps of red only.
eng::Image source_picture() {
    eng::Image img(320, 320, BACKDROP);
    fill_rect(img, 100, 100, 180, 190, BODY);
    fill_rect(img, 150, 200, 80, 6, LETTERS);
    fill_rect(img, 150, 150, 6, 6, c8(70, 60, 110));
    fill_rect(img, 20, 20, 3, 3, BODY);
    return img;
}

const char* const SOURCE_FILES[] = {"5.png", "6.png", "7.png", "8.png", "9.png", "utility-car.png"};

// Looks at the middle of the lettering: it starts at (50, 100) in the sprite and is 80 x 6, so
// (90, 103) lies inside. Pale and nearly grey means the letters are still there; the blue body
// fails on its colour.
bool lettering_left(const eng::Image& sprite) {
    const eng::Color c = sprite.get_pixel(50 + 40, 100 + 3);
    return zelmor::kit::luminance(c) > 0.58 && zelmor::kit::channel_spread(c) < 0.22;
}

// Runs both tools in a row on one folder, since clean_sprites works on the sprites that cutout has
// just written. The output is compared whole, so the order of the jobs is checked along with the
// sizes.
TEST(AssetToolsTest, CutoutThenCleanOnAnArtistsFolder) {
    test::TempDir dir;
    const std::string src = dir.file("photos"), out = dir.file("vehicles");
    ASSERT_TRUE(std::filesystem::create_directory(src));
    for (const char* name : SOURCE_FILES) ASSERT_TRUE(source_picture().save_png(src + "/" + name));

    const ToolRun cut = run(tool("cutout") + " " + quoted(src) + " " + quoted(out));
    EXPECT_EQ(cut.status, 0) << cut.out;
    // 180x190 is the body alone. Had the speck at (20, 20) been kept, the crop would have grown to
    // 260x270.
    EXPECT_EQ(cut.out, "sportscar 180x190\nvan 180x190\nscooter 180x190\npolice 180x190\nbus 180x190\ncar 180x190\n");
    for (const char* name : {"sportscar", "van", "scooter", "police", "bus", "car"}) {
        auto sprite = eng::Image::load(out + "/" + name + ".png");
        ASSERT_TRUE(sprite) << name;
        // (52, 52) is (152, 152) in the source, within the hole at 150 to 155.
        EXPECT_EQ(sprite->get_pixel(52, 52).a, 1.0) << name << ": the hole is filled";
        // Plain body, five rows above the lettering.
        EXPECT_EQ(sprite->get_pixel(90, 95).a, 1.0) << name;
        // These two alone lose their lettering; on the other four it must survive, so a tool that
        // paints over every sprite fails too.
        const bool painted_out = std::string(name) == "police" || std::string(name) == "bus";
        EXPECT_EQ(lettering_left(*sprite), !painted_out) << name;
    }

    // The job lists cut the bus to x 19..147 of its 180 and the scooter's left nine columns.
    const ToolRun clean = run(tool("clean_sprites") + " --folder " + quoted(out));
    EXPECT_EQ(clean.status, 0) << clean.out;
    // The bus keeps 147 - 19 + 1 = 129 columns and the scooter 180 - 9 = 171.
    EXPECT_EQ(clean.out, "car 180x190\nsportscar 180x190\npolice 180x190\nbus 129x190\nscooter 171x190\nvan "
                         "180x190\ncolours done\n");
    // The colour variants come from sprites that were not narrowed, so they keep the full 180
    // columns.
    for (const char* name : {"car_0", "car_5", "sport_0", "sport_2"}) {
        auto variant = eng::Image::load(out + "/" + name + ".png");
        ASSERT_TRUE(variant) << name;
        EXPECT_EQ(variant->width(), 180) << name;
    }
}

// One input is there but unreadable and the others are absent, and the output folder already holds
// a sprite. Both kinds of failure have to be named in one run, and the old file has to keep its
// bytes.
TEST(AssetToolsTest, MissingOrBrokenInputsAreSaidAndChangeNothing) {
    test::TempDir dir;
    const std::string src = dir.file("photos"), out = dir.file("vehicles");
    ASSERT_TRUE(std::filesystem::create_directory(src) && std::filesystem::create_directory(out));
    test::write_file(src + "/5.png", "not a picture");
    // Not a real picture on purpose: any rewrite of the file would show in the comparison.
    test::write_file(out + "/sportscar.png", "the artist's old sprite");

    const ToolRun cut = run(tool("cutout") + " " + quoted(src) + " " + quoted(out));
    EXPECT_NE(cut.status, 0);
    EXPECT_NE(cut.out.find("unreadable " + src + "/5.png\n"), std::string::npos) << cut.out;
    // 9.png being reported after the broken 5.png shows that the tool goes on past its first
    // failure.
    EXPECT_NE(cut.out.find("missing " + src + "/9.png\n"), std::string::npos) << cut.out;
    EXPECT_EQ(test::read_file(out + "/sportscar.png"), "the artist's old sprite");
    EXPECT_EQ(test::list_dir(out), std::vector<std::string>{"sportscar.png"}) << "no other file, no temporary left";

    const ToolRun clean = run(tool("clean_sprites") + " --folder " + quoted(out));
    EXPECT_NE(clean.status, 0);
    EXPECT_NE(clean.out.find("missing " + out + "/car.png\n"), std::string::npos) << clean.out;
    // A successful run ends with this line, so a failed one must not print it.
    EXPECT_EQ(clean.out.find("colours done"), std::string::npos) << clean.out;
    EXPECT_EQ(test::list_dir(out), std::vector<std::string>{"sportscar.png"});
    EXPECT_EQ(test::read_file(out + "/sportscar.png"), "the artist's old sprite");
}

// The input path is never created. The folder starts empty and must stay so, which rules out an
// output file as well as a leftover temporary.
TEST(AssetToolsTest, PictureToolsSayAMissingInputAndWriteNothing) {
    test::TempDir dir;
    const std::string missing = dir.file("nothing.png"), out = dir.file("out.png");
    for (const char* name : {"bridge_scooter", "reattach", "bus_front", "mirror_bus", "rider_cutout", "rider_recolour",
                             "sbro_cutout", "probe", "probe2"}) {
        // The two probe tools take no output path; the others are given one, to show that they
        // leave it unwritten.
        const bool reads_only = std::string(name).starts_with("probe");
        const ToolRun r = run(tool(name) + " " + quoted(missing) + (reads_only ? "" : " " + quoted(out)));
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "missing " + missing + "\n") << name;
        EXPECT_TRUE(test::list_dir(dir.path()).empty()) << name;
    }
}

// Runs the tool twice on the same drawing, first without a plate and then with one, so the plate
// alone accounts for the different result. The tool rewrites the file it is given, hence the
// comparison of its bytes after the refusal.
TEST(AssetToolsTest, MirrorBusWithoutAPlateLeavesTheSpriteAsItWas) {
    test::TempDir dir;
    const std::string bus = dir.file("bus.png");
    eng::Image img(60, 100);
    fill_rect(img, 4, 0, 52, 100, {0.5, 0.1, 0.1});
    ASSERT_TRUE(img.save_png(bus));
    const std::string before = test::read_file(bus);
    const ToolRun none = run(tool("mirror_bus") + " " + quoted(bus));
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "plate not found\n");
    EXPECT_EQ(test::read_file(bus), before);

    // The plate covers columns 20 to 29, so the mirror axis is (20 + 29) / 2 = 24.5, between two
    // columns and left of the body's own middle at 29.5.
    fill_rect(img, 20, 90, 10, 4, {0.95, 0.95, 0.95});
    ASSERT_TRUE(img.save_png(bus));
    const ToolRun found = run(tool("mirror_bus") + " " + quoted(bus));
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "plate 20..29 axis 24.5\n");
    auto sym = eng::Image::load(bus);
    ASSERT_TRUE(sym);
    EXPECT_EQ(sym->width(), 48);
    // The sprite was replaced in place, with no temporary file left beside it.
    EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"bus.png"});
}

} // namespace
