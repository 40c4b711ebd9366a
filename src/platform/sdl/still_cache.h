#pragma once

#include "platform/graphics/graphics.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace nk {

// What a draw item looks like this frame, to tell whether it changed since the last one.
struct DrawKey {
    const void* component = nullptr;
    DrawPose pose;
    Color color;
    Color outline;
    std::string content;  // art name or text
    Vec2 size;  // a sprite's size, a text's letter height
    int flags = 0;  // flips, alignment, weight, outline
    bool changing = false;  // trails age every frame

    friend bool operator==(const DrawKey&, const DrawKey&) = default;
};
DrawKey draw_key(const DrawItem& item);

// The leading part of the draw list that has stood still for two frames (usually the whole
// backdrop, often the whole scene), drawn once into a texture and copied as one opaque
// picture after that. The software renderer spends most of a frame blending large sprites;
// this turns a still scene into a single copy.
class StillCache {
public:
    explicit StillCache(SDL_Renderer* renderer);
    ~StillCache();
    StillCache(const StillCache&) = delete;
    StillCache& operator=(const StillCache&) = delete;

    struct Plan {
        std::size_t count = 0;  // leading items the cached picture stands for
        bool rebuild = false;  // draw them into the cache first
    };
    // Compares this frame's keys with the frames before. `view` changes (window size,
    // camera) empty the cache.
    Plan plan(const std::vector<DrawKey>& keys, const std::vector<float>& view);

    // Redirects drawing into the cache (sized like the output); false if the renderer
    // cannot draw into textures, then draw everything directly.
    bool begin(int width, int height);
    void end(const std::vector<DrawKey>& keys, std::size_t count);
    void copy_to_output();
    void invalidate();

private:
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0;
    std::vector<DrawKey> m_cached;  // what the texture shows
    std::vector<DrawKey> m_previous;  // the last frame's list
    std::size_t m_stable_before = 0;  // leading items unchanged between the two frames before
    std::vector<float> m_view;
    bool m_usable = true;
};

}  // namespace nk
