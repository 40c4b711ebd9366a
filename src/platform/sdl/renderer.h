#pragma once

#include "platform/graphics/graphics.h"
#include "platform/sdl/art_cache.h"
#include "platform/sdl/damage.h"
#include "platform/sdl/text_cache.h"

#include <SDL.h>

#include <array>
#include <unordered_map>
#include <vector>

namespace nk {

class Camera;
class Content;
class Engine;
class Text;

// Draws the engine's frame with an SDL renderer: letterbox bands, the main camera's
// background, then the draw list back to front. Works the same on a window and on a
// software renderer over a surface.
//
// The composed frame is kept, and each frame only the screen regions whose draw items
// changed (moved, turned, animated, tinted, shown or hidden: their bounds before and after)
// are drawn again, clipped to those regions; a new window size, camera or scene draws
// everything. Filling pixels is the whole cost of drawing on a machine without a graphics
// card, and most of a frame stands still. The software renderer keeps its output between
// frames; other renderers compose in a texture copied to the output.
class Renderer {
public:
    static constexpr SDL_Color kBandColour{16, 11, 9, 255};

    enum class Compose {
        Detect,  // in the output where the renderer keeps it (software), else in a texture
        InTexture,
    };

    Renderer(SDL_Renderer* renderer, const Content& content, Compose compose = Compose::Detect);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws without presenting. The engine's screen must be the renderer's output size.
    void draw(Engine& engine);
    // The output was lost or must be drawn afresh (a reset graphics device, an exposed or
    // resized window): the next frame draws everything.
    void invalidate() { m_full_next = true; }
    // Every texture was lost (a reset graphics device): rasterise everything again.
    void reset();

    struct FrameStats {
        long long pixels = 0;  // pixels drawn again
        int regions = 0;
        bool full = false;
    };
    const FrameStats& last_frame() const { return m_stats; }
    // Whether the last draw changed the output (else there is nothing new to present).
    bool changed() const { return m_stats.pixels > 0; }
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
        int width = 0, height = 0;  // the output
        unsigned long long scene = 0;  // the engine's count of scene loads

        SDL_FPoint to_pixels(Vec2 world) const;
        // Same scene, output and camera: what was drawn can be kept.
        bool same_place(const View& o) const;
    };

    // One copy of a texture, or a fill of a colour when there is no texture.
    struct Blit {
        SDL_Texture* texture = nullptr;
        SDL_Color color{};  // the texture's tint, or the fill
        SDL_FRect dest{};
        float angle = 0.0f;  // SDL's: degrees clockwise
        SDL_FPoint pivot{};
        int flip = 0;
        bool whole = false;  // whole pixels, unturned: a plain copy

        bool same(const Blit& o) const;
        PixelRect bounds() const;
    };
    // What one draw item puts on screen this frame.
    struct Command {
        DrawKey look;
        std::array<Blit, 2> blits{};  // a text's outline and its fill
        int count = 0;
        std::size_t item = 0;  // in m_items, for a trail
        bool trail = false;
        PixelRect bounds;

        bool same(const Command& o) const;
    };

    static SDL_Color to_sdl(Color c);
    View make_view(Engine& engine, const Camera& camera) const;
    void prepare(const View& view);
    void find_damage(DamageRegions& damage);
    void draw_region(const PixelRect& region, const View& view);
    // The last throw's flight path as faint dots, under the UI layer.
    void draw_flight(const View& view);
    // The path to show this frame; true when it differs from the last frame's.
    bool take_flight(Engine& engine);
    void run(const Command& command, const View& view);

    Blit place(SDL_Texture* texture, SDL_Color color, SDL_FPoint at, float w, float h, SDL_FPoint pivot, float degrees,
               int flip) const;
    // Whether the item's scale is animating: it changed within the last half second. A scale
    // that holds (a tree drawn at 0.6) is rasterised at its exact size and copied unscaled,
    // which is sharper and draws the same pixels however the copy is clipped.
    bool scale_animating(const DrawItem& item);
    SDL_Texture* sprite_texture(const DrawItem& item, const View& view, bool animating, Vec2* drawn_size);
    const TextImage* text_image(const DrawItem& item, const View& view);
    static int text_align(const Text& text);
    void prepare_sprite(const DrawItem& item, const View& view, Command& c);
    void prepare_text(const DrawItem& item, const View& view, Command& c);
    // The trail's ribbon in m_vertices and m_indices; false when it draws nothing.
    bool trail_geometry(const DrawItem& item, const View& view);

    bool begin_output(const View& view);
    // Copies the composed frame to the output when `copy`.
    void end_output(bool copy);

    SDL_Renderer* m_renderer;
    const Content& m_content;
    ArtCache m_art;
    TextCache m_text;
    bool m_compose_in_texture = false;
    SDL_Texture* m_frame = nullptr;  // the composed frame, when the output does not keep it
    int m_frame_w = 0, m_frame_h = 0;
    bool m_frame_usable = true;

    bool m_full_next = true;
    bool m_have_view = false;
    View m_last_view;
    FrameStats m_stats;
    std::vector<DrawItem> m_items;
    std::vector<Vec2> m_flight;
    unsigned long long m_flight_version = 0;
    bool m_flight_shown = false;  // the aim aid let it show
    int m_ui_layer = -1;  // the draw layer the path goes under; -1: on top
    std::vector<Command> m_commands, m_previous;
    struct ScaleHistory {
        Vec2 scale;
        int steady_frames = 0;
    };
    std::unordered_map<const void*, ScaleHistory> m_scales, m_next_scales;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace nk
