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
// so a pulsing button does not rasterise every frame; textures unused for a while are
// dropped, which frees the old sizes after a resize.
class ArtCache {
public:
    ArtCache(SDL_Renderer* renderer, const Content& content);
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // A texture of `art` `width` x `height` pixels (each rounded up, for animated sizes), or
    // nullptr if the art is unknown or cannot be rasterised (reported once).
    SDL_Texture* get(std::string_view art, int width, int height, bool animated);
    // Ends a frame: drops textures not used in the last `keep_frames` frames.
    void end_frame(int keep_frames = 180);
    void clear();

    std::size_t texture_count() const { return m_textures.size(); }
    int rasterised() const { return m_rasterised; }  // rasterisations so far

    static int bucket(int pixels);

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        long long used = 0;
    };
    const std::string* svg_text(std::string_view art);

    SDL_Renderer* m_renderer;
    const Content& m_content;
    std::map<std::string, std::unique_ptr<std::string>, std::less<>> m_svg;  // null: unreadable
    std::map<std::tuple<std::string, int, int>, Entry> m_textures;
    long long m_frame = 0;
    int m_rasterised = 0;
};

}  // namespace nk
