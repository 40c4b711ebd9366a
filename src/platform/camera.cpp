/*
 * Converts between screen pixels and world units through a centred viewport whose aspect ratio is
 * held between kMinAspect and kMaxAspect. The conversions work the viewport out afresh from the
 * engine's screen, then scale around the object's position. size is half the visible height in
 * world units and must not be 0.
 */
#include "platform/camera.h"

#include "platform/engine.h"

#include <algorithm>

namespace nk {

Viewport Camera::viewport(const Screen& screen) {
    const float w = static_cast<float>(std::max(screen.width, 1));
    const float h = static_cast<float>(std::max(screen.height, 1));
    const float aspect = std::clamp(w / h, kMinAspect, kMaxAspect);
    Viewport v;
    // Too wide a screen keeps its full height and gets bars at the sides: were the limit 2, 3000 x
    // 1000 would give a 2000-wide viewport at x = 500.
    if (w / h > aspect) {
        v.height = h;
        v.width = h * aspect;
    } else {
        v.width = w;
        v.height = w / aspect;
    }
    v.x = (w - v.width) * 0.5f;
    v.y = (h - v.height) * 0.5f;
    return v;
}

float Camera::half_width(const Screen& screen) const {
    const Viewport v = viewport(screen);
    return size * v.width / v.height;
}

Vec3 Camera::screen_to_world(Vec2 px, float depth) const {
    const Screen& screen = engine().screen();
    const Viewport v = viewport(screen);
    const Vec2 centre = object().position();
    const float hw = half_width(screen);
    const float u = (px.x - v.x) / v.width * 2.0f - 1.0f;
    const float t = (px.y - v.y) / v.height * 2.0f - 1.0f;
    return {centre.x + u * hw, centre.y + t * size, object().z() + depth};
}

Vec2 Camera::world_to_screen(Vec2 world) const {
    const Screen& screen = engine().screen();
    const Viewport v = viewport(screen);
    const Vec2 centre = object().position();
    const float hw = half_width(screen);
    return {v.x + ((world.x - centre.x) / hw + 1.0f) * 0.5f * v.width,
            v.y + ((world.y - centre.y) / size + 1.0f) * 0.5f * v.height};
}

float Camera::pixels_per_unit() const {
    const Viewport v = viewport(engine().screen());
    return v.height / (2.0f * size);
}

}  // namespace nk
