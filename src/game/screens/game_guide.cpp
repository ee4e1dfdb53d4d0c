// The how-to-play guide seen from the controller: opened after the intro film until it has been
// read to its end once; while it is open every touch and key goes to it.
#include "game/art/levels.hpp"
#include "game/game.hpp"
#include "game/screens/guide.hpp"

namespace zelmor {

bool Game::_open_guide() {
    if (progress->load_bool(Progress::GUIDE_SEEN)) return false;
    if (hud) hud->visible = false;
    // A screen of text: drawn with the interface, never at the world's render scale.
    auto* layer = make_child<eng::CanvasLayer>(level::GUIDE_LAYER);
    layer->name = "guide_layer";
    auto g = std::make_unique<Guide>();
    Guide* opened = layer->add_child(std::move(g));
    guide = opened;
    opened->finished.connect([this, held = eng::Handle<eng::Node>(layer)] {
        guide.reset();
        if (eng::Node* l = held.get()) l->queue_free();
        if (hud) hud->visible = true;
        // Only a guide read to its end counts: one closed halfway shows again next launch.
        progress->save_value(std::string(Progress::GUIDE_SEEN), true);
        _show_menu(true);
        if (menu_root) menu_root->modulate.a = 1;
    });
    opened->start(geometry_.screen);
    return true;
}

bool Game::_guide_open() { return guide.get() != nullptr; }

void Game::_guide_swipe(double dx) {
    if (Guide* g = guide.get()) g->swipe(dx);
}

void Game::_guide_tap() {
    if (Guide* g = guide.get()) g->tap();
}

void Game::_guide_key(eng::Key key) {
    Guide* g = guide.get();
    if (!g) return;
    if (key == eng::Key::RIGHT) g->swipe(-1);
    else if (key == eng::Key::LEFT) g->swipe(1);
    else if (key == eng::Key::SPACE || key == eng::Key::ENTER) g->tap();
}

} // namespace zelmor
