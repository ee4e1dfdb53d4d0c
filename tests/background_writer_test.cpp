// Atomic writes on a thread of their own: the latest text of a path is what reads see at once and
// what the file ends up holding, a failure loses nothing, and an unreadable file is kept aside
// however the writes after it fall.
#include <gtest/gtest.h>

#include "engine/background_writer.hpp"
#include "support/scratch_files.hpp"

using eng::AtomicWriteOptions;
using eng::BackgroundWriter;

namespace {

std::string text_of(int n) { return "[zelmor]\nbest=" + std::to_string(n) + "\n"; }

} // namespace

TEST(BackgroundWriter, TheLatestTextIsAnsweredAtOnceAndEndsUpInTheFile) {
    test::TempDir dir;
    const std::string a = dir.file("a.cfg"), b = dir.file("b.cfg");
    {
        BackgroundWriter writer;
        for (int i = 0; i < 200; ++i) {
            writer.write(a, text_of(i), AtomicWriteOptions{0640});
            ASSERT_EQ(writer.latest(a), text_of(i));
            if (i % 3 == 0) writer.write(b, text_of(-i));
        }
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(test::read_file(a), text_of(199));
        EXPECT_EQ(test::read_file(b), text_of(-198));
        EXPECT_EQ(test::permissions(a), 0640);
        EXPECT_EQ(writer.latest(a), std::nullopt) << "the file holds it: reads go to the file";

        writer.write(a, "last");
    } // the end writes what is still to be written
    EXPECT_EQ(test::read_file(a), "last");
    EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"a.cfg", "b.cfg"})) << "no temporary left";
}

TEST(BackgroundWriter, AFailedWriteIsStillAnsweredAndTriedAgain) {
    test::TempDir dir;
    const std::string path = dir.file("s.cfg");
    test::write_file(path, "old");
    BackgroundWriter writer;
    const std::string text = text_of(123456789) + std::string(64, '#');
    {
        test::FileSizeLimit full_disk(16);
        writer.write(path, text);
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(test::read_file(path), "old");
        EXPECT_EQ(writer.latest(path), text);
    }
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(test::read_file(path), text);
}

TEST(BackgroundWriter, AnUnreadableFileStaysKeptThroughTheWritesThatFollow) {
    // The write asked to keep the old file aside is replaced by newer texts before it starts, or
    // written before them, or fails first: each way the old file ends up kept, once.
    for (const bool first_fails : {false, true}) {
        SCOPED_TRACE(first_fails ? "the first write fails" : "the writes follow at once");
        test::TempDir dir;
        const std::string path = dir.file("s.cfg");
        test::write_file(path, "junk that does not parse");
        BackgroundWriter writer;
        if (first_fails) {
            test::FileSizeLimit full_disk(16);
            writer.write(path, text_of(1) + std::string(64, '#'), AtomicWriteOptions{0600, true});
            EXPECT_FALSE(writer.finish());
        } else {
            writer.write(path, text_of(1), AtomicWriteOptions{0600, true});
        }
        writer.write(path, text_of(2));
        writer.write(path, text_of(3));
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(test::read_file(path), text_of(3));
        EXPECT_EQ(test::read_file(path + ".bad"), "junk that does not parse");
        EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"s.cfg", "s.cfg.bad"}));
    }
}
