/*
 * The component side of the physics: what scripts and content set, as opposed to the simulation
 * itself. Setters store the value and raise a flag for PhysicsWorld, which owns the run state, and
 * many also call mark_dirty() once the component is listed there. The hinge motor speed is the
 * exception and goes straight to a live joint. Enable, disable and destroy hooks hand the
 * component to the engine's physics, and the describe functions tie content field names to
 * members.
 */
#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics.h"

#include <box2d/box2d.h>

namespace nk {

// ---- Body ----

void Body::set_type(BodyType type) {
    // Setting the same type again raises no flag.
    if (m_type == type) return;
    m_type = type;
    m_type_dirty = true;
    // While unlisted, the component just carries its flag; there is no need to reach for the
    // physics world.
    if (m_listed) engine().physics().mark_dirty();
}

// velocity() returns the new value at once, before the live body has it. Only the flag is raised
// here, with no mark_dirty() call.
void Body::set_velocity(Vec2 velocity) {
    m_velocity = velocity;
    m_velocity_dirty = true;
}

void Body::set_angular_velocity(float degrees_per_second) {
    m_angular_velocity = degrees_per_second;
    // Separate from the linear flag, so setting the spin does not also mark the velocity as
    // changed.
    m_spin_dirty = true;
}

void Body::set_gravity_scale(float scale) {
    m_gravity_scale = scale;
    m_gravity_dirty = true;
    if (m_listed) engine().physics().mark_dirty();
}

// Calls add up until the sum is used: torques of 3 and 4 act as 7.
void Body::add_torque(float torque) { m_torque += torque; }
void Body::add_force(Vec2 force) { m_force += force; }
void Body::add_impulse(Vec2 impulse) { m_impulse += impulse; }

// Asks the live body for its type, since m_type may already hold a change that the world has not
// yet taken over.
float Body::mass() const { return m_body && m_body->GetType() == b2_dynamicBody ? m_body->GetMass() : 0.0f; }

float Body::inertia() const {
    if (!m_body || m_body->GetType() != b2_dynamicBody) return 0.0f;
    // Box2D gives it about the body's origin.
    const b2Vec2 c = m_body->GetLocalCenter();
    // Parallel axis theorem, moving the inertia from the origin to the centre of mass: 20 about
    // the origin, mass 2 and centre (3, 0) give 20 - 2 * 9 = 2.
    return m_body->GetInertia() - m_body->GetMass() * b2Dot(c, c);
}

void Body::on_enable() { engine().physics().enable(*this); }
void Body::on_disable() { engine().physics().disable(*this); }
void Body::on_destroy() { engine().physics().forget(*this); }

void Body::describe(Describer<Body>& d) {
    // The members are bound directly, so values written through them bypass the setters and raise
    // none of the flags.
    d.enum_field("body_type", &Body::m_type,
                 {{"static", BodyType::Static}, {"dynamic", BodyType::Dynamic}, {"kinematic", BodyType::Kinematic}})
        .field("mass", &Body::m_mass)
        .field("gravity_scale", &Body::m_gravity_scale)
        .field("velocity", &Body::m_velocity)
        .field("angular_velocity", &Body::m_angular_velocity)
        .field("linear_damping", &Body::m_linear_damping)
        .field("angular_damping", &Body::m_angular_damping)
        .field("fixed_rotation", &Body::m_fixed_rotation)
        .field("bullet", &Body::m_bullet);
}

// ---- colliders ----

void Collider::shape_changed() {
    // For changes that need the fixture made again. Clearing m_reported as well lets the new shape
    // be judged afresh.
    m_rebuild = true;
    m_reported = false;
    if (m_listed) engine().physics().mark_dirty();
}

void Collider::set_trigger(bool trigger) {
    if (m_trigger == trigger) return;
    m_trigger = trigger;
    // Handled like friction and density: the fixture is updated, not marked for rebuilding.
    m_material_dirty = true;
    if (m_listed) engine().physics().mark_dirty();
}

void Collider::set_layer(std::string layer) {
    m_layer = std::move(layer);
    m_reported = false;
    // A new layer takes the rebuild path although the outline stays the same.
    shape_changed();
}

void Collider::set_friction(float friction) {
    m_friction = friction;
    m_material_dirty = true;
    if (m_listed) engine().physics().mark_dirty();
}

void Collider::set_bounciness(float bounciness) {
    m_bounciness = bounciness;
    m_material_dirty = true;
    if (m_listed) engine().physics().mark_dirty();
}

void Collider::set_density(float density) {
    // This also bears on the weight of a body whose own mass field is 0, as that is taken from its
    // colliders.
    m_density = density;
    m_material_dirty = true;
    if (m_listed) engine().physics().mark_dirty();
}

void Collider::set_offset(Vec2 offset) {
    m_offset = offset;
    shape_changed();
}

void Collider::on_enable() { engine().physics().enable(*this); }
void Collider::on_disable() { engine().physics().disable(*this); }
void Collider::on_destroy() { engine().physics().forget(*this); }

void CircleCollider::set_radius(float radius) {
    // Stored without a range check; shape_problem() is where bad shape fields are described.
    m_radius = radius;
    shape_changed();
}

void CircleCollider::describe(Describer<CircleCollider>& d) {
    // The shared collider fields come first, then the shape's own.
    describe_common(d);
    d.field("radius", &CircleCollider::m_radius);
}

void BoxCollider::set_size(Vec2 size) {
    m_size = size;
    shape_changed();
}

void BoxCollider::set_angle(float degrees) {
    m_angle = degrees;
    shape_changed();
}

void BoxCollider::describe(Describer<BoxCollider>& d) {
    describe_common(d);
    d.field("size", &BoxCollider::m_size).field("angle", &BoxCollider::m_angle);
}

void PolygonCollider::set_points(std::vector<Vec2> points) {
    // Neither the number of points nor their convexity is checked here; validate() does that.
    m_points = std::move(points);
    shape_changed();
}

void PolygonCollider::describe(Describer<PolygonCollider>& d) {
    describe_common(d);
    d.field("points", &PolygonCollider::m_points);
}

// ---- hinge ----

void HingeJoint::set_motor_speed(float degrees_per_second) {
    // Kept in degrees even without a joint, and converted only for Box2D: 180 becomes about 3.14
    // radians per second. The cast below relies on m_joint being a revolute joint.
    m_motor_speed = degrees_per_second;
    // Not a structural change: Box2D takes it at any time outside its step.
    if (m_joint) static_cast<b2RevoluteJoint*>(m_joint)->SetMotorSpeed(degrees_per_second * kDegToRad);
}

// Noted once at the start, so that a connection lost later can be told from one that was never
// given.
void HingeJoint::awake() { m_had_connected = static_cast<bool>(m_connected_body); }
void HingeJoint::on_enable() { engine().physics().enable(*this); }
void HingeJoint::on_disable() { engine().physics().disable(*this); }
void HingeJoint::on_destroy() { engine().physics().forget(*this); }

void HingeJoint::describe(Describer<HingeJoint>& d) {
    d.field("connected_body", &HingeJoint::m_connected_body)
        .field("anchor", &HingeJoint::m_anchor)
        .field("connected_anchor", &HingeJoint::m_connected_anchor)
        .field("auto_connected_anchor", &HingeJoint::m_auto_connected_anchor)
        .field("collide_connected", &HingeJoint::m_collide_connected)
        .field("use_limits", &HingeJoint::m_use_limits)
        .field("lower_angle", &HingeJoint::m_lower_angle)
        .field("upper_angle", &HingeJoint::m_upper_angle)
        .field("use_motor", &HingeJoint::m_use_motor)
        .field("motor_speed", &HingeJoint::m_motor_speed)
        .field("max_motor_torque", &HingeJoint::m_max_motor_torque);
}

void register_physics(Registry& registry) {
    // Collider itself is abstract and cannot be created, so only its concrete shapes are
    // registered.
    registry.add<Body>("Body", true);
    registry.add<CircleCollider>("CircleCollider", true);
    registry.add<BoxCollider>("BoxCollider", true);
    registry.add<PolygonCollider>("PolygonCollider", true);
    registry.add<HingeJoint>("HingeJoint", true);
}

}  // namespace nk
