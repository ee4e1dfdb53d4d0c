// How a prop looks: one drawing function per prop, recorded when the prop is first shown and
// whenever it asks to be redrawn (a lamp blinks, a barrier breaks).
#pragma once

#include "engine/canvas.hpp"

namespace zelmor {

class Prop;

// `glow` false leaves out a pickup's own halo (the HUD's SUPPLÌ mark sits on a plain backdrop).
void draw_prop(const Prop& prop, eng::Canvas& canvas, bool glow = true);

} // namespace zelmor
