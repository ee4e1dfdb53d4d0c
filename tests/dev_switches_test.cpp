// The developer switches as the command line gives them: a mistyped one is warned of in one line
// (the run goes on without it), and the list it is checked against holds every switch the game's
// code asks for.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

#include "support/game_harness.hpp"

namespace fs = std::filesystem;
using zelmor::Game;
using zelmor::testing::GameHarness;

namespace {

std::string warnings_of(const std::vector<std::string>& switches) {
    ::testing::internal::CaptureStderr();
    {
        GameHarness h({.switches = switches});
        h.step(2);
    }
    return ::testing::internal::GetCapturedStderr();
}

TEST(DevSwitches, AMistypedSwitchIsNamedOnceWithTheKnownOnesAndTheRunGoesOn) {
    const std::string err = warnings_of({"atuo", "auto", "9", "atuo"});
    const auto at = err.find("switch sconosciuto 'atuo' ignorato; quelli noti: auto audit ");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("atuo", at + 30), std::string::npos) << "named once: " << err;
    EXPECT_NE(err.find(" realboard\n", at), std::string::npos) << err;

    GameHarness h({.switches = {"atuo", "auto"}});
    h.finish_startup();
    EXPECT_EQ(h->state, Game::State::PLAYING) << "the known switch still acts";
}

TEST(DevSwitches, KnownSwitchesAndCountsPassInSilence) {
    EXPECT_EQ(Game::unknown_switches({"guide", "9", "police", "arresttest", "realboard", "bike", "wheelie", "sbro"}),
              std::vector<std::string>{});
    EXPECT_EQ(Game::unknown_switches({"Auto", "-auto", "", "auto"}), (std::vector<std::string>{"Auto", "-auto", ""}));
    EXPECT_EQ(warnings_of({"sempione"}).find("switch"), std::string::npos);
}

// A switch added to the code but not to the list would be warned of as a typo while it works.
TEST(DevSwitches, TheListHoldsEverySwitchTheCodeAsksFor) {
    const std::regex asked(R"re(has_switch\("([a-z]+)"\))re");
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZELMOR_SOURCE_DIR) / "src/game")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream f(entry.path());
        std::stringstream text;
        text << f.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), asked), end; it != end; ++it) found.insert((*it)[1]);
    }
    ASSERT_GT(found.size(), 10u);
    for (const std::string& s : found) EXPECT_EQ(Game::unknown_switches({s}), std::vector<std::string>{}) << s;
}

} // namespace
