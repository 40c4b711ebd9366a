/*
 * Finds how many leading draw items have stopped changing and keeps a picture of them in a render
 * target texture. In each frame, plan compares the new keys with the last frame's list and with
 * the keys the texture holds. A rebuild means begin, drawing the first count items, then end with
 * the same keys and count, after which copy_to_output can show the picture. A failed begin turns
 * the cache off for good, and plan then returns a count of 0.
 */
#include "platform/sdl/still_cache.h"

#include "platform/graphics/sprite.h"

#include <algorithm>

namespace nk {

DrawKey draw_key(const DrawItem& item) {
    DrawKey k;
    k.component = &item.component();
    k.pose = item.pose;
    k.color = item.color;
    if (const Sprite* s = item.sprite) {
        k.content = s->art.name;
        k.size = s->size;
        k.flags = (s->flip_x ? 1 : 0) | (s->flip_y ? 2 : 0);
    } else if (const Text* t = item.text) {
        k.content = t->text;
        k.size = {t->size, 0.0f};
        k.flags = static_cast<int>(t->align) | (t->bold ? 4 : 0);
        k.outline = t->outline;
    } else if (const Trail* t = item.trail) {
        // A trail that has come to rest at its head draws nothing; one that moves ages every frame.
        k.changing = t->points().size() > 1 || (t->points().back().position - item.pose.position).length() > 1e-4f;
    }
    return k;
}

namespace {
std::size_t common_prefix(const std::vector<DrawKey>& a, const std::vector<DrawKey>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && !a[n].changing && a[n] == b[n]) ++n;
    return n;
}
}  // namespace

StillCache::StillCache(SDL_Renderer* renderer) : m_renderer(renderer) {
    m_usable = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
}

StillCache::~StillCache() {
    // Must run while the renderer is alive: SDL frees a renderer's textures along with it.
    if (m_texture) SDL_DestroyTexture(m_texture);
}

void StillCache::invalidate() {
    m_cached.clear();
    m_previous.clear();
    m_stable_before = 0;
}

StillCache::Plan StillCache::plan(const std::vector<DrawKey>& keys, const std::vector<float>& view) {
    if (view != m_view) {
        invalidate();
        m_view = view;
    }
    // With five unchanging items after an invalidation, stable_now runs 0, 5, 5 and stable 0, 0,
    // 5, so the third frame asks for the rebuild.
    const std::size_t stable_now = common_prefix(keys, m_previous);
    // Only what stood still over two frames in a row is worth drawing into the cache.
    const std::size_t stable = std::min(stable_now, m_stable_before);
    m_stable_before = stable_now;
    m_previous = keys;
    Plan p;
    if (!m_usable) return p;
    const bool cache_valid = !m_cached.empty() && common_prefix(keys, m_cached) == m_cached.size();
    // If 3 items are cached and 5 are now stable, the branch below redraws the longer run.
    if (cache_valid && m_cached.size() >= stable) {
        p.count = m_cached.size();
    } else if (stable > 0) {
        p.count = stable;
        p.rebuild = true;
    } else {
        m_cached.clear();
    }
    return p;
}

bool StillCache::begin(int width, int height) {
    if (!m_texture || width != m_width || height != m_height) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        m_width = width;
        m_height = height;
        if (!m_texture) {
            m_usable = false;
            return false;
        }
        // The copy replaces what is on the output, so no time goes into blending.
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
    }
    if (SDL_SetRenderTarget(m_renderer, m_texture) != 0) {
        m_usable = false;
        return false;
    }
    return true;
}

void StillCache::end(const std::vector<DrawKey>& keys, std::size_t count) {
    SDL_SetRenderTarget(m_renderer, nullptr);
    m_cached.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
}

void StillCache::copy_to_output() {
    // A clip rectangle left by earlier drawing would cut the picture off.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
}

}  // namespace nk
