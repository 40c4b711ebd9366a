/*
 * Draws into memory instead of a window, through a software renderer bound to a 32-bit ARGB
 * surface, and reads the result back as single pixels, a whole array or a PNG. The canvas owns
 * both the surface and the renderer, and create hands it out only once both exist.
 */
#include "platform/sdl/offscreen.h"

#include <SDL_image.h>

namespace nk {

std::unique_ptr<OffscreenCanvas> OffscreenCanvas::create(int width, int height, std::string& error) {
    std::unique_ptr<OffscreenCanvas> c(new OffscreenCanvas());
    c->m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (c->m_surface) c->m_renderer = SDL_CreateSoftwareRenderer(c->m_surface);
    // This one check covers both failures, as no renderer is made without a surface; the canvas
    // frees whatever was made when it goes out of scope.
    if (!c->m_renderer) {
        error = std::string("cannot draw offscreen at ") + std::to_string(width) + "x" + std::to_string(height) + ": " +
                SDL_GetError();
        return nullptr;
    }
    return c;
}

OffscreenCanvas::~OffscreenCanvas() {
    // The renderer goes first because it draws into the surface.
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
}

Screen OffscreenCanvas::screen() const {
    Screen s;
    s.width = m_surface->w;
    s.height = m_surface->h;
    return s;
}

SDL_Color OffscreenCanvas::pixel(int x, int y) const {
    SDL_Color c{0, 0, 0, 0};
    if (x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h) return c;
    SDL_LockSurface(m_surface);
    // Pitch is the row length in bytes, which may include padding beyond width * 4.
    const auto* row = static_cast<const Uint8*>(m_surface->pixels) + y * m_surface->pitch;
    Uint32 value = 0;
    SDL_memcpy(&value, row + x * 4, 4);
    SDL_GetRGBA(value, m_surface->format, &c.r, &c.g, &c.b, &c.a);
    SDL_UnlockSurface(m_surface);
    return c;
}

std::vector<Uint32> OffscreenCanvas::pixels() const {
    // SDL may batch draw calls, so pending ones must reach the surface before it is read.
    SDL_RenderFlush(m_renderer);
    std::vector<Uint32> out(static_cast<std::size_t>(m_surface->w) * static_cast<std::size_t>(m_surface->h));
    SDL_LockSurface(m_surface);
    // Copying row by row drops any padding: pixel (x, y) lands at index y * width + x, top row
    // first.
    for (int y = 0; y < m_surface->h; ++y)
        SDL_memcpy(out.data() + static_cast<std::size_t>(y) * m_surface->w,
                   static_cast<const Uint8*>(m_surface->pixels) + y * m_surface->pitch,
                   static_cast<std::size_t>(m_surface->w) * 4);
    SDL_UnlockSurface(m_surface);
    return out;
}

bool OffscreenCanvas::save_png(const std::filesystem::path& file, std::string& error) const {
    SDL_RenderFlush(m_renderer);
    if (IMG_SavePNG(m_surface, file.c_str()) != 0) {
        error = file.string() + ": cannot be written (" + std::string(SDL_GetError()) + ")";
        return false;
    }
    return true;
}

}  // namespace nk
