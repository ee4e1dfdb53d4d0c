// The installed game: `cmake --install` of this build into a temporary prefix lays out what a
// desktop expects, Debian's checkers accept the menu entry and the software-centre page, and the
// installed program runs from there (moved elsewhere, too) with no source tree or build to lean on;
// its manual page names every option and variable the program knows.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "engine/image.hpp"
#include "engine/options.hpp"
#include "game/app_info.hpp"
#include "support/scratch_files.hpp"

namespace fs = std::filesystem;

namespace {

const std::string APP_ID = "org.zelmor.Zelmor";

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command; its output goes to `log` (both streams when `err` is empty).
int run(const std::string& command, const std::string& log, const std::string& err = {}) {
    const std::string full =
        command + " >" + quoted(log) + (err.empty() ? " 2>&1" : " 2>" + quoted(err)) + " </dev/null";
    const int status = std::system(full.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new test::TempDir;
        // Installed into one prefix, then moved: the program must find its files from where it is.
        const std::string first = scratch_->file("first");
        const std::string log = scratch_->file("install.log");
        install_status_ =
            run(quoted(ZELMOR_CMAKE_COMMAND) + " --install " + quoted(ZELMOR_BUILD_DIR) + " --prefix " + quoted(first),
                log);
        install_log_ = test::read_file(log);
        prefix_ = scratch_->file("moved");
        std::error_code ec;
        fs::rename(first, prefix_, ec);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install_status_, 0) << install_log_; }

    static std::string at(const std::string& relative) { return prefix_ + "/" + relative; }

    static inline test::TempDir* scratch_ = nullptr;
    static inline int install_status_ = -1;
    static inline std::string install_log_;
    static inline std::string prefix_;
};

TEST_F(Installed, LaysOutProgramsAssetsCataloguesAndDesktopFiles) {
    std::vector<std::string> expected = {
        "games/zelmor",
        "share/zelmor/fonts/RobotoCondensed-Bold.ttf",
        "share/zelmor/rider/zelmor.png",
        "share/zelmor/audio/sbro.wav",
        "share/zelmor/locale/en/LC_MESSAGES/zelmor.mo",
        "share/applications/" + APP_ID + ".desktop",
        "share/metainfo/" + APP_ID + ".metainfo.xml",
        "share/man/man6/zelmor.6.gz",
        "share/man/man1/zelmor-board.1.gz",
        "share/doc/zelmor/copyright",
        "share/doc/zelmor/changelog.gz",
        "share/doc/zelmor-data/copyright",
    };
    // The service's files stay under the prefix too: an install into a private one never writes to the system.
    if (ZELMOR_HAS_BOARD_SERVER)
        expected.insert(expected.end(), {"bin/zelmor-board", "lib/systemd/system/zelmor-board.service",
                                         "etc/default/zelmor-board", "share/doc/zelmor-board/copyright"});
    for (const auto& f : expected) EXPECT_TRUE(fs::is_regular_file(at(f))) << f;
    const auto exec = fs::status(at("games/zelmor")).permissions() & fs::perms::others_exec;
    EXPECT_NE(exec, fs::perms::none);
    // The catalogues' sources stay in the source tree.
    EXPECT_FALSE(fs::exists(at("share/zelmor/i18n")));

    for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        auto icon = eng::Image::load(at("share/icons/hicolor/" + size + "/apps/" + APP_ID + ".png"));
        ASSERT_TRUE(icon) << size;
        EXPECT_EQ(icon->width(), side);
        EXPECT_EQ(icon->height(), side);
    }
}

TEST_F(Installed, DebiansCheckersAcceptTheMenuEntryAndTheMetainfo) {
    const std::string log = scratch_->file("validate.log");
    EXPECT_EQ(run("desktop-file-validate " + quoted(at("share/applications/" + APP_ID + ".desktop")), log), 0)
        << test::read_file(log);
    EXPECT_EQ(test::read_file(log), "") << "desktop-file-validate warns";
    EXPECT_EQ(run("appstreamcli validate --no-net " + quoted(at("share/metainfo/" + APP_ID + ".metainfo.xml")), log), 0)
        << test::read_file(log);
}

TEST_F(Installed, RunsHeadlessFromWhereverItWasInstalled) {
    // No variable and no working directory that could point it back at the source tree.
    const std::string home = scratch_->file("home"), out = scratch_->file("run.out"), err = scratch_->file("run.err");
    fs::create_directories(home);
    const std::string command = "cd " + quoted(home) +
                                " && env -u ZELMOR_ASSETS -u XDG_DATA_HOME HOME=" + quoted(home) + " " +
                                quoted(at("games/zelmor")) + " --headless --quit-after 120";
    ASSERT_EQ(run(command, out, err), 0) << test::read_file(out) << test::read_file(err);
    // A font, picture or sound it could not find would have been a warning.
    EXPECT_EQ(test::read_file(err).find("ATTENZIONE"), std::string::npos) << test::read_file(err);
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/zelmor"));
}

TEST_F(Installed, TheProgramNamesNoPlaceOfTheBuild) {
    const std::string program = test::read_file(at("games/zelmor"));
    ASSERT_FALSE(program.empty());
    for (const std::string& path : {std::string(ZELMOR_SOURCE_DIR) + "/assets", std::string(ZELMOR_LOCALE_DIR)})
        EXPECT_EQ(program.find(path), std::string::npos) << path;
}

TEST(ManualPage, NamesEveryOptionOfTheUsageAndEveryVariableTheGameReads) {
    const std::string page = test::read_file(std::string(ZELMOR_SOURCE_DIR) + "/dist/zelmor.6");
    const auto options_at = page.find(".SH OPTIONS"), environment = page.find(".SH ENVIRONMENT");
    ASSERT_NE(options_at, std::string::npos);
    ASSERT_NE(environment, std::string::npos);
    // The words set in bold (.B, .BI, .BR) in a section, quotes and groff's hyphens taken off.
    auto bold_words = [&page](size_t from, size_t to) {
        std::set<std::string> words;
        std::istringstream lines(page.substr(from, to - from));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(".B", 0) != 0) continue;
            std::istringstream in(std::regex_replace(line, std::regex(R"(\\-|")"), "-"));
            for (std::string w; in >> w;) words.insert(w);
        }
        return words;
    };
    const std::set<std::string> options = bold_words(options_at, page.find(".SH", options_at + 1));
    const std::string usage = eng::usage_text(zelmor::app_info());
    const std::regex option("--[a-z][a-z-]*");
    int named = 0;
    for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it, ++named)
        EXPECT_TRUE(options.count(it->str())) << it->str();
    EXPECT_GT(named, 12);
    // The variables are the ones the sources ask for by the application's own prefix.
    const std::set<std::string> variables_named = bold_words(environment, page.size());
    const std::regex asked(R"re(\benv\("([A-Z_]+)"\))re");
    std::set<std::string> variables;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(ZELMOR_SOURCE_DIR) + "/src")) {
        if (!entry.is_regular_file()) continue;
        const std::string text = test::read_file(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), asked), end; it != end; ++it)
            variables.insert(zelmor::app_info().env_name((*it)[1]));
    }
    EXPECT_TRUE(variables.count("ZELMOR_BOARD_URL"));
    for (const std::string& v : variables) EXPECT_TRUE(variables_named.count(v)) << v;
}

} // namespace
