// Where the game makes its road-event runner and answers it as its host: what the events read of
// the ride, and where the penalty, the arrest and the bonuses they report land. The frame step,
// the speed model, the lane change and the HUD ask the runner directly how the road feels.
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/road_event_host.hpp"
#include "game/ride/road_events.hpp"
#include "game/sound/audio.hpp"
#include "game/sound/game_sound.hpp"

namespace zelmor {

namespace {

class EventHost final : public RoadEventHost {
public:
    explicit EventHost(Game& game) : g_(game) {}

    eng::Rng& random() override { return g_.random(); }
    eng::Vec2 view() const override { return g_.geometry().screen; }
    double road_width() const override { return g_.road_width(); }
    double distance() const override { return g_.distance; }
    bool in_relief() const override { return g_.in_relief(); }
    int lane() const override { return g_.lane; }
    double lane_x(int lane) const override { return g_.lane_x(lane); }
    eng::Vec2 rider_position() const override {
        return g_.rider ? g_.rider->position : eng::Vec2{g_.lane_x(g_.lane), g_.player_y()};
    }
    bool sbro() const override { return g_.power.sbro_timer > 0; }
    bool nitro() const override { return g_.power.boost_timer > 0; }
    int score() const override { return g_.current_score(); }
    std::vector<Prop*> traffic() const override { return g_._live_props(); }

    void play(const std::string& clip) override { g_.audio->play(clip); }
    void play_at(const std::string& clip, double x) override { g_.audio->play(clip, stereo_pan(g_.geometry(), x)); }
    void shake(double strength) override { g_.shake(strength); }
    void announce(const std::string& text, eng::Color colour) override { g_.texts().announce(text, colour); }
    void explosion(eng::Vec2 at) override { g_.effects().explosion(at); }
    void burst(eng::Vec2 at, eng::Color colour) override { g_.effects().burst(at, colour); }

    void penalty(int points) override { g_.penalty += points; }
    void arrest() override { g_.arrest(); }
    void bonus(int points, const std::string& text, eng::Color colour) override {
        g_.texts().flash_penalty(text, colour);
        g_.contact.graze_score += points;
    }
    void wrecked(Prop* prop) override { g_._unlist_prop(prop); }

private:
    Game& g_;
};

} // namespace

void Game::_create_event_runner() {
    _event_host = std::make_unique<EventHost>(*this);
    auto runner = std::make_unique<RoadEvents>();
    runner->setup(*_event_host);
    events = add_child(std::move(runner));
}

} // namespace zelmor
