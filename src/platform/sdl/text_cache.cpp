/*
 * Turns strings into white textures through SDL_ttf and keeps both the textures and the opened
 * fonts for reuse. A call to get converts the wanted capital height into a point size using
 * cap_ratio, looks the text up, and on a miss renders a fill and, if asked, an outline with fonts
 * from font. Every hit stamps the entry with the current frame number, which end_frame compares
 * and then advances, so end_frame belongs once at the end of each frame.
 */
#include "platform/sdl/text_cache.h"

#include "platform/sdl/font.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace nk {

namespace {
constexpr int kMaxPoints = 600;
}

TextCache::TextCache(SDL_Renderer* renderer) : m_renderer(renderer) {
    // SDL_ttf counts its starts: each cache holds one, so the library outlives the last
    // cache's fonts whichever renderer goes first.
    if (TTF_Init() != 0) {
        std::cerr << "text: SDL_ttf cannot start (" << TTF_GetError() << "); texts are not drawn\n";
        return;
    }
    m_ttf_started = true;
    m_files[0] = find_font(false);
    m_files[1] = find_font(true);
    // Either weight stands in for the other, so one found file is enough for both.
    if (m_files[1].empty()) m_files[1] = m_files[0];
    if (m_files[0].empty()) m_files[0] = m_files[1];
    if (!has_font()) std::cerr << "text: fontconfig finds no font (install fonts-dejavu-core); texts are not drawn\n";
}

// Pointers handed out by get dangle after this.
void TextCache::clear() {
    for (auto& [key, e] : m_texts) {
        SDL_DestroyTexture(e.image.fill);
        if (e.image.outline) SDL_DestroyTexture(e.image.outline);
    }
    m_texts.clear();
}

TextCache::~TextCache() {
    clear();
    // Fonts have to be closed before TTF_Quit shuts the library down.
    for (auto& [key, f] : m_fonts) TTF_CloseFont(f);
    if (m_ttf_started) TTF_Quit();
}

TTF_Font* TextCache::font(int point_size, bool bold, int outline_px) {
    // The outline width is a setting of the opened font itself, so each width needs its own
    // TTF_Font.
    const auto key = std::make_tuple(point_size, bold, outline_px);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(m_files[bold ? 1 : 0].c_str(), point_size);
    if (!f) {
        std::cerr << m_files[bold ? 1 : 0].string() << ": cannot be opened (" << TTF_GetError() << ")\n";
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    if (outline_px > 0) TTF_SetFontOutline(f, outline_px);
    m_fonts.emplace(key, f);
    return f;
}

float TextCache::cap_ratio(bool bold) {
    float& ratio = m_cap_ratio[bold ? 1 : 0];
    if (ratio > 0) return ratio;
    // Stored before measuring, so a font that cannot be measured keeps this value and is not tried
    // again; 0 means not yet asked.
    ratio = 0.73f;  // DejaVu's, should the font not tell
    if (TTF_Font* f = font(100, bold, 0)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        // At 100 points, an H reaching 73 pixels above the baseline gives 0.73.
        if (TTF_GlyphMetrics32(f, 'H', &minx, &maxx, &miny, &maxy, &advance) == 0 && maxy > 0) ratio = maxy / 100.0f;
    }
    return ratio;
}

const TextImage* TextCache::get(const std::string& text, int cap_px, bool bold, bool outlined, int align) {
    if (!has_font() || text.empty() || cap_px <= 0) return nullptr;
    // With a ratio of 0.73, 36 pixels give 49.3, so 49 points, and an outline of 3.92, so 4
    // pixels. A height of 500 would need 685 points and is held at 600.
    const int points = std::clamp(static_cast<int>(std::lround(cap_px / cap_ratio(bold))), 1, kMaxPoints);
    const int outline_px = outlined ? std::max(1, static_cast<int>(std::lround(points * 0.08))) : 0;
    auto key = std::make_tuple(text, points, bold, outlined, align);
    if (auto it = m_texts.find(key); it != m_texts.end()) {
        it->second.used = m_frame;
        return &it->second.image;
    }
    TTF_Font* fill_font = font(points, bold, 0);
    if (!fill_font) return nullptr;
    const int wrapped_align = align < 0   ? TTF_WRAPPED_ALIGN_LEFT
                              : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                          : TTF_WRAPPED_ALIGN_CENTER;
    const SDL_Color white{255, 255, 255, 255};
    auto render = [&](TTF_Font* f) -> SDL_Texture* {
        // Set before every rendering, because texts of different alignment share the same font.
        TTF_SetFontWrappedAlign(f, wrapped_align);
        // Wrap length 0 breaks lines at newlines only.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, 0);
        if (!s) return nullptr;
        SDL_Texture* t = SDL_CreateTextureFromSurface(m_renderer, s);
        SDL_FreeSurface(s);
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return t;
    };
    TextImage image;
    image.fill = render(fill_font);
    // Nothing is stored on failure, so the next call tries again.
    if (!image.fill) return nullptr;
    SDL_QueryTexture(image.fill, nullptr, nullptr, &image.width, &image.height);
    if (outline_px > 0)
        if (TTF_Font* outline_font = font(points, bold, outline_px)) image.outline = render(outline_font);
    // A failed outline does not lose the text: it is kept with the fill alone and a reach of 0.
    image.outline_px = image.outline ? outline_px : 0;
    image.first_line_ascent = TTF_FontAscent(fill_font);
    // Worked back from the points in use, so it can differ from cap_px through rounding or the
    // size limit.
    image.cap_height = static_cast<int>(std::lround(points * cap_ratio(bold)));
    image.line_skip = TTF_FontLineSkip(fill_font);
    image.lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // Map entries do not move when others are added, so the pointer holds until end_frame or clear
    // drops this text.
    return &m_texts.emplace(std::move(key), Entry{image, m_frame}).first->second.image;
}

void TextCache::end_frame(int keep_frames) {
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        // With 120 frames to keep, a text last used in frame 10 survives the sweep of frame 130
        // and goes in frame 131.
        if (m_frame - it->second.used > keep_frames) {
            SDL_DestroyTexture(it->second.image.fill);
            if (it->second.image.outline) SDL_DestroyTexture(it->second.image.outline);
            it = m_texts.erase(it);
        } else {
            ++it;
        }
    }
    ++m_frame;
}

}  // namespace nk
