// What the road events read of the ride and the outcomes they report back to it (a penalty, an
// arrest, a bonus), so that the runner never writes the controller's fields.
#pragma once

#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/rng.hpp"

namespace zelmor {

class Prop;

class RoadEventHost {
public:
    virtual ~RoadEventHost() = default;

    // ---- what the events read
    virtual eng::Rng& random() = 0;
    virtual eng::Vec2 view() const = 0;
    virtual double road_width() const = 0;
    virtual double distance() const = 0; // m
    virtual bool in_relief() const = 0;
    virtual int lane() const = 0; // the rider's
    virtual double lane_x(int lane) const = 0;
    virtual eng::Vec2 rider_position() const = 0;
    virtual bool sbro() const = 0;
    virtual bool nitro() const = 0;
    virtual int score() const = 0;
    // The props on the road (raw pointers valid for this frame only).
    virtual std::vector<Prop*> traffic() const = 0;

    // ---- what they show and sound
    virtual void play(const std::string& clip) = 0;
    // The same, sounding where x lies across the view (the police car's siren from its lane).
    virtual void play_at(const std::string& clip, double x) = 0;
    virtual void shake(double strength) = 0;
    virtual void announce(const std::string& text, eng::Color colour) = 0;
    virtual void explosion(eng::Vec2 at) = 0;
    virtual void burst(eng::Vec2 at, eng::Color colour) = 0;

    // ---- the outcomes
    virtual void penalty(int points) = 0; // drained from the score by the chase
    virtual void arrest() = 0;
    // Points for the run's bonus, with the text that flashes them.
    virtual void bonus(int points, const std::string& text, eng::Color colour) = 0;
    // A prop wrecked off the road: it no longer drives or collides.
    virtual void wrecked(Prop* prop) = 0;
};

} // namespace zelmor
