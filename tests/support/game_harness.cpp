#include "support/game_harness.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "game/app_info.hpp"
#include "support/board_server.hpp"

namespace zelmor::testing {

std::vector<eng::CanvasItem*> named_children(eng::Node* parent, const std::string& name) {
    std::vector<eng::CanvasItem*> out;
    for (auto& c : parent->children())
        if (c->name == name && !c->is_queued_for_deletion()) out.push_back(static_cast<eng::CanvasItem*>(c.get()));
    return out;
}

void use_italian_texts() {
    // The game's texts are Italian, the keys of every catalogue, and the tests read them: they run
    // in Italian on any machine. No catalogue is Italian, so every text comes back as its key.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANGUAGE", "it", 1);
}

GameHarness::GameHarness(HarnessOptions o) : fps_(o.fps) {
    if (o.italian) use_italian_texts();
    // A test that names no board must not reach whatever listens on the build's default address
    // (a developer's own board, started by ./play).
    if (!std::getenv("ZELMOR_BOARD_URL")) setenv("ZELMOR_BOARD_URL", closed_port_url().c_str(), 1);
    if (o.user_data.empty()) {
        temp_ = std::make_unique<TempDir>();
        user_data_ = temp_->path();
    } else {
        user_data_ = o.user_data;
    }
    eng::Options opts;
    opts.headless = !o.draw;
    opts.fixed_fps = o.fps;
    opts.seed = o.seed;
    opts.user_data = user_data_;
    opts.game_args = o.switches;
    if (!o.intro) opts.game_args.push_back("menu");
    opts.record = o.record;
    app_ = std::make_unique<eng::App>(opts, zelmor::app_info(),
                                      o.draw ? eng::App::Display::OFFSCREEN : eng::App::Display::AUTO);
    game_ = app_->tree().set_root(std::make_unique<Game>(*app_));
}

GameHarness::~GameHarness() = default;

void GameHarness::step(int frames) {
    for (int i = 0; i < frames; ++i) app_->step_frame(frame_time());
}

void GameHarness::finish_startup() {
    for (int i = 0; i < 600 && !game_->started(); ++i) step();
    ASSERT_TRUE(game_->started()) << "start-up did not finish within 600 frames";
}

void GameHarness::start_run() {
    finish_startup();
    // Past any intro film: the menu takes a tap in its middle band.
    for (int i = 0; i < 5 && game_->state != Game::State::MENU; ++i) {
        tap({540, 960});
        step();
    }
    tap({540, 960});
    step();
    ASSERT_EQ(game_->state, Game::State::PLAYING);
}

void GameHarness::press(eng::Vec2 at) {
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::PRESS;
    e.position = at;
    app_->inject(e);
}

void GameHarness::release(eng::Vec2 at) {
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::RELEASE;
    e.position = at;
    app_->inject(e);
}

void GameHarness::key(eng::Key k) {
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::KEY_DOWN;
    e.key = k;
    app_->inject(e);
}

} // namespace zelmor::testing
