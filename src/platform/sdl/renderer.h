#pragma once

#include "platform/graphics/graphics.h"
#include "platform/sdl/art_cache.h"
#include "platform/sdl/still_cache.h"
#include "platform/sdl/text_cache.h"

#include <SDL.h>

#include <vector>

namespace nk {

class Camera;
class Content;
class Engine;
class Text;

// Draws the engine's frame with an SDL renderer: letterbox bands, the main camera's
// background, then the draw list back to front. Works the same on a window and on a
// software renderer over a surface.
class Renderer {
public:
    static constexpr SDL_Color kBandColour{16, 11, 9, 255};

    Renderer(SDL_Renderer* renderer, const Content& content);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws without presenting. The engine's screen must be the renderer's output size.
    void draw(Engine& engine);
    // Textures drawn into may be lost (a reset graphics device): draw everything afresh.
    void invalidate() { m_still.invalidate(); }
    // Every texture was lost (a reset graphics device): rasterise everything again.
    void reset();

    // Leading draw items the last frame took from the still picture instead of drawing them.
    std::size_t still_items() const { return m_still_items; }
    ArtCache& art() { return m_art; }
    TextCache& text() { return m_text; }

private:
    // The main camera's mapping from world units to renderer pixels (y down).
    struct View {
        Vec2 centre;
        float half_height = 5.0f;
        float half_width = 5.0f;
        float ppu = 72.0f;  // pixels per world unit
        SDL_FRect area;  // the letterboxed viewport, in renderer pixels
        double now = 0.0;  // game time, for trail ages
        Color background;

        SDL_FPoint to_pixels(Vec2 world) const;
    };

    void set_clip(const View& view);
    void draw_backdrop(const View& view);
    void draw_items(std::size_t from, std::size_t to, const View& view);
    // Looks the item's texture up (so it stays cached) without drawing it.
    void keep(const DrawItem& item, const View& view);
    SDL_Texture* sprite_texture(const DrawItem& item, const View& view, Vec2* drawn_size);
    const TextImage* text_image(const DrawItem& item, const View& view);
    static int text_align(const Text& text);
    void draw_sprite(const DrawItem& item, const View& view);
    void draw_trail(const DrawItem& item, const View& view);
    void draw_text(const DrawItem& item, const View& view);

    SDL_Renderer* m_renderer;
    const Content& m_content;
    ArtCache m_art;
    TextCache m_text;
    StillCache m_still;
    std::size_t m_still_items = 0;
    std::vector<DrawItem> m_items;
    std::vector<DrawKey> m_keys;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace nk
