#pragma once

#include "platform/math.h"
#include "platform/ref.h"

namespace nk {

class Component;
class Engine;
class Object;
struct ClassInfo;

// A solid contact as its receiver sees it. `other` is the object the engine reports as
// the other party (the body's object, or the collider's own object when it has no body).
struct Contact {
    Object* other = nullptr;
    Component* other_collider = nullptr;
    Component* own_collider = nullptr;
    Vec2 point;
    Vec2 normal;  // from the receiver toward the other party
    Vec2 relative_velocity;  // other party's velocity minus the receiver's, at first touch
};

// Anything attached to an Object: engine components (bodies, colliders, sprites, ...)
// and the game's behaviours. Every hook runs on the game thread.
class Component : public Tracked {
public:
    ~Component() override = default;

    Object& object() const { return *m_object; }
    Engine& engine() const;
    const ClassInfo* class_info() const { return m_class; }

    bool pending_destroy() const { return m_pending_destroy; }
    bool awoken() const { return m_awoken; }
    bool started() const { return m_started; }
    // True while the component's object is active in the hierarchy and not being destroyed.
    bool live() const;

    // Game hooks.
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void on_contact(const Contact&) {}
    virtual void on_trigger_enter(Object& /*other*/) {}
    virtual void on_trigger_exit(Object& /*other*/) {}
    // A press began on this object's tap area.
    virtual void on_tap_down() {}
    // A press began and ended on this object's tap area.
    virtual void on_tap() {}

    // Engine hooks: the object became active / inactive in the hierarchy (after awake),
    // and the component is going away for good.
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // Whether the engine calls update/fixed_update at all; engine components say no.
    virtual bool wants_updates() const { return true; }

private:
    friend class Engine;
    friend class Object;
    friend class SceneLoader;
    Object* m_object = nullptr;
    const ClassInfo* m_class = nullptr;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enabled = false;  // on_enable has run and on_disable has not
    bool m_pending_destroy = false;
    bool m_update_listed = false;
};

}  // namespace nk
