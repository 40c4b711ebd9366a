/*
 * Turns sprite SVGs into SDL textures and keeps them by art name and final pixel size. A request
 * that misses in get() reads the SVG text through svg_text(), has rasterise() stretch and draw it,
 * then uploads the surface and counts its pixels. plain_colour() shares the text and the
 * rasteriser but keeps its own results, and makes no texture. Each use stamps a texture with the
 * current frame number, which end_frame() compares before advancing it, so end_frame() belongs
 * after a frame's get() calls.
 */
#include "platform/sdl/art_cache.h"

#include "platform/content.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

namespace nk {

namespace {

// Limits each side of a texture, not its area.
constexpr int kMaxPixels = 8192;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the root element's tag starts, past any XML declaration, comments and doctype.
std::size_t root_tag(std::string_view svg) {
    std::size_t at = svg.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte order mark
    while (at < svg.size()) {
        if (is_space(svg[at])) {
            ++at;
            continue;
        }
        const std::string_view rest = svg.substr(at);
        std::string_view close;
        // The comment test must come before the plain "<!" one: a comment also starts with "<!",
        // and a '>' inside it would end the skip too early.
        if (rest.rfind("<?", 0) == 0)
            close = "?>";
        else if (rest.rfind("<!--", 0) == 0)
            close = "-->";
        else if (rest.rfind("<!", 0) == 0)
            close = ">";
        else
            return at;
        const std::size_t end = svg.find(close, at + 2);
        if (end == std::string_view::npos) return std::string_view::npos;
        at = end + close.size();
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<std::string> stretched_svg(std::string_view svg, int width, int height) {
    const std::size_t tag = root_tag(svg);
    // The npos test comes first because compare() throws on a position past the end. The character
    // after "<svg" must end the name, so a longer element name starting with the same letters is
    // refused.
    if (tag == std::string_view::npos || svg.compare(tag, 4, "<svg") != 0 || tag + 4 >= svg.size() ||
        !(is_space(svg[tag + 4]) || svg[tag + 4] == '>' || svg[tag + 4] == '/'))
        return std::nullopt;
    // Walk the root's attributes, noting the spans of those the stretch replaces.
    std::vector<std::pair<std::size_t, std::size_t>> dropped;
    bool view_box = false;
    std::size_t at = tag + 4;
    for (;;) {
        // The span starts before the white space, so a dropped attribute takes its separator along
        // and the kept ones still have theirs. In <svg width="4" viewBox="0 0 4 4"> the dropped
        // span is 4 to 14, and the viewBox follows the new attributes after one space.
        const std::size_t start = at;
        while (at < svg.size() && is_space(svg[at])) ++at;
        if (at >= svg.size()) return std::nullopt;
        if (svg[at] == '>' || svg[at] == '/') break;
        const std::size_t name_start = at;
        while (at < svg.size() && !is_space(svg[at]) && svg[at] != '=' && svg[at] != '>' && svg[at] != '/') ++at;
        const std::string_view name = svg.substr(name_start, at - name_start);
        while (at < svg.size() && is_space(svg[at])) ++at;
        if (at >= svg.size() || svg[at] != '=') return std::nullopt;
        ++at;
        while (at < svg.size() && is_space(svg[at])) ++at;
        if (at >= svg.size() || (svg[at] != '"' && svg[at] != '\'')) return std::nullopt;
        // The value runs to the same kind of quote that opened it, so a '>' or '/' inside it does
        // not end the tag.
        const std::size_t value_end = svg.find(svg[at], at + 1);
        if (value_end == std::string_view::npos) return std::nullopt;
        at = value_end + 1;
        if (name == "viewBox") view_box = true;
        if (name == "width" || name == "height" || name == "preserveAspectRatio") dropped.emplace_back(start, at);
    }
    // Without a viewBox the drawing has no frame of its own to stretch.
    if (!view_box) return std::nullopt;
    std::string out(svg.substr(0, tag + 4));
    out += " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" preserveAspectRatio=\"none\"";
    std::size_t from = tag + 4;
    // The spans were noted in document order and never overlap, so one forward pass copies the
    // text between them.
    for (const auto& [start, end] : dropped) {
        out.append(svg.substr(from, start - from));
        from = end;
    }
    out.append(svg.substr(from));
    return out;
}

ArtCache::ArtCache(SDL_Renderer* renderer, const Content& content) : m_renderer(renderer), m_content(content) {}

// The renderer must still exist here, as SDL destroys a renderer's textures along with it.
ArtCache::~ArtCache() { clear(); }

// Pointers handed out by get() are dead after this. The SVG texts and plain colours stay, so
// drawing again needs no file reads.
void ArtCache::clear() {
    for (auto& [key, e] : m_textures) SDL_DestroyTexture(e.texture);
    m_textures.clear();
    m_pixels = 0;
}

// Up to 16 pixels the size is kept exactly, and zero or less becomes 1. Above that, nearby sizes
// share one result: 99 to 107 all give 54 steps, 2^6.75 is about 107.6, and so all become 108.
int ArtCache::bucket(int pixels) {
    if (pixels <= 16) return std::max(pixels, 1);
    // Steps of 2^(1/8): at most 9 % larger than asked, so a drawn copy only ever shrinks a little.
    const double steps = std::ceil(std::log2(static_cast<double>(pixels)) * 8.0 - 1e-9);
    // The 1e-9 here and above absorbs floating-point error that would push an exact power up a
    // step: 32 gives 40 steps and stays 32.
    return static_cast<int>(std::ceil(std::exp2(steps / 8.0) - 1e-9));
}

// A failure is stored as null, so a file is tried and reported only once. The string is owned
// through a pointer in the map and stays put until get() resets it.
const std::string* ArtCache::svg_text(std::string_view art) {
    auto it = m_svg.find(art);
    if (it != m_svg.end()) return it->second.get();
    std::unique_ptr<std::string> text;
    if (const ArtInfo* info = m_content.art(art)) {
        std::ifstream in(info->file, std::ios::binary);
        std::ostringstream s;
        // Inserting an empty buffer sets the stream's fail bit, so an empty file also counts as
        // unreadable.
        if (in && (s << in.rdbuf()))
            text = std::make_unique<std::string>(s.str());
        else
            std::cerr << m_content.display(info->file) << ": cannot be read; the sprite is not drawn\n";
    }
    return m_svg.emplace(std::string(art), std::move(text)).first->second.get();
}

SDL_Texture* ArtCache::get(std::string_view art, int width, int height, bool animated) {
    if (width <= 0 || height <= 0) return nullptr;
    if (animated) {
        width = bucket(width);
        height = bucket(height);
    }
    // Clamped after the rounding, so a rounded size cannot pass the limit. Each side is held on
    // its own: 10000 x 100 becomes 8192 x 100.
    width = std::min(width, kMaxPixels);
    height = std::min(height, kMaxPixels);
    // The key holds the final size, so animated and still requests that end at the same size share
    // a texture.
    auto key = std::make_tuple(std::string(art), width, height);
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        it->second.used = m_frame;
        return it->second.texture;
    }
    if (!svg_text(art)) return nullptr;
    SDL_Surface* surface = rasterise(art, width, height);
    SDL_Texture* texture = nullptr;
    if (surface) {
        // The rasteriser gives ABGR; the software renderer blends ARGB onto the window's
        // XRGB several times faster, as it takes the same channel order on both sides.
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            // If the conversion fails, the rasteriser's own surface is uploaded instead.
            SDL_FreeSurface(surface);
            surface = argb;
        }
        texture = SDL_CreateTextureFromSurface(m_renderer, surface);
        SDL_FreeSurface(surface);
    }
    if (!texture) {
        const ArtInfo* info = m_content.art(art);
        std::cerr << (info ? m_content.display(info->file) : std::string(art)) << ": cannot be rasterised at " << width
                  << "x" << height << " (" << SDL_GetError() << "); the sprite is not drawn\n";
        // Dropping the text stops a retry and a repeated message every frame. It covers every size
        // not yet cached, while textures already held are still found above.
        m_svg[std::string(art)].reset();
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++m_rasterised;
    const long long pixels = static_cast<long long>(width) * height;
    m_pixels += pixels;
    m_textures.emplace(std::move(key), Entry{texture, m_frame, pixels});
    return texture;
}

// The caller owns the returned surface and must free it.
SDL_Surface* ArtCache::rasterise(std::string_view art, int width, int height) {
    const std::string* svg = svg_text(art);
    if (!svg) return nullptr;
    // The rasteriser keeps an SVG's proportions within the size it is given; an SVG sized
    // to the pixels with no aspect to keep fills them, so a stretched sprite stays sharp.
    const std::optional<std::string> stretched = stretched_svg(*svg, width, height);
    const std::string& source = stretched ? *stretched : *svg;
    // SDL reads this memory in place without copying, so the text must outlive the stream; both
    // possible sources live until the return.
    SDL_RWops* rw = SDL_RWFromConstMem(source.data(), static_cast<int>(source.size()));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    return surface;
}

// The answer is kept for the life of the cache, including "nothing" after a failed rasterisation.
// Art that is transparent all over counts as plain, with alpha 0.
std::optional<SDL_Color> ArtCache::plain_colour(std::string_view art) {
    if (auto it = m_plain.find(art); it != m_plain.end()) return it->second;
    std::optional<SDL_Color> colour;
    // Large enough that a small detail or a gradient shows as a second colour.
    constexpr int kProbe = 64;
    if (SDL_Surface* raw = rasterise(art, kProbe, kProbe)) {
        if (SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_LockSurface(s);
            const auto* first = static_cast<const Uint8*>(s->pixels);
            Uint32 value = 0;
            SDL_memcpy(&value, first, 4);
            // A surface of another size means the art kept its own proportions and did not fill
            // the probe, so it cannot be replaced by a filled rectangle.
            bool same = s->w == kProbe && s->h == kProbe;
            for (int y = 0; same && y < s->h; ++y) {
                // The pitch is in bytes and may include padding, so the row is found on the byte
                // pointer before the cast.
                const auto* row = reinterpret_cast<const Uint32*>(first + y * s->pitch);
                for (int x = 0; same && x < s->w; ++x) same = row[x] == value;
            }
            if (same) {
                SDL_Color c;
                SDL_GetRGBA(value, s->format, &c.r, &c.g, &c.b, &c.a);
                colour = c;
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
        SDL_FreeSurface(raw);
    }
    m_plain.emplace(std::string(art), colour);
    return colour;
}

void ArtCache::end_frame(int keep_frames) {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // With the default 180, a texture last used in frame 10 survives the end of frame 190 and
        // goes at the end of frame 191.
        if (m_frame - it->second.used > keep_frames) {
            m_pixels -= it->second.pixels;
            SDL_DestroyTexture(it->second.texture);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
    // The default budget is 16,777,216 pixels, as much as one 4096 x 4096 texture.
    if (m_pixels > m_budget) {
        // What this frame drew stays, however large; of the rest, the longest unused go first.
        std::vector<decltype(m_textures)::iterator> idle;
        for (auto it = m_textures.begin(); it != m_textures.end(); ++it)
            if (it->second.used < m_frame) idle.push_back(it);
        std::sort(idle.begin(), idle.end(), [](auto a, auto b) { return a->second.used < b->second.used; });
        // Erasing from a map leaves its other iterators valid, so the list can be worked through.
        // With a budget of 100 and 130 held, dropping an oldest texture of 40 leaves 90 and ends
        // the loop.
        for (auto it : idle) {
            if (m_pixels <= m_budget) break;
            m_pixels -= it->second.pixels;
            SDL_DestroyTexture(it->second.texture);
            m_textures.erase(it);
        }
    }
    // Advanced last: any earlier, the textures just drawn would count as idle above.
    ++m_frame;
}

}  // namespace nk
