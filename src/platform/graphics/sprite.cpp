/*
 * Adds sprites, trails, labels and anchors to the engine's graphics when they are enabled and
 * removes them when they are disabled. Trail also builds up data as it runs: a list of points,
 * oldest first, which sample() trims at the front and extends at the back. The describe()
 * functions tie fields to text names, and register_graphics() puts the four classes in the
 * registry.
 */
#include "platform/graphics/sprite.h"

#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/graphics/graphics.h"

namespace nk {

void Sprite::on_enable() { engine().graphics().add(*this); }
void Sprite::on_disable() { engine().graphics().remove(*this); }

void Trail::on_enable() {
    m_points.clear();
    engine().graphics().add(*this);
}
void Trail::on_disable() { engine().graphics().remove(*this); }

void Trail::sample(Vec2 head, double now) {
    // Points are appended in time order, so the scan can stop at the first one still young enough.
    // With time 0.25 and now 10.0, a point born at 9.7 goes and one born at 9.75 stays.
    std::size_t stale = 0;
    while (stale < m_points.size() && now - m_points[stale].born > time) ++stale;
    m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(stale));
    // Distance is measured from the last stored point, so slow movement adds up: at 0.05, steps of
    // 0.02 store a point on the third. The empty check must come first, as back() needs an
    // element.
    if (m_points.empty() || (head - m_points.back().position).length() >= min_distance) m_points.push_back({head, now});
}

void Text::on_enable() { engine().graphics().add(*this); }
void Text::on_disable() { engine().graphics().remove(*this); }

void UiAnchor::on_enable() {
    engine().graphics().add(*this);
    engine().graphics().place(*this);
}
void UiAnchor::on_disable() { engine().graphics().remove(*this); }

void Sprite::describe(Describer<Sprite>& d) {
    d.field("art", &Sprite::art)
        .field("color", &Sprite::color)
        .field("layer", &Sprite::layer)
        .field("order", &Sprite::order)
        .field("flip_x", &Sprite::flip_x)
        .field("flip_y", &Sprite::flip_y)
        .field("size", &Sprite::size);
}

void Trail::describe(Describer<Trail>& d) {
    d.field("time", &Trail::time)
        .field("width", &Trail::width)
        .field("end_width", &Trail::end_width)
        .field("color", &Trail::color)
        .field("end_color", &Trail::end_color)
        .field("min_distance", &Trail::min_distance)
        .field("layer", &Trail::layer)
        .field("order", &Trail::order);
}

void Text::describe(Describer<Text>& d) {
    d.field("text", &Text::text)
        .field("color", &Text::color)
        .field("size", &Text::size)
        .enum_field("align", &Text::align,
                    {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}})
        .field("bold", &Text::bold)
        .field("layer", &Text::layer)
        .field("order", &Text::order)
        .field("outline", &Text::outline);
}

void UiAnchor::describe(Describer<UiAnchor>& d) {
    d.field("anchor", &UiAnchor::anchor).field("offset", &UiAnchor::offset);
}

void register_graphics(Registry& registry) {
    registry.add<Sprite>("Sprite", true);
    registry.add<Trail>("Trail", true);
    registry.add<Text>("Text", true);
    registry.add<UiAnchor>("UiAnchor", true);
}

}  // namespace nk
