#pragma once

// Internal to the physics world: collider shapes in the frame of the body that carries them.

#include "platform/math.h"
#include "platform/object.h"

#include <string>
#include <vector>

namespace nk {

class Collider;
class Component;
struct ProjectSettings;

struct Outline {
    bool circle = false;
    Vec2 center;  // circles
    float radius = 0;  // circles
    int count = 0;  // polygons
    Vec2 points[8];
};

// The collider's shape in the frame of a body whose origin sits at `host`'s world position
// and rotation (scale is not part of a body's pose, so every scale is baked into the shape).
// False when there is no usable shape: a bad outline (reported elsewhere) or one scaled
// down to nothing, which the physics would choke on.
bool outline_in(const Collider& collider, const Object& host, Outline& out);

// The transforms a built shape depends on: every object from the collider's up to the
// host's (excluded), and the host's world scale. A change means the shape must be rebuilt.
void shape_inputs(const Object& collider_object, const Object& host, std::vector<Transform>& chain, Vec2& scale);
bool same_shape_inputs(const Object& collider_object, const Object& host, const std::vector<Transform>& chain,
                       Vec2 scale);

// "layer: ..." when the layer is not in project.json, else "".
std::string layer_problem(const Collider& collider, const ProjectSettings& project);
// What is wrong with a physics component's set-up, one "Class.field: message" line each.
void physics_problems(const Component& component, const ProjectSettings& project, std::vector<std::string>& out);
// `object "A/B"` as the loader names objects in its messages.
std::string object_where(const Object& object);

}  // namespace nk
