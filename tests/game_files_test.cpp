// The game run where its files are not: one warning names the folder it looked in, and the
// files it would have read are not each warned of; the game still runs to the end.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/scratch_files.hpp"

namespace {

struct GameRun {
    int status = -1;
    std::string out, err;
};

GameRun run_game(const std::string& assets, const std::string& switches) {
    test::TempDir scratch;
    const std::string out = scratch.file("out"), err = scratch.file("err");
    const std::string env = assets.empty() ? "env -u ZELMOR_ASSETS " : "env ZELMOR_ASSETS='" + assets + "' ";
    const std::string command = env + "SDL_AUDIODRIVER=dummy '" + std::string(ZELMOR_BUILD_DIR) +
                                "/zelmor' --headless --fixed-fps 60 --quit-after 420 --user-data '" +
                                scratch.file("data") + "' -- " + switches + " >'" + out + "' 2>'" + err +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_file(out), test::read_file(err)};
}

TEST(GameFiles, AFolderWithoutThemIsOneLineNamingIt) {
    test::TempDir empty;
    const std::string missing = empty.file("not-there");
    for (const std::string& folder : {missing, empty.path()}) {
        // The film (its pictures, its sound track) and a ride (sprites, the rider, the voice).
        for (const char* switches : {"", "auto"}) {
            const GameRun r = run_game(folder, switches);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "ATTENZIONE: file del gioco non trovati in " + folder +
                                 ": si gioca senza immagini, voce e filmato (ZELMOR_ASSETS indica la cartella)\n")
                << folder << " " << switches;
            EXPECT_EQ(r.out.find("assente"), std::string::npos) << r.out;
        }
    }
}

TEST(GameFiles, TheTreesOwnAreFoundAndAMissingOneIsNamed) {
    const GameRun here = run_game("", "auto");
    EXPECT_EQ(here.status, 0);
    EXPECT_EQ(here.err.find("ATTENZIONE"), std::string::npos) << here.err;

    // A folder of the game's with its font alone: what it lacks is named file by file, as before.
    test::TempDir partial;
    std::filesystem::create_directories(partial.file("fonts"));
    std::filesystem::copy_file(std::string(ZELMOR_SOURCE_DIR) + "/assets/fonts/RobotoCondensed-Bold.ttf",
                               partial.file("fonts/RobotoCondensed-Bold.ttf"));
    const GameRun r = run_game(partial.path(), "menu");
    EXPECT_EQ(r.err.find("non trovati"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Voce \"sbro\" assente: " + partial.path() + "/audio/sbro.wav"), std::string::npos) << r.out;
}

} // namespace
