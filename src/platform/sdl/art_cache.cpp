#include "platform/sdl/art_cache.h"

#include "platform/content.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace nk {

namespace {
constexpr int kMaxPixels = 8192;
}

ArtCache::ArtCache(SDL_Renderer* renderer, const Content& content) : m_renderer(renderer), m_content(content) {}

ArtCache::~ArtCache() { clear(); }

void ArtCache::clear() {
    for (auto& [key, e] : m_textures) SDL_DestroyTexture(e.texture);
    m_textures.clear();
}

int ArtCache::bucket(int pixels) {
    if (pixels <= 16) return std::max(pixels, 1);
    // Steps of 2^(1/8): at most 9 % larger than asked, so a drawn copy only ever shrinks a little.
    const double steps = std::ceil(std::log2(static_cast<double>(pixels)) * 8.0 - 1e-9);
    return static_cast<int>(std::ceil(std::exp2(steps / 8.0) - 1e-9));
}

const std::string* ArtCache::svg_text(std::string_view art) {
    auto it = m_svg.find(art);
    if (it != m_svg.end()) return it->second.get();
    std::unique_ptr<std::string> text;
    if (const ArtInfo* info = m_content.art(art)) {
        std::ifstream in(info->file, std::ios::binary);
        std::ostringstream s;
        if (in && (s << in.rdbuf())) text = std::make_unique<std::string>(s.str());
        else std::cerr << m_content.display(info->file) << ": cannot be read; the sprite is not drawn\n";
    }
    return m_svg.emplace(std::string(art), std::move(text)).first->second.get();
}

SDL_Texture* ArtCache::get(std::string_view art, int width, int height, bool animated) {
    if (width <= 0 || height <= 0) return nullptr;
    if (animated) {
        width = bucket(width);
        height = bucket(height);
    }
    width = std::min(width, kMaxPixels);
    height = std::min(height, kMaxPixels);
    auto key = std::make_tuple(std::string(art), width, height);
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        it->second.used = m_frame;
        return it->second.texture;
    }
    const std::string* svg = svg_text(art);
    if (!svg) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(svg->data(), static_cast<int>(svg->size()));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    SDL_Texture* texture = nullptr;
    if (surface) {
        texture = SDL_CreateTextureFromSurface(m_renderer, surface);
        SDL_FreeSurface(surface);
    }
    if (!texture) {
        const ArtInfo* info = m_content.art(art);
        std::cerr << (info ? m_content.display(info->file) : std::string(art)) << ": cannot be rasterised at "
                  << width << "x" << height << " (" << SDL_GetError() << "); the sprite is not drawn\n";
        m_svg[std::string(art)].reset();
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    ++m_rasterised;
    m_textures.emplace(std::move(key), Entry{texture, m_frame});
    return texture;
}

void ArtCache::end_frame(int keep_frames) {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (m_frame - it->second.used > keep_frames) {
            SDL_DestroyTexture(it->second.texture);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
    ++m_frame;
}

} // namespace nk
