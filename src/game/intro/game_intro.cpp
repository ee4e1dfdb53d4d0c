// The intro film seen from the controller: starting it over a hidden scene, answering its three
// moments (the stare, the rider in the saddle, the kick start), skipping it, and coming back to
// the menu or the guide when it ends.
#include <array>

#include "game/art/beam.hpp"
#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/art/shield_ring.hpp"
#include "game/game.hpp"
#include "game/intro/intro.hpp"
#include "game/sound/audio.hpp"

namespace zelmor {

using eng::Color;
using eng::Vec2;

namespace {

// The switches that keep the film from starting: they stage something else at once.
constexpr std::array<const char*, 17> NO_FILM{"auto",  "fleet",     "bike",    "fx",     "face",    "props",
                                              "menu",  "rain",      "tunnel",  "police", "cobbles", "sempione",
                                              "sheet", "boardtest", "boardui", "guide",  "smash"};

// A soft disc of light or smoke, drawn above the film.
class Puff : public eng::CanvasItem {
public:
    explicit Puff(Color colour) : eng::CanvasItem("intro_puff"), colour_(colour) {}
    void draw(eng::Canvas& canvas) override { DrawUtils::draw_glow(canvas, {0, 0}, 48, colour_); }

private:
    Color colour_;
};

void free_when_done(const eng::TweenRef& tw, eng::Node* node) {
    eng::Handle<eng::Node> h(node);
    tw->chain().tween_callback([h] {
        if (auto* n = h.get()) n->queue_free();
    });
}

} // namespace

bool Game::_intro_suppressed() const {
    for (const char* s : NO_FILM)
        if (has_switch(s)) return true;
    return false;
}

void Game::_start_intro() {
    // Without its pictures the film would be six seconds of black: the menu at once instead.
    if (_intro_suppressed() || !Intro::has_pictures()) return;
    _run_intro();
}

void Game::_run_intro() {
    state = State::INTRO;
    speed = 0;
    for (eng::CanvasItem* item : {static_cast<eng::CanvasItem*>(rider), static_cast<eng::CanvasItem*>(beam),
                                  static_cast<eng::CanvasItem*>(shield_ring)})
        if (item) item->visible = false;
    if (hud) hud->visible = false;
    _show_menu(false);

    // Drawn with the interface: the pictures are the view's own size and its skip line is text,
    // both sharp whatever the world's render scale. The layer shakes with the world (see step).
    auto* layer = make_child<eng::CanvasLayer>(level::INTRO_LAYER);
    layer->name = "intro_layer";
    auto film = std::make_unique<Intro>(app().audio());
    film->z_index = level::INTRO_FILM;
    Intro* f = layer->add_child(std::move(film));
    intro = f;
    f->finished.connect([this] { _finish_intro(); });
    f->stare.connect([this] {
        shake(16);
        if (audio) audio->play("stare");
    });
    f->mounted.connect([this] {
        // The rider takes its place under the film, so it is there when the film ends.
        if (!rider) return;
        rider->visible = true;
        rider->modulate.a = 0;
        rider->create_tween()->tween_property(rider, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.5);
    });
    f->kick.connect([this] { _intro_kick(); });
    // A launch closed during the film still counts as having seen it.
    f->skippable = progress->load_bool(Progress::INTRO_SEEN);
    progress->save_value(std::string(Progress::INTRO_SEEN), true);
    if (audio) audio->set_music_ducked(true);
    f->start(geometry_.screen);
}

void Game::_intro_kick() {
    if (audio) audio->play("rev");
    Intro* f = intro.get();
    eng::Node* over_film = f ? f->parent() : nullptr;
    if (!over_film) return;
    // The red glare of the tail lamp flares and dies; smoke puffs roll out of the exhaust.
    auto* glare = over_film->make_child<Puff>(Palette::BRAKE.with_alpha(0.9));
    glare->position = f->to_screen(Intro::TAIL_LAMP);
    glare->blend = eng::BlendMode::ADD;
    glare->z_index = level::INTRO_GLARE;
    glare->scale = {2.2, 1.4};
    auto tw = glare->create_tween();
    tw->tween_property(glare, &eng::CanvasItem::scale, Vec2{5.5, 3.0}, 0.12);
    tw->tween_property(glare, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.7);
    free_when_done(tw, glare);
    const Vec2 exhaust = f->to_screen(Intro::EXHAUST);
    for (int i = 0; i < 5; ++i) {
        auto* puff = over_film->make_child<Puff>(Color{0.62, 0.6, 0.66, 0.55});
        puff->position = exhaust;
        puff->z_index = level::INTRO_SMOKE;
        puff->scale = {0.6, 0.6};
        puff->modulate.a = 0;
        const Vec2 drift{random().randf_range(60, 190), random().randf_range(-40, 60)};
        auto pt = puff->create_tween();
        pt->tween_interval(0.09 * i);
        pt->tween_property(puff, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.05);
        pt->tween_property(puff, &eng::CanvasItem::position, exhaust + drift, 0.8);
        pt->parallel().tween_property(puff, &eng::CanvasItem::scale, Vec2{2.6, 2.6}, 0.8);
        pt->parallel().tween_property(puff, &eng::CanvasItem::modulate, Color{1, 1, 1, 0}, 0.8);
        free_when_done(pt, puff);
    }
}

eng::CanvasLayer* Game::_film_layer() {
    Intro* f = intro.get();
    return f ? dynamic_cast<eng::CanvasLayer*>(f->parent()) : nullptr;
}

void Game::_skip_intro() {
    if (Intro* f = intro.get()) f->skip();
}

void Game::_finish_intro() {
    // The film's layer goes with it, and with the layer whatever smoke is still rising.
    if (Intro* f = intro.get())
        if (eng::Node* layer = f->parent()) layer->queue_free();
    intro.reset();
    if (audio) audio->set_music_ducked(false);
    for (eng::CanvasItem* item : {static_cast<eng::CanvasItem*>(beam), static_cast<eng::CanvasItem*>(shield_ring)})
        if (item) item->visible = true;
    if (hud) hud->visible = true;
    if (rider) {
        rider->visible = true;
        rider->modulate = {1, 1, 1, 1};
        rider->position = {lane_x(lane), player_y()};
    }
    state = State::MENU;
    speed = 0.4 * BASE_SPEED;
    if (_open_guide()) return; // the guide shows the menu when it is done
    _show_menu(true);
    if (menu_root) {
        menu_root->modulate.a = 0;
        menu_root->create_tween()->tween_property(menu_root, &eng::CanvasItem::modulate, Color{1, 1, 1, 1}, 0.4);
    }
}

} // namespace zelmor
