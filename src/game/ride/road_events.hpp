// The road events: at most one at a time (rain, the cobbled square, the tunnel, a police chase).
// Each changes how the ride feels and draws its overlays as the runner's own children, so that
// ending an event can fade them all at once; the chase is a small game with its own score drain.
#pragma once

#include <array>
#include <string>

#include "engine/canvas_item.hpp"
#include "engine/node.hpp"

namespace zelmor {

class Prop;
class RainLayer;
class RoadEventHost;

class RoadEvents : public eng::CanvasItem {
public:
    enum class Kind { NONE, RAIN, COBBLES, TUNNEL, POLICE };

    // Indexed by Kind.
    static constexpr std::array<const char*, 5> TITLES = {"", "PIOGGIA · ASFALTO BAGNATO", "SAMPIETRINI",
                                                          "TUNNEL · SOLO IL FARO", "PALETTA! SEMINALO"};
    static constexpr std::array<double, 5> DURATIONS = {0.0, 20.0, 14.0, 16.0, 18.0};
    static constexpr std::array<double, 5> SPEED_FACTORS = {1.0, 0.94, 0.86, 1.0, 1.06};
    static constexpr std::array<double, 5> SLIPS = {0.0, 26 * 2.4, 12 * 2.4, 0.0, 0.0};
    // The kinds that start by themselves, drawn with equal odds.
    static constexpr std::array<Kind, 2> PLAYABLE = {Kind::RAIN, Kind::POLICE};

    static constexpr double GAP = 26.0;           // event-free seconds between two random events
    static constexpr double MIN_DISTANCE = 200.0; // metres before the first random event
    static constexpr double DRAIN_PER_SECOND = 200.0;
    static constexpr double ESCAPE_RATE = 2.4; // progress per second of nitro
    static constexpr double SHAKEN_OFF = 3.0;
    static constexpr double SBRO_BURN = 2.0;    // seconds of SBRO that destroy the car
    static constexpr double HOLD = 2.0;         // the chase cannot run out below this
    static constexpr double DROP_EVERY = 0.006; // seconds between two raindrops
    static constexpr double FIRST_STRIKE = 3.0;

    RoadEvents() : eng::CanvasItem("RoadEvents") {}
    ~RoadEvents() override;

    // The ride it reads and reports to; nothing runs before it is set.
    void setup(RoadEventHost& host) { host_ = &host; }

    double speed_factor() const { return SPEED_FACTORS[size_t(kind)]; }
    double slip() const { return SLIPS[size_t(kind)]; }
    static const char* title(Kind k) { return TITLES[size_t(k)]; }

    // Once per playing frame: delta in seconds, travelled in pixels of road scrolled.
    void update(double delta, double travelled);
    void start(Kind next);
    void finish();
    void reset();
    // Snaps the police car to the rider's lane (after the lane count has changed).
    void realign_police();

    Kind kind = Kind::NONE;
    double timer = 0;
    double clock = GAP;
    double police_progress = 0;
    double police_drain = 0;
    double siren_timer = 0;
    double _sbro_burn = 0;
    double tunnel_light_timer = 0;
    double _rain_clock = 0;
    double _storm_clock = FIRST_STRIKE;

    // The chasing car, if any (a child of the runner, never in the game's prop list).
    Prop* police() const;
    // The falling rain of the running or fading rain, if any (benchmarks and tests look at it).
    RainLayer* rain() const;

private:
    void _begin_rain();
    void _tick_rain(double delta);
    void _strike();
    void _begin_tunnel();
    void _tick_tunnel(double travelled);
    void _begin_police();
    void _tick_police(double delta);
    void _pile_up(Prop* other);
    void _burn_police();
    void _shake_off();
    // Lets the car drop back and fade away; no bonus.
    void _let_police_go();
    template <class T> T* _add_overlay(std::unique_ptr<T> item, int level) {
        item->z_index = level;
        return add_child(std::move(item));
    }

    RoadEventHost* host_ = nullptr;
    eng::Handle<Prop> _police;
    eng::Handle<RainLayer> _rain;
    eng::Handle<eng::CanvasItem> _mask;
    // Bumped by reset, so that a thunder clap still on its way from the last run stays silent.
    unsigned generation_ = 0;
};

} // namespace zelmor
