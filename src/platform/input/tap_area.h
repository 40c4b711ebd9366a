#pragma once

#include "platform/component.h"
#include "platform/describe.h"

namespace nk {

enum class TapShape { Box, Circle };

// Where taps on an object land. Lives in the object's local space, so the object's
// position, rotation and scale carry it into the world.
class TapArea : public Component {
public:
    TapShape shape = TapShape::Box;
    Vec2 size{1.0f, 1.0f};  // box: full width and height
    float radius = 0.5f;  // circle
    Vec2 offset;  // centre, in local units

    bool contains(Vec2 world) const;

    void on_enable() override;
    void on_disable() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<TapArea>& d);
};

// True when `world` lies in the box of `size` centred at `offset` in `object`'s local space.
bool local_box_contains(const Object& object, Vec2 offset, Vec2 size, Vec2 world);

}  // namespace nk
