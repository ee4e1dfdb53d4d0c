// The review sheets: every prop and rider pose laid out on a white contact sheet ("sheet"), the
// hazards and pickups ("props"), the vehicles ("fleet") and one large rider ("bike").
#include "engine/label.hpp"
#include "game/art/levels.hpp"
#include "game/art/palette.hpp"
#include "game/art/rider.hpp"
#include "game/game.hpp"
#include "game/ride/prop.hpp"

namespace zelmor {

using eng::Vec2;
using Kind = Prop::Kind;

namespace {
// One cell of the "sheet" grid: what to draw and the words under it.
struct Item {
    Kind kind;
    int variant;
    const char* caption;
};
} // namespace

// Builds the sheets from props and riders added straight to the game, outside the props list, so
// the ride's scrolling and collisions pass them by. The four switches are tested independently and
// can be combined, but only "sheet" lays the white ground and hides the HUD.
void Game::_dev_sheet_switches() {
    const bool sheet = has_switch("sheet"), hazards = has_switch("props"), fleet = has_switch("fleet"),
               bike = has_switch("bike");
    // Without this return the call below would hide the menu at every ordinary start.
    if (!sheet && !hazards && !fleet && !bike) return;
    _show_menu(false);
    // A prop as the road of `lane_width` has it, scaled by `scale` and drawn above the sheet.
    auto place = [this](Kind kind, int variant, double lane_width, double scale, Vec2 at) {
        Prop* p = add_child(Prop::make(kind, variant, lane_width));
        // The box is scaled after make() has sized the prop for its lane, so one prop can be shown
        // at several sizes without changing the lane width.
        p->box = p->box * scale;
        p->position = at;
        p->z_index = level::SHEET_ITEMS;
        return p;
    };
    auto caption = [this](const std::string& text, Vec2 top_left, Vec2 size) {
        auto label = labels_.make_label(30, {0.1, 0.1, 0.1, 1});
        // Dark letters on white: the shadow and the outline are switched off so that the text
        // stays sharp.
        label->shadow_color = eng::Color{0, 0, 0, 0};
        label->outline_size = 0;
        label->h_align = eng::HAlign::CENTER;
        label->set_box(top_left, size);
        label->set_text(text);
        label->z_index = level::SHEET_CAPTIONS;
        add_child(std::move(label));
    };

    if (sheet) {
        if (hud) hud->visible = false;
        auto* white = make_child<eng::ColorRect>(geometry_.screen, eng::Color{1, 1, 1, 1});
        white->z_index = level::SHEET;
        static const Item ITEMS[] = {
            {Kind::CAR, 0, "car_0"},       {Kind::CAR, 1, "car_1"},      {Kind::CAR, 2, "car_2"},
            {Kind::CAR, 3, "car_3"},       {Kind::CAR, 4, "car_4"},      {Kind::CAR, 5, "car_5"},
            {Kind::CAR, 9, "sport"},       {Kind::POLICE, 0, "polizia"}, {Kind::VAN, 0, "furgone"},
            {Kind::SCOOTER, 0, "scooter"}, {Kind::BUS, 0, "bus"},        {Kind::ROADWORKS, 0, "cantiere"},
            {Kind::POTHOLE, 0, "buca"},    {Kind::OIL, 0, "olio"},       {Kind::SUPPLI, 0, "supplì"},
            {Kind::HELMET, 0, "scodella"}, {Kind::COFFEE, 0, "caffè"},
        };
        // w is a lane of a three-lane road whatever the current lane count, so the sheet looks the
        // same on two lanes.
        const double cell = geometry_.screen.x / 4, w = road_width() / 3;
        for (size_t i = 0; i < std::size(ITEMS); ++i) {
            const Item& it = ITEMS[i];
            // Four to a row, filled from the left; i / 4 is a whole-number division that gives the
            // row. Item 5 lands in column 1, row 1, at x = 1.5 cells and y = 500; the last, 16,
            // starts a fifth row at y = 1460.
            Vec2 at{cell * (double(i % 4) + 0.5), 180 + 320 * double(i / 4)};
            place(it.kind, it.variant, w, 0.52, at);
            // The box is one cell wide and starts half a cell left of the prop, which centres the
            // words beneath it.
            caption(it.caption, {at.x - cell / 2, at.y + 118}, {cell, 40});
        }
        static const char* const POSES[] = {"zelmor", "impennata", "sbro"};
        // The order of POSES must match the tests below: 0 is the plain ride, 1 the wheelie, 2 the
        // sbro. They stand at 0.2, 0.5 and 0.8 of the width.
        for (int i = 0; i < 3; ++i) {
            auto* r = make_child<Rider>();
            r->position = {geometry_.screen.x * (0.2 + 0.3 * i), geometry_.screen.y - 260};
            r->scale = {0.46, 0.46};
            r->z_index = level::SHEET_ITEMS;
            r->set_wheelie(i == 1);
            r->set_sbro(i == 2);
            caption(POSES[i], {r->position.x - 150, geometry_.screen.y - 90}, {300, 40});
        }
    }
    if (hazards) {
        // As on three lanes; the helmet and the coffee a little smaller than on the road.
        struct Hazard {
            Kind kind;
            double scale;
        };
        // ROADWORKS comes twice on purpose: the last entry is the one shown broken. A new entry
        // needs the loop's count and the index of the broken one changed too.
        static const Hazard HAZARDS[] = {{Kind::ROADWORKS, 1}, {Kind::POTHOLE, 1},    {Kind::OIL, 1},
                                         {Kind::SUPPLI, 1},    {Kind::HELMET, 0.825}, {Kind::COFFEE, 0.825},
                                         {Kind::ROADWORKS, 1}};
        for (int i = 0; i < 7; ++i) {
            // Two columns, at 0.27 and 0.73 of the width, with rows 0.26 of the height apart;
            // entry 6 sits alone on the left at 0.92.
            Vec2 at{geometry_.screen.x * (0.27 + 0.46 * (i % 2)), geometry_.screen.y * (0.14 + 0.26 * (i / 2))};
            Prop* p = place(HAZARDS[i].kind, i, 300, HAZARDS[i].scale, at);
            p->broken = i == 6;
        }
    }
    if (fleet) {
        static const Kind FLEET[] = {Kind::POLICE, Kind::CAR, Kind::BUS, Kind::SCOOTER, Kind::VAN};
        for (int i = 0; i < 5; ++i) {
            // The same zigzag in two columns; the fifth vehicle stands alone on the left at 0.72
            // of the height.
            Vec2 at{geometry_.screen.x * (0.25 + 0.5 * (i % 2)), geometry_.screen.y * (0.16 + 0.28 * (i / 2))};
            Prop* p = place(FLEET[i], i, 0, 0.8, at);
            p->bus_line = "337";
        }
    }
    if (bike) {
        auto* r = make_child<Rider>();
        r->position = geometry_.screen * 0.5;
        r->scale = {2.4, 2.4};
        r->z_index = level::SHEET;
        // "wheelie" and "sbro" only modify "bike" here: given alone, they do not get past the
        // return at the top.
        r->set_wheelie(has_switch("wheelie"));
        r->set_sbro(has_switch("sbro"));
    }
}

} // namespace zelmor
