#pragma once

#include "platform/component.h"
#include "platform/describe.h"

class b2Body;

namespace nk {

class PhysicsWorld;

enum class BodyType { Static, Dynamic, Kinematic };

// A rigid body on its object. Dynamic bodies move under gravity and contacts and write
// their pose back to the object after each physics step; static and kinematic bodies
// follow the object's transform (a script that moves the object moves them).
//
// Everything here may be called at any time, also from contact and trigger handlers:
// changes are kept on the component and reach the physics world before its next step.
// The content fields hold the live state: after every step `velocity` and
// `angular_velocity` show what the body is doing.
class Body : public Component {
public:
    BodyType type() const { return m_type; }
    void set_type(BodyType type);

    Vec2 velocity() const { return m_velocity; }
    void set_velocity(Vec2 velocity);
    // Degrees per second, counter-clockwise.
    float angular_velocity() const { return m_angular_velocity; }
    void set_angular_velocity(float degrees_per_second);
    float gravity_scale() const { return m_gravity_scale; }
    void set_gravity_scale(float scale);

    // A torque or force acts over the next physics step only (a frame without a step keeps
    // it for the following one); it is lost if the body is not dynamic at that step.
    void add_torque(float torque);
    void add_force(Vec2 force);
    // A change of momentum, applied before the next step (velocity() shows it after that step).
    void add_impulse(Vec2 impulse);

    // Mass (kg) and rotational inertia about the centre of mass (kg m^2) of the live body;
    // 0 while the body is not in the world or not dynamic.
    float mass() const;
    float inertia() const;
    // True once the body is in the physics world (the first step or frame after it was enabled).
    bool simulated() const { return m_body != nullptr; }

    bool wants_updates() const override { return false; }
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    static void describe(Describer<Body>& d);

private:
    friend class PhysicsWorld;

    BodyType m_type = BodyType::Dynamic;
    float m_mass = 0.0f;  // 0: from the colliders' density (1 when they weigh nothing)
    float m_gravity_scale = 1.0f;
    Vec2 m_velocity;
    float m_angular_velocity = 0.0f;
    float m_linear_damping = 0.0f;
    float m_angular_damping = 0.05f;
    bool m_fixed_rotation = false;
    bool m_bullet = true;  // swept against everything: thrown weapons are fast and thin

    // Run state, owned by PhysicsWorld.
    b2Body* m_body = nullptr;
    bool m_listed = false;
    bool m_enabled = false;
    bool m_type_dirty = false;
    bool m_velocity_dirty = false;
    bool m_spin_dirty = false;
    bool m_gravity_dirty = false;
    bool m_mass_dirty = false;
    float m_torque = 0.0f;
    Vec2 m_force;
    Vec2 m_impulse;
    Vec2 m_synced_position;  // the object's world pose as the body last left it
    float m_synced_rotation = 0.0f;
    Vec2 m_previous_position;  // the last two step poses, for drawing between them
    float m_previous_rotation = 0.0f;
    Vec2 m_current_position;
    float m_current_rotation = 0.0f;
};

}  // namespace nk
