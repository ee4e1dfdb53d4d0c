// The road events' overlays in EventArt: the wet sheen, the tunnel mask and the tunnel lights.
#include "game/event_art.hpp"

namespace zelmor {

void EventArt::_draw_wet_sheen(eng::Canvas&) {}
void EventArt::_draw_tunnel_mask(eng::Canvas&) {}
void EventArt::_draw_tunnel_light(eng::Canvas&) {}

} // namespace zelmor
