// The engine's command line.
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/options.hpp"

using eng::parse_options;

// Mixes the two spellings, a value as the next word and a value after an equals sign. The second
// --seed comes after the bare -- and so goes to the game untouched.
TEST(Options, EngineOptionsAndGameSwitches) {
    auto r = parse_options({"--headless", "--fixed-fps", "60", "--quit-after=600", "--seed", "7", "--window", "540x960",
                            "--", "auto", "audit", "--seed"});
    // Stops on an error, as the values below are dereferenced without a check.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.fixed_fps, 60);
    EXPECT_EQ(*r.options.quit_after, 600);
    EXPECT_EQ(*r.options.seed, 7u);
    EXPECT_EQ(r.options.window_w, 540);
    EXPECT_EQ(r.options.window_h, 960);
    EXPECT_EQ(r.options.game_args, (std::vector<std::string>{"auto", "audit", "--seed"}));
    EXPECT_TRUE(parse_options({"--replay", "bug.zrp", "--accept-cut-short"}).options.accept_cut_short);
}

TEST(Options, BadInputIsOneClearLine) {
    // Each row fails for its own reason, such as an unknown name, a missing value, trailing
    // letters (12x), a zero size or a word outside the game's part. --accept-cut-short is refused
    // here because it comes without --replay.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"},       {"--fixed-fps"},   {"--fixed-fps", "sixty"}, {"--fixed-fps", "0"},
        {"--quit-after", "-1"}, {"--seed", "12x"}, {"--window", "540"},      {"--window", "0x960"},
        {"--user-data"},        {"auto"},          {"--accept-cut-short"}};
    for (const auto& args : bad) {
        auto r = parse_options(args);
        EXPECT_FALSE(r.error.empty()) << args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(AppInfo, TheApplicationNamesItsUsageAndItsVariables) {
    eng::AppInfo app;
    app.name = "scooter";
    app.data_dir_name = "scooter-data";
    const std::string usage = eng::usage_text(app);
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(usage.rfind("usage: scooter [engine options]", 0), 0u);
    EXPECT_NE(usage.find("$XDG_DATA_HOME/scooter-data or ~/.local/share/scooter-data"), std::string::npos);

    EXPECT_EQ(app.env("ASSETS"), "") << "no prefix: the application reads no variables";
    app.env_prefix = "SCOOTER";
    // The variable is the prefix, an underscore and the name.
    EXPECT_EQ(app.env_name("ASSETS"), "SCOOTER_ASSETS");
    ::setenv("SCOOTER_ASSETS", "/tmp/elsewhere", 1);
    EXPECT_EQ(app.env("ASSETS"), "/tmp/elsewhere");
    ::unsetenv("SCOOTER_ASSETS");
    // An unset variable reads as empty, not as an error.
    EXPECT_EQ(app.env("ASSETS"), "");
}

TEST(Options, AValueIsNeverTakenFromTheNextOption) {
    struct Row {
        std::vector<std::string> args;
        const char* says;
    };
    // The bare -- is refused as a value too. The last row has all its values and fails on the
    // combination instead.
    const Row rows[] = {
        {{"--user-data", "--quit-after", "5"}, "--user-data needs a directory (got the option '--quit-after')"},
        {{"--screenshot", "--headless"}, "(got the option '--headless')"},
        {{"--seed", "--", "auto"}, "(got the option '--')"},
        {{"--quit-after"}, "(none given)"},
        {{"--headless", "--screenshot", "x.png"}, "--headless draws none"},
    };
    for (const Row& r : rows) {
        auto parsed = parse_options(r.args);
        EXPECT_NE(parsed.error.find(r.says), std::string::npos) << parsed.error;
    }
    // The = form takes any value, and a number may be negative as far as the parser goes.
    EXPECT_EQ(parse_options({"--user-data=--odd"}).options.user_data, "--odd");
    // A single dash does not make -3 an option: it is taken as the value, and the complaint is
    // about the number.
    EXPECT_NE(parse_options({"--seed", "-3"}).error.find("--seed needs a whole number"), std::string::npos);
}
