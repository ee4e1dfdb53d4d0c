#include "game/art/rain_layer.hpp"

#include "game/art/draw_utils.hpp"
#include "game/art/levels.hpp"

namespace zelmor {

using eng::Vec2;

namespace {
constexpr eng::Color RING_COLOUR{0.75, 0.86, 1.0, 1};
constexpr Vec2 RING_FROM{0.25, 0.1}, RING_TO{0.75, 0.24};
} // namespace

RainLayer::RainLayer(eng::Rng& random, Vec2 view) : eng::CanvasItem("rain"), random_(random), view_(view) {
    slots_.reserve(128);
    free_drops_.reserve(128);
    free_rings_.reserve(32);
}

RainLayer::Slot& RainLayer::_take(bool ring) {
    auto& pool = ring ? free_rings_ : free_drops_;
    if (!pool.empty()) {
        size_t i = pool.back();
        pool.pop_back();
        return slots_[i];
    }
    // The pool grows only until it holds as many sprites as are ever alive at once.
    auto sprite = std::make_unique<eng::Sprite>(ring ? "splash" : "drop");
    sprite->set_texture(ring ? DrawUtils::glow_texture(RING_COLOUR) : DrawUtils::raindrop_texture());
    sprite->blend = eng::BlendMode::ADD;
    sprite->z_index = ring ? level::RAIN_SPLASHES : level::RAINDROPS;
    Slot slot;
    slot.sprite = add_child(std::move(sprite));
    slot.ring = ring;
    slots_.push_back(slot);
    return slots_.back();
}

void RainLayer::spawn_drop() {
    const double n = random_.randf(); // nearness: near drops are longer, brighter and faster
    const double x = random_.randf_range(-120, view_.x + 120);
    const double fall = view_.y + 340;
    const double time = 0.55 - 0.29 * n;
    Slot& s = _take(false);
    s.sprite->visible = true;
    s.sprite->position = {x, -140};
    s.sprite->scale = {0.5 + 0.6 * n, 0.7 + 1.4 * n};
    s.sprite->rotation = 0.14;
    s.sprite->modulate = {1, 1, 1, 0.22 + 0.56 * n};
    s.velocity = Vec2{-0.14 * fall, fall} / time;
    s.left = time;
    s.live = true;
    ++drops_alive_;
}

void RainLayer::_splash(Slot& drop) {
    const Vec2 at = drop.sprite->position;
    _retire(drop);
    if (random_.randf() >= RING_CHANCE) return;
    Slot& r = _take(true);
    r.sprite->visible = true;
    r.sprite->position = {at.x, std::min(at.y, view_.y - 40)};
    r.sprite->scale = RING_FROM;
    r.sprite->modulate = {1, 1, 1, 0.5};
    r.left = RING_TIME;
    r.live = true;
    ++rings_alive_;
}

void RainLayer::_retire(Slot& slot) {
    slot.live = false;
    slot.sprite->visible = false;
    size_t index = size_t(&slot - slots_.data());
    if (slot.ring) {
        --rings_alive_;
        free_rings_.push_back(index);
    } else {
        --drops_alive_;
        free_drops_.push_back(index);
    }
}

void RainLayer::process(double delta) {
    // Rings taken during this loop go to the end of the pool or to a slot already passed, and a
    // new slot may move the vector: walk by index and look the slot up afresh each time.
    const size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!slots_[i].live) continue;
        if (slots_[i].ring) {
            Slot& s = slots_[i];
            s.left -= delta;
            if (s.left <= 0) {
                _retire(s);
                continue;
            }
            double f = 1.0 - s.left / RING_TIME;
            s.sprite->scale = eng::lerp(RING_FROM, RING_TO, f);
            s.sprite->modulate.a = 0.5 * (1.0 - f);
            continue;
        }
        Slot& s = slots_[i];
        double step = std::min(delta, s.left);
        s.sprite->position += s.velocity * step;
        s.left -= delta;
        if (s.left <= 0) _splash(slots_[i]);
    }
}

} // namespace zelmor
