// Developer switches of the first-launch screens and the rider's pictures: "face" (the portrait),
// "riderpng" (the rider exported as two PNGs), "guide" with its tap counts, and "shot" (three
// screenshots). "menu" has no code of its own: it only keeps the film from starting.
#include <cctype>
#include <cstdio>

#include "engine/log.hpp"
#include "engine/offscreen_picture.hpp"
#include "game/art/levels.hpp"
#include "game/art/rider.hpp"
#include "game/art/zelmor_art.hpp"
#include "game/game.hpp"
#include "game/screens/guide.hpp"

namespace zelmor {

namespace {

bool is_whole_number(const std::string& s) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

void Game::_dev_intro_switches() {
    if (has_switch("face")) {
        _show_menu(false);
        auto* face = make_child<ZelmorArt>();
        face->name = "face";
        face->scale = {1.8, 1.8};
        face->z_index = level::PORTRAIT;
        face->position = geometry_.screen / 2 - ZelmorArt::FACE_SIZE * 0.9;
    }
    if (has_switch("riderpng")) app().tree().start(_export_rider());
}

eng::Task Game::_export_rider() {
    // Drawn by a renderer of its own, so the pictures are real even without a display.
    for (const char* pose : {"zelmor-tmax", "zelmor-impennata"}) {
        auto r = std::make_unique<Rider>();
        r->scale = {2, 2};
        if (std::string(pose) == "zelmor-impennata") r->set_wheelie(true);
        std::optional<eng::Image> picture = eng::draw_offscreen(std::move(r), 640, 1040, {320, 620});
        const std::string path = app().user_data_dir() + "/" + pose + ".png";
        if (picture && picture->save_png(path)) eng::log_line("SAVED %s", path.c_str());
        else eng::log_warning("immagine del pilota non salvata: %s", path.c_str());
        co_await app().tree().next_frame();
    }
    app().tree().quit(0);
}

void Game::_dev_after_cover() {
    if (has_switch("guide")) {
        _show_menu(false);
        _open_guide();
        for (const std::string& arg : app().device().args()) {
            if (!is_whole_number(arg)) continue;
            for (int n = std::stoi(arg); n > 0 && _guide_open(); --n) _guide_tap();
        }
    }
    if (has_switch("shot")) app().tree().start(_grab_shots());
}

eng::Task Game::_grab_shots() {
    for (int i = 0; i < 3; ++i) {
        co_await app().tree().frames(90);
        co_await app().tree().next_frame(); // the frame before has been drawn
        char name[32];
        std::snprintf(name, sizeof name, "/shot%d.png", i);
        if (app().save_screenshot(app().user_data_dir() + name)) eng::log_line("SHOT %d saved", i);
    }
    app().tree().quit(0);
}

} // namespace zelmor
