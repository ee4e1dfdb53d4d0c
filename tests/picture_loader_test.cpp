// The background picture loader: files read ahead, few decoded ahead, each taken picture whole.
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "engine/image.hpp"
#include "engine/picture_loader.hpp"
#include "support/scratch_files.hpp"

namespace {

// Waits (briefly) until the worker has nothing left to do for what was asked.
template <class Done> bool settles(Done done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

} // namespace

TEST(PictureLoader, ReadsAheadButDecodesOnlyAFewAndGivesEachPictureWhole) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        // Each picture a colour of its own, so a mix-up shows.
        eng::Image img(64, 48, eng::Color{i / 12.0, 0.5, 1.0 - i / 12.0, 1});
        paths.push_back(dir.file("f" + std::to_string(i) + ".png"));
        ASSERT_TRUE(img.save_png(paths.back()));
    }
    eng::PictureLoader loader;
    for (const auto& p : paths) loader.request(p);
    const size_t decoded_bytes = size_t(64) * 48 * 4;
    // Every file read, only the first few decoded: what is held is the few pictures and the files.
    ASSERT_TRUE(settles([&] { return loader.decoded() == eng::PictureLoader::DECODED_AHEAD; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(loader.decoded(), eng::PictureLoader::DECODED_AHEAD);
    EXPECT_LT(loader.held_bytes(), 12 * decoded_bytes / 2);
    EXPECT_EQ(loader.in_flight(), 12u);

    // Taken in order, each is the picture of its own file, and taking one makes room for the next.
    for (int i = 0; i < 12; ++i) {
        eng::TextureRef tex = loader.take(paths[i]);
        ASSERT_TRUE(tex) << i;
        EXPECT_EQ(tex->width(), 64);
        EXPECT_EQ(tex->height(), 48);
        EXPECT_NEAR(tex->image().get_pixel(10, 10).b, 1.0 - i / 12.0, 0.01) << i;
        EXPECT_LE(loader.decoded(), eng::PictureLoader::DECODED_AHEAD);
    }
    EXPECT_EQ(loader.in_flight(), 0u);
}

TEST(PictureLoader, APictureTakenOutOfOrderOrNeverAskedForOrMissingIsAnsweredAtOnce) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(dir.file("f" + std::to_string(i) + ".png"));
        ASSERT_TRUE(eng::Image(16, 16, eng::Color{1, 1, 1, 1}).save_png(paths.back()));
    }
    eng::PictureLoader loader;
    for (int i = 0; i < 7; ++i) loader.request(paths[i]);
    // The last one requested is beyond the decoded few: taking it decodes it whatever the bound.
    EXPECT_TRUE(loader.take(paths[6]));
    EXPECT_TRUE(loader.take(paths[7])); // never requested
    EXPECT_FALSE(loader.take(dir.file("missing.png")));
    for (int i = 0; i < 6; ++i) loader.forget(paths[i]);
    EXPECT_TRUE(settles([&] { return loader.in_flight() == 0; }));
    EXPECT_EQ(loader.decoded(), 0u);
}
