/*
 * Adds Camera to the registry directly, then passes the same registry to five subsystem functions,
 * physics first.
 */
#include "platform/register.h"

#include "platform/camera.h"
#include "platform/describe.h"

namespace nk {

void register_platform(Registry& registry) {
    registry.add<Camera>("Camera", true);
    register_physics(registry);
    register_input(registry);
    register_animation(registry);
    register_audio(registry);
    register_graphics(registry);
}

}  // namespace nk
