// Render targets that really go when destroyed. SDL's OpenGL renderers keep one framebuffer per
// target size for their whole life, and a destroyed target stays attached to its size's
// framebuffer, so the driver keeps its pixels: every size drawn into once (each render scale,
// each item picture's box, each bake's band) would hold on to a texture of that size for good.
#pragma once

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

// SDL_DestroyTexture for a SDL_TEXTUREACCESS_TARGET texture, detaching it from the renderer's
// framebuffer first where the backend is OpenGL. Leaves the current target as it was (or the
// window, when it was this one).
void destroy_render_target(SDL_Renderer* renderer, SDL_Texture* target);

} // namespace eng
