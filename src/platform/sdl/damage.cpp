#include "platform/sdl/damage.h"

#include "platform/graphics/sprite.h"

#include <algorithm>
#include <limits>

namespace nk {

DrawKey draw_key(const DrawItem& item) {
    DrawKey k;
    k.component = &item.component();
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
        k.pose = item.pose;
        // A trail that has come to rest at its head draws nothing; one that moves ages every frame.
        k.changing = t->points().size() > 1 || (t->points().back().position - item.pose.position).length() > 1e-4f;
    }
    return k;
}

bool PixelRect::intersects(const PixelRect& o) const { return !intersection(o).empty(); }

PixelRect PixelRect::intersection(const PixelRect& o) const {
    const int left = std::max(x, o.x), top = std::max(y, o.y);
    const int right = std::min(x + w, o.x + o.w), bottom = std::min(y + h, o.y + o.h);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

PixelRect PixelRect::unite(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    const int left = std::min(x, o.x), top = std::min(y, o.y);
    return {left, top, std::max(x + w, o.x + o.w) - left, std::max(y + h, o.y + o.h) - top};
}

void DamageRegions::add(const PixelRect& r) {
    const PixelRect on_screen = r.intersection(m_screen);
    if (!on_screen.empty()) m_rects.push_back(on_screen);
}

void DamageRegions::merge() {
    // Joining two rectangles costs the pixels their union adds; join while that is small
    // (or the two overlap), then the cheapest pairs until few enough are left.
    constexpr long long kFreeWaste = 64 * 64;
    auto waste = [](const PixelRect& a, const PixelRect& b) {
        return a.unite(b).area() - a.area() - b.area() + a.intersection(b).area();
    };
    for (;;) {
        long long best = std::numeric_limits<long long>::max();
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < m_rects.size(); ++i)
            for (std::size_t j = i + 1; j < m_rects.size(); ++j) {
                const bool overlap = m_rects[i].intersects(m_rects[j]);
                const long long w = overlap ? std::numeric_limits<long long>::min() : waste(m_rects[i], m_rects[j]);
                if (w < best) {
                    best = w;
                    bi = i;
                    bj = j;
                }
            }
        if (m_rects.size() < 2 || (best > kFreeWaste && m_rects.size() <= kMaxRegions)) break;
        m_rects[bi] = m_rects[bi].unite(m_rects[bj]);
        m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    // Past half the screen, one pass over all of it is cheaper than several clipped ones.
    long long total = 0;
    for (const PixelRect& r : m_rects) total += r.area();
    if (total * 2 > m_screen.area()) add_all();
}

void DamageRegions::add_all() {
    m_full = true;
    m_whole.assign(1, m_screen);
}

long long DamageRegions::area() const {
    long long total = 0;
    for (const PixelRect& r : rects()) total += r.area();
    return total;
}

}  // namespace nk
