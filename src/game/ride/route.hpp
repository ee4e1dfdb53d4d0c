// The fixed route of every run: the named legs from the pizzeria to Colle Salario and back, and
// where on it a distance falls (leg, trip, lap) with the texts that name the place.
#pragma once

#include <string>
#include <vector>

#include "engine/math.hpp"

namespace zelmor {

class Route {
public:
    static constexpr const char* ORIGIN = "PIZZERIA CORVILLO";
    static constexpr double LEG_LENGTH = 12000.0;
    static constexpr double LAP_LENGTH = 2 * LEG_LENGTH;
    static constexpr double FINISH_DISTANCE = 12000.0;

    // One named stretch of road, measured from the pizzeria end (outbound).
    class Leg {
    public:
        Leg(std::string road_, std::string area_, double start_, int lanes_, std::string bus_, eng::Color facade_,
            eng::Color haze_, std::string skyline_, double pines_)
            : road(std::move(road_)), area(std::move(area_)), start(start_), lanes(lanes_), bus(std::move(bus_)),
              facade(facade_), haze(haze_), skyline(std::move(skyline_)), pines(pines_) {}

        std::string road;
        std::string area;
        double start;
        int lanes;
        std::string bus; // text, so "038" keeps its zero
        eng::Color facade;
        eng::Color haze;
        std::string skyline; // "blocks", "low", "ringroad" or "industrial"
        double pines;        // share of roadside decorations that are pines

        // Only the ring road names its district: its legs all share one road name.
        bool shows_area() const { return road == "LO STRADONE"; }
        // The square is paved with setts, both ways across it.
        bool cobbled() const { return road == "PIAZZA SEMPIONE"; }
        std::string banner() const;
    };

    struct Position {
        const Leg* leg = nullptr; // never null from position_at
        int index = 0;
        int trip = 0;
        bool returning = false;
        int lap = 0;
    };

    static constexpr int LEG_COUNT = 19;

    // Built on first use; the same Leg objects for the whole program.
    static const std::vector<Leg>& legs();
    static Position position_at(double distance);
    static std::string trip_name(double distance);
    static std::string arrival_text(double distance);
    static std::string _place(const Leg& leg);
};

} // namespace zelmor
