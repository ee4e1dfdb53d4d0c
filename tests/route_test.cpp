// Where a distance falls on the route, and the texts that name it.
#include <gtest/gtest.h>

#include "game/ride/route.hpp"

using zelmor::Route;

namespace {

// One distance and what Route must answer for it. `trip` counts one-way rides of 12000 from 0 and
// fixes the next two fields in the rows below: odd trips return, and `lap` is trip / 2. At 228000
// the trip is 19, so the rider is returning on lap 9.
struct Case {
    double distance;
    // Place in Route::legs(), numbered from the outward start on the way back too, so a return
    // trip runs from 18 down to 0.
    int index;
    int trip;
    bool returning;
    int lap;
    const char* road;
    // Several legs share the road LO STRADONE, so there the banner adds a second name to tell them
    // apart.
    const char* banner;
    // Empty on the first way out and plain RITORNO on the first way back; from lap 1 on, an
    // ordinal of lap + 1 comes first, in words up to DECIMA and in digits at 11.
    const char* trip_name;
    const char* arrival;
};

const Case CASES[] = {
    {0, 0, 0, false, 0, "VIALE MARX", "VIALE MARX", "", "SEI ARRIVATO A VIALE MARX"},
    {399.9, 0, 0, false, 0, "VIALE MARX", "VIALE MARX", "", "SEI ARRIVATO A VIALE MARX"},
    {400, 1, 0, false, 0, "PIAZZALE HEGEL", "PIAZZALE HEGEL", "", "SEI ARRIVATO A PIAZZALE HEGEL"},
    {3050, 6, 0, false, 0, "PIAZZA SEMPIONE", "PIAZZA SEMPIONE", "", "SEI ARRIVATO A PIAZZA SEMPIONE"},
    {8000, 14, 0, false, 0, "LO STRADONE", "LO STRADONE · BUFALOTTA", "",
     "SEI ARRIVATO A LO STRADONE, ALTEZZA BUFALOTTA"},
    {11999.9, 17, 0, false, 0, "LO STRADONE", "LO STRADONE · FIDENE", "", "SEI ARRIVATO A LO STRADONE, ALTEZZA FIDENE"},
    {12000, 18, 1, true, 0, "COLLE SALARIO", "COLLE SALARIO", "RITORNO", "SEI ARRIVATO A COLLE SALARIO, RITORNO"},
    {12000.5, 17, 1, true, 0, "LO STRADONE", "LO STRADONE · FIDENE", "RITORNO",
     "SEI ARRIVATO A LO STRADONE, ALTEZZA FIDENE, RITORNO"},
    {13100, 17, 1, true, 0, "LO STRADONE", "LO STRADONE · FIDENE", "RITORNO",
     "SEI ARRIVATO A LO STRADONE, ALTEZZA FIDENE, RITORNO"},
    {13100.5, 16, 1, true, 0, "LO STRADONE", "LO STRADONE · SERPENTARA", "RITORNO",
     "SEI ARRIVATO A LO STRADONE, ALTEZZA SERPENTARA, RITORNO"},
    {20600, 6, 1, true, 0, "PIAZZA SEMPIONE", "PIAZZA SEMPIONE", "RITORNO", "SEI ARRIVATO A PIAZZA SEMPIONE, RITORNO"},
    {20550, 7, 1, true, 0, "VIALE TIRRENO", "VIALE TIRRENO", "RITORNO", "SEI ARRIVATO A VIALE TIRRENO, RITORNO"},
    {20950, 6, 1, true, 0, "PIAZZA SEMPIONE", "PIAZZA SEMPIONE", "RITORNO", "SEI ARRIVATO A PIAZZA SEMPIONE, RITORNO"},
    {20950.5, 5, 1, true, 0, "VIA NOMENTANA", "VIA NOMENTANA", "RITORNO", "SEI ARRIVATO A VIA NOMENTANA, RITORNO"},
    {23999, 0, 1, true, 0, "VIALE MARX", "VIALE MARX", "RITORNO", "SEI ARRIVATO A VIALE MARX, RITORNO"},
    {24000, 0, 2, false, 1, "VIALE MARX", "VIALE MARX", "SECONDA ANDATA", "SEI ARRIVATO A VIALE MARX, SECONDA ANDATA"},
    {36000.5, 17, 3, true, 1, "LO STRADONE", "LO STRADONE · FIDENE", "SECONDA RITORNO",
     "SEI ARRIVATO A LO STRADONE, ALTEZZA FIDENE, SECONDA RITORNO"},
    {48000, 0, 4, false, 2, "VIALE MARX", "VIALE MARX", "TERZA ANDATA", "SEI ARRIVATO A VIALE MARX, TERZA ANDATA"},
    {228000, 18, 19, true, 9, "COLLE SALARIO", "COLLE SALARIO", "DECIMA RITORNO",
     "SEI ARRIVATO A COLLE SALARIO, DECIMA RITORNO"},
    {240000, 0, 20, false, 10, "VIALE MARX", "VIALE MARX", "11^ ANDATA", "SEI ARRIVATO A VIALE MARX, 11^ ANDATA"},
};

} // namespace

