/*
 * Turns a distance ridden into a place on a there-and-back road and into the texts that name it.
 * One table of legs, built on first use, serves both directions: position_at folds the distance
 * into a point on the outbound road and looks up its leg, and the text functions work from that
 * result. Positions point into the table instead of copying rows, so the table must stay unchanged
 * once built.
 */
#include "game/ride/route.hpp"

#include <cmath>

#include "engine/translate.hpp"

namespace zelmor {

namespace {

using eng::Color;

// Rows must stay in ascending order of start, because a leg runs until the next row's start: VIALE
// KANT covers 1450 up to 1950. The first row has to start at 0, and LEG_COUNT in the header has to
// match the number of rows.
std::vector<Route::Leg> build_legs() {
    const Color melaina_f{0.13, 0.10, 0.16}, melaina_h{0.58, 0.26, 0.18};
    const Color tufello_f{0.16, 0.12, 0.13}, tufello_h{0.60, 0.30, 0.20};
    const Color tirreno_f{0.15, 0.12, 0.14}, tirreno_h{0.62, 0.32, 0.20};
    const Color jonio_f{0.12, 0.12, 0.18}, jonio_h{0.48, 0.28, 0.32};
    const Color talenti_f{0.14, 0.11, 0.16}, talenti_h{0.62, 0.32, 0.20};
    return {
        {"VIALE MARX", "VAL MELAINA", 0, 2, "341", melaina_f, melaina_h, "blocks", 0.35},
        {"PIAZZALE HEGEL", "VAL MELAINA", 400, 2, "341", melaina_f, melaina_h, "blocks", 0.35},
        {"VIALE MARX", "VAL MELAINA", 700, 2, "66", melaina_f, melaina_h, "blocks", 0.35},
        {"VIA SPINOZA", "VAL MELAINA", 1050, 2, "341", tufello_f, tufello_h, "low", 0.45},
        {"VIALE KANT", "TUFELLO", 1450, 3, "66", tufello_f, tufello_h, "low", 0.45},
        {"VIA NOMENTANA", "MONTESACRO", 1950, 2, "60", {0.11, 0.13, 0.15}, {0.40, 0.30, 0.26}, "low", 0.9},
        {"PIAZZA SEMPIONE", "MONTESACRO", 3050, 3, "337", {0.16, 0.13, 0.14}, {0.58, 0.32, 0.22}, "low", 0.8},
        {"VIALE TIRRENO", "MONTESACRO", 3450, 2, "337", tirreno_f, tirreno_h, "blocks", 0.45},
        {"CONCA D'ORO", "MONTESACRO", 3900, 2, "63", tirreno_f, tirreno_h, "blocks", 0.45},
        {"VIALE TIRRENO", "MONTESACRO", 4300, 2, "337", tirreno_f, tirreno_h, "blocks", 0.45},
        {"PIAZZALE JONIO", "MONTESACRO ALTO", 4750, 3, "337", jonio_f, jonio_h, "blocks", 0.55},
        {"VIALE JONIO", "MONTESACRO ALTO", 5150, 3, "337", jonio_f, jonio_h, "blocks", 0.55},
        {"VIALE UGO OJETTI", "TALENTI", 6350, 3, "63", talenti_f, talenti_h, "blocks", 0.5},
        {"VIA RENATO FUCINI", "TALENTI", 6950, 2, "69", talenti_f, talenti_h, "blocks", 0.5},
        {"LO STRADONE", "BUFALOTTA", 7750, 3, "341", {0.07, 0.07, 0.11}, {0.34, 0.26, 0.38}, "ringroad", 0.25},
        {"LO STRADONE", "VIGNE NUOVE", 8800, 3, "336", {0.08, 0.08, 0.14}, {0.38, 0.28, 0.42}, "ringroad", 0.3},
        {"LO STRADONE", "SERPENTARA", 9850, 3, "336", {0.09, 0.08, 0.12}, {0.46, 0.26, 0.30}, "ringroad", 0.35},
        {"LO STRADONE", "FIDENE", 10900, 3, "341", {0.12, 0.13, 0.13}, {0.44, 0.34, 0.22}, "industrial", 0.2},
        {"COLLE SALARIO", eng::tr("ARRIVATO"), 12000, 3, "038", {0.11, 0.11, 0.19}, {0.45, 0.24, 0.34}, "blocks", 0.6},
    };
}

// Words cover laps 2 to 10, hence the offset of 2 into the array; lap 11 becomes "11^".
std::string lap_ordinal(int lap) {
    static const char* const WORDS[] = {"SECONDA", "TERZA",  "QUARTA", "QUINTA", "SESTA",
                                        "SETTIMA", "OTTAVA", "NONA",   "DECIMA"};
    if (lap >= 2 && lap <= 10) return eng::tr(WORDS[lap - 2]);
    return std::to_string(lap) + "^";
}

} // namespace

std::string Route::Leg::banner() const {
    if (shows_area()) return eng::fill("%s · %s", {road, area});
    return road;
}

const std::vector<Route::Leg>& Route::legs() {
    // The tr call inside the table runs only once, so the last leg's area keeps the wording of
    // that first use.
    static const std::vector<Leg> table = build_legs();
    return table;
}

// Distance 13000 gives trip 1 with 1000 ridden on it, mirrored to 11000, which is the FIDENE leg.
// Exactly 12000 already counts as trip 1 and mirrors to 12000, the last leg; 24000 is trip 2, lap
// 1, back at index 0.
Route::Position Route::position_at(double distance) {
    const auto& table = legs();
    // A run never goes backwards; a negative or broken distance is read as the pizzeria.
    if (!(distance > 0)) distance = 0;
    Position pos;
    pos.trip = static_cast<int>(std::floor(distance / LEG_LENGTH));
    double within = distance - pos.trip * LEG_LENGTH;
    if (pos.trip % 2 == 1) within = LEG_LENGTH - within;
    pos.index = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].start > FINISH_DISTANCE) break;
        // Later matches overwrite earlier ones, so the last leg begun wins.
        if (table[i].start <= within) pos.index = static_cast<int>(i);
    }
    pos.leg = &table[pos.index];
    pos.returning = pos.trip % 2 == 1;
    pos.lap = pos.trip / 2;
    return pos;
}

// Trips 2 and 3 both give ordinal 2, so they read SECONDA ANDATA and SECONDA RITORNO. The first
// outbound trip has no name, and arrival_text relies on that empty string to choose its shorter
// sentence.
std::string Route::trip_name(double distance) {
    int trip = position_at(distance).trip;
    if (trip == 0) return "";
    if (trip == 1) return eng::tr("RITORNO");
    std::string ordinal = lap_ordinal(trip / 2 + 1);
    return eng::tr_fill(trip % 2 == 0 ? "%s ANDATA" : "%s RITORNO", {ordinal});
}

std::string Route::_place(const Leg& leg) {
    if (leg.shows_area()) return eng::tr_fill("LO STRADONE, ALTEZZA %s", {leg.area});
    return leg.road;
}

std::string Route::arrival_text(double distance) {
    std::string place = _place(*position_at(distance).leg);
    std::string trip = trip_name(distance);
    if (!trip.empty()) return eng::tr_fill("SEI ARRIVATO A %s, %s", {place, trip});
    return eng::tr_fill("SEI ARRIVATO A %s", {place});
}

} // namespace zelmor
