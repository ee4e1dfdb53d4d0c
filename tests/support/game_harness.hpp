// Builds the real Game headless (or drawn off screen) with a fixed frame time, a seed and a
// temporary user data directory; steps frames and injects touches and keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "game/game.hpp"
#include "support/scratch_files.hpp"

namespace zelmor::testing {

using TempDir = ::test::TempDir;

// The live children of parent with the given name.
std::vector<eng::CanvasItem*> named_children(eng::Node* parent, const std::string& name);

struct HarnessOptions {
    std::vector<std::string> switches; // the game's switches (after "--")
    uint64_t seed = 1;
    bool draw = false; // draw with the software renderer off screen (picture tests)
    int fps = 60;
    std::string user_data; // empty: a fresh temporary directory
    // Whether the intro film may start. Most tests want the menu at once, so the harness adds the
    // switch "menu" (which only keeps the film from starting) unless this is set.
    bool intro = false;
    // Italian texts whatever the machine's language; false leaves the choice to the environment
    // (tests of translations set theirs before building the harness).
    bool italian = true;
};

// Chooses the Italian texts for the App about to be built, whatever LANG, LC_ALL or LANGUAGE say.
void use_italian_texts();

class GameHarness {
public:
    explicit GameHarness(HarnessOptions options = {});
    ~GameHarness();

    eng::App& app() { return *app_; }
    Game& game() { return *game_; }
    Game* operator->() { return game_; }
    double frame_time() const { return 1.0 / fps_; }
    const std::string& user_data() const { return user_data_; }

    void step(int frames = 1);
    // Steps until the start-up (with its prebake) is done; fails the test after 600 frames.
    void finish_startup();
    // Start-up, then a tap in the middle of the menu: a run is PLAYING.
    void start_run();

    void press(eng::Vec2 at);
    void release(eng::Vec2 at);
    void tap(eng::Vec2 at) {
        press(at);
        release(at);
    }
    void swipe(eng::Vec2 from, eng::Vec2 to) {
        press(from);
        release(to);
    }
    void key(eng::Key k);

private:
    std::unique_ptr<TempDir> temp_;
    std::string user_data_;
    std::unique_ptr<eng::App> app_;
    Game* game_ = nullptr;
    int fps_;
};

} // namespace zelmor::testing
