/*
 * Tests world points against a box or circle by first taking them into the object's local space,
 * and signs tap areas in with Input while they are enabled.
 */
#include "platform/input/tap_area.h"

#include "platform/engine.h"
#include "platform/input/input.h"

#include <cmath>

namespace nk {

namespace {
// The point in the object's local space, or false when the object is squashed flat.
bool local_point(const Object& object, Vec2 world, Vec2& out) {
    const Vec2 s = object.world_scale();
    // A zero scale on either axis cannot be inverted, so a flat object is never hit.
    if (s.x == 0.0f || s.y == 0.0f) return false;
    out = object.to_local(world);
    return true;
}
}  // namespace

bool local_box_contains(const Object& object, Vec2 offset, Vec2 size, Vec2 world) {
    Vec2 p;
    if (!local_point(object, world, p)) return false;
    p -= offset;
    // Edges count as inside, and a negative size acts like a positive one.
    return std::abs(p.x) <= std::abs(size.x) * 0.5f && std::abs(p.y) <= std::abs(size.y) * 0.5f;
}

bool TapArea::contains(Vec2 world) const {
    if (shape == TapShape::Box) return local_box_contains(object(), offset, size, world);
    Vec2 p;
    if (!local_point(object(), world, p)) return false;
    p -= offset;
    // Comparing squares saves a square root; the rim counts as a hit.
    return dot(p, p) <= radius * radius;
}

void TapArea::on_enable() { engine().input().add(*this); }
void TapArea::on_disable() { engine().input().remove(*this); }

void TapArea::describe(Describer<TapArea>& d) {
    d.enum_field("shape", &TapArea::shape, {{"box", TapShape::Box}, {"circle", TapShape::Circle}})
        .field("size", &TapArea::size)
        .field("radius", &TapArea::radius)
        .field("offset", &TapArea::offset);
}

}  // namespace nk
