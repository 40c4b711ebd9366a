#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace nk {

class Content;

// The SVG with its root element set to draw exactly `width` x `height` pixels, its viewBox
// stretched to fill them whatever its own proportions (width, height and
// preserveAspectRatio replaced). Nothing when there is no <svg> root with a viewBox to stretch.
std::optional<std::string> stretched_svg(std::string_view svg, int width, int height);

// Sprite art rasterised from its SVG at the pixel size the window needs, stretched to it
// when a sprite's size or scale differs from the art's proportions, kept as textures per
// (art, pixel width, pixel height). Sizes that animate are rounded up to steps of about 9 %
// so a pulsing button does not rasterise every frame. Textures unused for a while are
// dropped, which frees the old sizes after a resize, and so are textures the last frame did
// not use once the cache holds more pixels than its budget.
class ArtCache {
public:
    ArtCache(SDL_Renderer* renderer, const Content& content);
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // A texture of `art` `width` x `height` pixels (each rounded up, for animated sizes), or
    // nullptr if the art is unknown or cannot be rasterised (reported once).
    SDL_Texture* get(std::string_view art, int width, int height, bool animated);
    // The art's one colour when it is the same all over (a plain rectangle, to be filled
    // rather than rasterised), else nothing.
    std::optional<SDL_Color> plain_colour(std::string_view art);
    // Ends a frame: drops textures not used in the last `keep_frames` frames, and past the
    // pixel budget those not used in this frame, the least recently used first.
    void end_frame(int keep_frames = 180);
    void clear();
    void set_pixel_budget(long long pixels) { m_budget = pixels; }

    std::size_t texture_count() const { return m_textures.size(); }
    long long pixels() const { return m_pixels; }  // held by all textures
    int rasterised() const { return m_rasterised; }  // rasterisations so far

    static int bucket(int pixels);

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        long long used = 0;
        long long pixels = 0;
    };
    SDL_Surface* rasterise(std::string_view art, int width, int height);
    const std::string* svg_text(std::string_view art);

    SDL_Renderer* m_renderer;
    const Content& m_content;
    std::map<std::string, std::unique_ptr<std::string>, std::less<>> m_svg;  // null: unreadable
    std::map<std::tuple<std::string, int, int>, Entry> m_textures;
    std::map<std::string, std::optional<SDL_Color>, std::less<>> m_plain;
    long long m_pixels = 0;
    long long m_budget = 16LL << 20;
    long long m_frame = 0;
    int m_rasterised = 0;
};

}  // namespace nk
