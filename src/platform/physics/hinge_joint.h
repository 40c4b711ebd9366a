#pragma once

#include "platform/component.h"
#include "platform/describe.h"

class b2Joint;

namespace nk {

class Body;
class PhysicsWorld;

// Pins the body of its own object to another body, or to the world when `connected_body`
// is left empty, at one point about which both may turn. Removing the component (or the
// connected body) lets go. The hinge needs a Body on its own object.
class HingeJoint : public Component {
public:
    Body* connected_body() const { return m_connected_body.get(); }
    // True while the joint holds in the physics world.
    bool holding() const { return m_joint != nullptr; }
    void set_motor_speed(float degrees_per_second);

    bool wants_updates() const override { return false; }
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    static void describe(Describer<HingeJoint>& d);

private:
    friend class PhysicsWorld;

    Ref<Body> m_connected_body;
    Vec2 m_anchor;  // in the object's local space
    // In the connected body's local space, or the world's when there is none. With
    // auto_connected_anchor it is taken from where the anchor is when the joint is made.
    Vec2 m_connected_anchor;
    bool m_auto_connected_anchor = true;
    bool m_collide_connected = false;
    bool m_use_limits = false;
    float m_lower_angle = 0.0f;  // degrees, relative to the pose when the joint is made
    float m_upper_angle = 0.0f;
    bool m_use_motor = false;
    float m_motor_speed = 0.0f;  // degrees per second
    float m_max_motor_torque = 0.0f;

    // Run state, owned by PhysicsWorld.
    b2Joint* m_joint = nullptr;
    bool m_listed = false;
    bool m_enabled = false;
    bool m_had_connected = false;  // a connected body was given: losing it lets go
    bool m_reported = false;
    bool m_dirty = true;
};

}  // namespace nk
