#include "platform/graphics/graphics.h"

#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/graphics/sprite.h"

namespace nk {

GraphicsSystem::GraphicsSystem(Engine& engine) : m_engine(engine) {}
GraphicsSystem::~GraphicsSystem() = default;
void GraphicsSystem::advance(float) {}

void Trail::sample(Vec2 head, double now) {
    while (!m_points.empty() && now - m_points.front().born > time) m_points.erase(m_points.begin());
    if (m_points.empty() || (head - m_points.back().position).length() >= min_distance) m_points.push_back({head, now});
}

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

void UiAnchor::describe(Describer<UiAnchor>& d) { d.field("anchor", &UiAnchor::anchor).field("offset", &UiAnchor::offset); }

void register_graphics(Registry& registry) {
    registry.add<Sprite>("Sprite", true);
    registry.add<Trail>("Trail", true);
    registry.add<Text>("Text", true);
    registry.add<UiAnchor>("UiAnchor", true);
}

} // namespace nk