TEST(Route, PositionsAndTextsAlongTheRoute) {
    for (const Case& c : CASES) {
        // Names the row's distance in a failure, since the rows share the same expectations.
        SCOPED_TRACE(c.distance);
        auto pos = Route::position_at(c.distance);
        // Stops here on null, because the checks below read through the pointer.
        ASSERT_NE(pos.leg, nullptr);
        EXPECT_EQ(pos.index, c.index);
        // The same object, not an equal copy: a position points into the shared table.
        EXPECT_EQ(pos.leg, &Route::legs()[c.index]);
        EXPECT_EQ(pos.trip, c.trip);
        EXPECT_EQ(pos.returning, c.returning);
        EXPECT_EQ(pos.lap, c.lap);
        EXPECT_EQ(pos.leg->road, c.road);
        EXPECT_EQ(pos.leg->banner(), c.banner);
        EXPECT_EQ(Route::trip_name(c.distance), c.trip_name);
        EXPECT_EQ(Route::arrival_text(c.distance), c.arrival);
    }
}

TEST(Route, TableIsBuiltOnceAndMatchesTheLegs) {
    const auto& a = Route::legs();
    const auto& b = Route::legs();
    // Compares addresses: a table rebuilt or moved between calls would leave the leg pointers
    // handed out earlier dangling.
    EXPECT_EQ(&a, &b);
    ASSERT_EQ(a.size(), size_t(Route::LEG_COUNT));
    // Starts strictly increase and every leg has 2 or 3 lanes.
    for (size_t i = 1; i < a.size(); ++i) {
        // Equal starts would make a leg of no length, which no distance could fall on.
        EXPECT_LT(a[i - 1].start, a[i].start);
        EXPECT_TRUE(a[i].lanes == 2 || a[i].lanes == 3);
    }
    EXPECT_EQ(a[18].bus, "038");
    EXPECT_EQ(a[18].area, "ARRIVATO");
    EXPECT_EQ(a[4].lanes, 3);
    EXPECT_EQ(a[3].lanes, 2);
    EXPECT_EQ(a[5].lanes, 2);
    EXPECT_EQ(a[17].skyline, "industrial");
    EXPECT_DOUBLE_EQ(a[5].pines, 0.9);
    EXPECT_EQ(a[6].facade, (eng::Color{0.16, 0.13, 0.14}));
}

// Rounding -5 / 12000 down would give trip -1, and no leg starts at or below -5; both answers must
// be held at 0.
TEST(Route, NegativeDistanceIsThePizzeria) {
    auto pos = Route::position_at(-5);
    EXPECT_EQ(pos.index, 0);
    EXPECT_EQ(pos.trip, 0);
}
