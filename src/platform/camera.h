#pragma once

#include "platform/component.h"
#include "platform/describe.h"

namespace nk {

struct Screen;

// The part of the screen the game draws in: narrower or wider windows get bands.
struct Viewport {
    float x = 0, y = 0, width = 1, height = 1;  // pixels, origin bottom left
};

// An orthographic camera, by convention at depth -10 looking toward larger depths. `size`
// is half the visible height in world units; the visible width follows the viewport.
class Camera : public Component {
public:
    static constexpr float kMinAspect = 4.0f / 3.0f;
    static constexpr float kMaxAspect = 2.2f;

    float size = 5.0f;
    Color background{0.0f, 0.0f, 0.0f, 1.0f};

    static Viewport viewport(const Screen& screen);
    float half_width(const Screen& screen) const;
    // A screen point at `depth` in front of the camera: the camera's own depth plus `depth`.
    Vec3 screen_to_world(Vec2 px, float depth = 0.0f) const;
    Vec2 world_to_screen(Vec2 world) const;
    float pixels_per_unit() const;

    bool wants_updates() const override { return false; }
    static void describe(Describer<Camera>& d) {
        d.field("size", &Camera::size).field("background", &Camera::background);
    }
};

}  // namespace nk
