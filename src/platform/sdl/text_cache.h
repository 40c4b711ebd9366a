#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

namespace nk {

// One rendered piece of text: white, to be tinted when drawn.
struct TextImage {
    SDL_Texture* fill = nullptr;
    SDL_Texture* outline = nullptr;  // null when drawn without an outline
    int width = 0, height = 0;  // of the fill
    int outline_px = 0;  // how far the outline reaches past the fill
    int first_line_ascent = 0;  // from the top of the image to the baseline of the first line
    int cap_height = 0;
    int line_skip = 0;
    int lines = 1;
};

// Fonts by pixel size and rendered texts by (string, size, weight, outline), rendered in
// white so one texture serves every colour. Texts unused for a while are dropped, so a
// counting display does not pile up textures.
class TextCache {
public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    bool has_font() const { return !m_files[0].empty() || !m_files[1].empty(); }
    // `cap_px` is the height of capital letters in pixels. Null if no font or nothing to draw.
    // `align` places the lines of a several-line text: -1 left, 0 centre, 1 right.
    const TextImage* get(const std::string& text, int cap_px, bool bold, bool outlined, int align = 0);
    void end_frame(int keep_frames = 120);
    void clear();  // the rendered texts; fonts stay open
    std::size_t texture_count() const { return m_texts.size(); }

private:
    struct Entry {
        TextImage image;
        long long used = 0;
    };
    TTF_Font* font(int point_size, bool bold, int outline_px);
    float cap_ratio(bool bold);

    SDL_Renderer* m_renderer;
    bool m_ttf_started = false;
    std::filesystem::path m_files[2];  // regular, bold
    float m_cap_ratio[2] = {0, 0};
    std::map<std::tuple<int, bool, int>, TTF_Font*> m_fonts;
    std::map<std::tuple<std::string, int, bool, bool, int>, Entry> m_texts;
    long long m_frame = 0;
};

}  // namespace nk
