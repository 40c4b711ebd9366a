#pragma once

#include "platform/component.h"
#include "platform/describe.h"
#include "platform/object.h"

#include <cstdint>
#include <string>
#include <vector>

class b2Body;
class b2Fixture;

namespace nk {

class Body;
class PhysicsWorld;
struct ProjectSettings;

// A shape on its object, solid or a trigger area. It moves with the body of its own
// object, else of the nearest ancestor with a body; with no body anywhere above it, it
// rides a carrier that follows the object's transform. The object's scale applies.
//
// A trigger area sees every collider it overlaps that its layer meets, bodiless ones
// included, except colliders of its own body (or, when bodiless, of its own object, its
// ancestors and descendants). Setters may be called at any time; the change reaches the
// physics world before its next step.
class Collider : public Component {
public:
    bool trigger() const { return m_trigger; }
    void set_trigger(bool trigger);
    const std::string& layer() const { return m_layer; }
    void set_layer(std::string layer);
    float friction() const { return m_friction; }
    void set_friction(float friction);
    float bounciness() const { return m_bounciness; }
    void set_bounciness(float bounciness);
    float density() const { return m_density; }
    void set_density(float density);
    Vec2 offset() const { return m_offset; }
    void set_offset(Vec2 offset);

    // The body this collider moves with, or nullptr when it rides a carrier. Known once
    // the collider is in the physics world.
    Body* attached_body() const { return m_owner; }

    // What is wrong with the shape's own fields ("" when nothing is), as "field: expected ...".
    virtual std::string shape_problem() const = 0;

    bool wants_updates() const override { return false; }
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    template <class T>
    static void describe_common(Describer<T>& d);
    void shape_changed();

private:
    friend class PhysicsWorld;
    friend class ContactBook;
    friend bool in_play(const Collider& collider);

    bool m_trigger = false;
    std::string m_layer = "Default";
    float m_friction = 0.4f;
    float m_bounciness = 0.0f;
    float m_density = 1.0f;
    Vec2 m_offset;

    // Run state, owned by PhysicsWorld.
    std::uint64_t m_id = 0;
    b2Fixture* m_fixture = nullptr;
    b2Body* m_carrier = nullptr;  // its own carrier body, when it has no suitable body
    Body* m_owner = nullptr;
    bool m_listed = false;
    bool m_enabled = false;
    bool m_rebuild = true;  // the fixture is to be made again (owner, shape or hierarchy changed)
    bool m_material_dirty = false;
    bool m_reported = false;
    const Object* m_shape_host = nullptr;  // the object whose frame the built shape is in
    std::vector<Transform> m_shape_chain;  // the transforms the built shape depends on
    Vec2 m_shape_scale;
};

class CircleCollider : public Collider {
public:
    float radius() const { return m_radius; }
    void set_radius(float radius);
    std::string shape_problem() const override;
    static void describe(Describer<CircleCollider>& d);

private:
    friend class PhysicsWorld;
    float m_radius = 0.5f;
};

class BoxCollider : public Collider {
public:
    Vec2 size() const { return m_size; }
    void set_size(Vec2 size);
    float angle() const { return m_angle; }  // degrees, about the offset
    void set_angle(float degrees);
    std::string shape_problem() const override;
    static void describe(Describer<BoxCollider>& d);

private:
    friend class PhysicsWorld;
    Vec2 m_size{1.0f, 1.0f};
    float m_angle = 0.0f;
};

// A convex outline of 3 to 8 points in the object's local space (plus the offset).
class PolygonCollider : public Collider {
public:
    static constexpr std::size_t kMaxPoints = 8;

    const std::vector<Vec2>& points() const { return m_points; }
    void set_points(std::vector<Vec2> points);
    std::string shape_problem() const override;
    // "" when the points make a polygon the physics can use, else what is wrong.
    static std::string validate(const std::vector<Vec2>& points);
    static void describe(Describer<PolygonCollider>& d);

private:
    friend class PhysicsWorld;
    std::vector<Vec2> m_points;
};

// Checks the physics components of a loaded object tree for what the field readers cannot
// see: polygon outlines, shape sizes, collision layer names (against project.json) and
// hinge joints without a body. Appends one line per problem, each starting with `file`
// (for example "content/scenes/3.json: object \"Wood/Tip\": PolygonCollider.points: ...").
void validate_physics(const Object& root, const ProjectSettings& project, const std::string& file,
                      std::vector<std::string>& errors);

template <class T>
void Collider::describe_common(Describer<T>& d) {
    d.field("trigger", &Collider::m_trigger)
        .field("layer", &Collider::m_layer)
        .field("friction", &Collider::m_friction)
        .field("bounciness", &Collider::m_bounciness)
        .field("density", &Collider::m_density)
        .field("offset", &Collider::m_offset);
}

}  // namespace nk
