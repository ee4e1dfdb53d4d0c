// Where the HUD's buttons and the menu's touch bands sit: the layout places them by these numbers
// and a tap is matched against the same ones, so the two cannot drift apart.
#pragma once

#include "engine/math.hpp"

namespace zelmor::layout {

// The SBRO plate, centred on its node; a tap counts this far outside it.
constexpr eng::Vec2 SBRO_PLATE{360, 150};
constexpr double SBRO_TOUCH_MARGIN = 40;
// The touch area of a text button (pause, sound) about its label's position.
constexpr eng::Rect2 BUTTON_TOUCH{{-30, -40}, {240, 140}};

// The menu's lines and bands, as fractions of the view's height.
constexpr double MENU_NAME_LINE = 0.675;                                    // the leaderboard's name line
constexpr double MENU_NAME_BAND_TOP = 0.655, MENU_NAME_BAND_BOTTOM = 0.715; // a tap opens the name entry
constexpr double MENU_MORE_LINE = 0.925;                                    // "VEDI I PRIMI 100 IN CLASSIFICA"
constexpr double MENU_BOARD_BAND_TOP = 0.905;                               // a tap below opens the world board
// The band of the board hint, while it shows.
constexpr double BOARD_HINT_BAND_TOP = 0.45, BOARD_HINT_BAND_BOTTOM = 0.54;

} // namespace zelmor::layout
