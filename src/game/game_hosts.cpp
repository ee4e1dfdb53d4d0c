// How the systems the game conducts read the ride and act on it: one adapter per host interface.
#include "game/art/rider.hpp"
#include "game/game.hpp"

namespace zelmor {

namespace {

class TextsAdapter : public TextsHost {
public:
    explicit TextsAdapter(Game& g) : g_(g) {}
    const eng::CanvasItem* speaker() const override { return g_.state == Game::State::PLAYING ? g_.rider : nullptr; }
    void shake(double strength) override { g_.shake(strength); }

private:
    Game& g_;
};

} // namespace

void Game::_create_systems() {
    texts_host_ = std::make_unique<TextsAdapter>(*this);
    texts_ = std::make_unique<Texts>(*texts_host_, *this, labels_, app_.random(), geometry_);
    effects_ = std::make_unique<Effects>(app_.random(), *texts_, geometry_, [this](double s) { shake(s); });
}

} // namespace zelmor
