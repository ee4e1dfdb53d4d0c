/*
 * Destroys an SDL render target and, under OpenGL, also empties the colour attachment of the
 * framebuffer it was drawn through. OpenGL keeps a deleted texture's storage while a framebuffer
 * that is not bound still has it attached, so destroying the texture alone may free nothing. The
 * framebuffer must be found while the texture still exists, and emptied after it is gone. With no
 * usable GL calls, the texture is simply destroyed through SDL.
 */
#include "engine/detail/render_targets.hpp"

#include <SDL.h>
#include <cstring>

namespace eng {

namespace {

constexpr unsigned GL_FRAMEBUFFER = 0x8D40, GL_FRAMEBUFFER_BINDING = 0x8CA6, GL_COLOR_ATTACHMENT0 = 0x8CE0,
                   GL_TEXTURE_2D = 0x0DE1;

struct GlCalls {
    void (*get_integerv)(unsigned, int*) = nullptr;
    void (*bind_framebuffer)(unsigned, unsigned) = nullptr;
    void (*framebuffer_texture_2d)(unsigned, unsigned, unsigned, unsigned, int) = nullptr;
};

// The three calls, where the renderer draws through OpenGL (or OpenGL ES 2) in this thread.
const GlCalls* gl_calls(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return nullptr;
    if (std::strcmp(info.name, "opengl") != 0 && std::strcmp(info.name, "opengles2") != 0) return nullptr;
    if (!SDL_GL_GetCurrentContext()) return nullptr;
    // Looked up once, by the first call to get past the checks above; a lookup that failed is kept
    // as well, and sends every later call down the plain path.
    static const GlCalls calls = [] {
        GlCalls c;
        c.get_integerv = reinterpret_cast<decltype(c.get_integerv)>(SDL_GL_GetProcAddress("glGetIntegerv"));
        c.bind_framebuffer = reinterpret_cast<decltype(c.bind_framebuffer)>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        c.framebuffer_texture_2d =
            reinterpret_cast<decltype(c.framebuffer_texture_2d)>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
        return c;
    }();
    if (!calls.get_integerv || !calls.bind_framebuffer || !calls.framebuffer_texture_2d) return nullptr;
    return &calls;
}

} // namespace

void destroy_render_target(SDL_Renderer* renderer, SDL_Texture* target) {
    if (!target) return;
    const GlCalls* gl = renderer ? gl_calls(renderer) : nullptr;
    if (!gl) {
        SDL_DestroyTexture(target);
        return;
    }
    // Drawing into it binds its size's framebuffer (SDL sends its queued work first): read which.
    SDL_Texture* was = SDL_GetRenderTarget(renderer);
    // A destroyed texture cannot be made the target again; null selects the default one instead.
    if (was == target) was = nullptr;
    SDL_SetRenderTarget(renderer, target);
    SDL_RenderFlush(renderer);
    int framebuffer = 0;
    gl->get_integerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    SDL_SetRenderTarget(renderer, was);
    SDL_DestroyTexture(target);
    SDL_RenderFlush(renderer);
    // Zero is the default framebuffer, which has no texture to detach, and also what stays here if
    // the query wrote nothing.
    if (framebuffer <= 0) return;
    // Behind SDL's back, so the binding it believes in is put back.
    int bound = 0;
    gl->get_integerv(GL_FRAMEBUFFER_BINDING, &bound);
    gl->bind_framebuffer(GL_FRAMEBUFFER, unsigned(framebuffer));
    // Attaching texture 0 detaches: with framebuffer 5 found and 0 bound, 5 is bound, emptied, and
    // 0 bound again.
    gl->framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl->bind_framebuffer(GL_FRAMEBUFFER, unsigned(bound));
}

} // namespace eng
