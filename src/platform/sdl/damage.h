#pragma once

#include "platform/graphics/graphics.h"

#include <string>
#include <vector>

namespace nk {

// What a draw item looks like this frame apart from where it lands on screen, to tell
// whether it changed since the last one.
struct DrawKey {
    const void* component = nullptr;
    DrawPose pose;  // kept for trails only: their ribbon follows it
    Color color;
    Color outline;
    std::string content;  // art name or text
    Vec2 size;  // a sprite's size, a text's letter height
    int flags = 0;  // flips, alignment, weight, outline
    bool changing = false;  // trails age every frame

    friend bool operator==(const DrawKey&, const DrawKey&) = default;
};
DrawKey draw_key(const DrawItem& item);

// A rectangle of whole pixels from the top left of the output.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    bool intersects(const PixelRect& o) const;
    PixelRect intersection(const PixelRect& o) const;
    PixelRect unite(const PixelRect& o) const;  // the smallest rectangle holding both
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The parts of the screen to draw again this frame. Overlapping and nearby rectangles are
// joined, so an item is drawn a few times at most, and a frame that would redraw most of
// the screen redraws all of it in one pass.
class DamageRegions {
public:
    static constexpr std::size_t kMaxRegions = 8;

    explicit DamageRegions(PixelRect screen = {}) : m_screen(screen) {}

    void add(const PixelRect& r);
    void add_all();
    // Joins the rectangles added so far; call once, before reading them.
    void merge();

    bool full() const { return m_full; }
    bool empty() const { return !m_full && m_rects.empty(); }
    // The screen when full, else the joined rectangles (disjoint or barely touching).
    const std::vector<PixelRect>& rects() const { return m_full ? m_whole : m_rects; }
    long long area() const;

private:
    PixelRect m_screen;
    std::vector<PixelRect> m_rects;
    std::vector<PixelRect> m_whole;
    bool m_full = false;
};

}  // namespace nk
