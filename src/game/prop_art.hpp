// How a prop looks: one drawing function per prop, recorded when the prop is first shown and
// whenever it asks to be redrawn (a lamp blinks, a barrier breaks).
#pragma once

#include "engine/canvas.hpp"

namespace zelmor {

class Prop;

void draw_prop(const Prop& prop, eng::Canvas& canvas);

} // namespace zelmor
