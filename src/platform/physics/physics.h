#pragma once

#include "platform/math.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class b2Body;

namespace nk {

class Object;

// One side of a delivered event, as its handlers hear it: "contact", "enter" or "exit";
// `own` is the object of the side's collider, `other` what on_contact or the trigger hook
// are given.
struct PhysicsEventSeen {
    const char* kind;
    const Object& own;
    const Object& other;
};
using PhysicsObserver = std::function<void(const PhysicsEventSeen&)>;

class Body;
class Collider;
class Engine;
class HingeJoint;
class Object;
struct ProjectSettings;

// The physics world on Box2D: bodies, colliders, joints, contact and trigger events.
//
// Box2D aborts on any structural change while it steps, so nothing touches it then: game
// code only marks components, and the world settles them (creates, rebuilds, moves or
// removes Box2D bodies and fixtures) before each step, after the events of a step, and
// once a frame before drawing.
//
// Events. Box2D's callbacks are only recorded during a step and delivered after it, by
// pair of colliders, to every live component of the collider's own object and of its
// body's object (once when they are the same):
// - a solid pair that starts touching: on_contact on both sides;
// - a pair with a trigger that starts or stops overlapping: on_trigger_enter / exit.
// A pair keeps its identity while its colliders move to other bodies or carriers, or turn
// between solid and trigger: as long as it stays overlapping nothing new is reported, and
// an exit is reported only for a pair that entered as a trigger pair. A collider that
// leaves the world while inside a trigger area (switched off, destroyed, or its component
// removed) gives the area its exit at the next settling: after the current step's events
// when asked during a step, else before the frame is drawn, while the leaving object
// still exists.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step of `dt` seconds: settle, bodies follow their objects, the world
    // steps, dynamic bodies write their poses back, buffered events are delivered, and
    // whatever the handlers changed is settled.
    void step(float dt);
    // Removals since the last step are settled (their trigger exits delivered) and drawing
    // interpolates `alpha` of the way from the step before the last to the last.
    void prepare_draw(float alpha);
    // An object moved in the hierarchy: its colliders may belong to another body now.
    void hierarchy_changed(Object& object);

    // Where to draw an object that moves with a dynamic body: between the body's last two
    // step poses. False when the object does not move with a dynamic body.
    bool draw_pose(const Object& object, Vec2& position, float& rotation) const;

    Vec2 gravity() const;
    void set_gravity(Vec2 gravity);
    // Box2D bodies alive, carriers and the world anchor included (for leak checks).
    std::size_t box2d_body_count() const;

    // Component side: bodies, colliders and joints announce themselves.
    void enable(Body& body);
    void disable(Body& body);
    void forget(Body& body);
    void enable(Collider& collider);
    void disable(Collider& collider);
    void forget(Collider& collider);
    void enable(HingeJoint& joint);
    void disable(HingeJoint& joint);
    void forget(HingeJoint& joint);
    void mark_dirty() { m_dirty = true; }

    // Told of every side of every event just before its handlers run (the simulator
    // prints them). An empty function stops it.
    void set_observer(PhysicsObserver observer) { m_observer = std::move(observer); }

    // For benchmarks: the live dynamic and static bodies copied into a plain Box2D world.
    class Snapshot;
    std::unique_ptr<Snapshot> snapshot() const;

    struct Impl;

private:
    void settle();
    bool settle_once();
    void settle_bodies();
    void settle_colliders();
    void settle_collider(Collider& collider);
    void settle_masses();
    void settle_joints();
    void create_body(Body& body);
    b2Body* create_carrier(const Object& object, bool dynamic);
    void create_joint(HingeJoint& joint, Body& own, Body* other);
    void remove_fixture(Collider& collider, bool with_carrier);
    void apply_material(Collider& collider, const ProjectSettings& project);
    Body* owner_of(const Collider& collider) const;
    void follow_objects();
    void apply_pending();
    void write_back();
    void deliver_pending_events();

    Engine& m_engine;
    std::unique_ptr<Impl> m;
    std::vector<Body*> m_bodies;
    std::vector<Collider*> m_colliders;
    std::vector<HingeJoint*> m_joints;
    std::uint64_t m_next_collider_id = 1;
    PhysicsObserver m_observer;
    float m_alpha = 1.0f;
    bool m_dirty = true;
    bool m_settling = false;
    bool m_body_limit_reported = false;
};

// A plain Box2D world holding copies of another world's bodies, to measure what the
// engine adds around a bare step.
class PhysicsWorld::Snapshot {
public:
    virtual ~Snapshot() = default;
    virtual void step(float dt) = 0;
    virtual std::size_t body_count() const = 0;
};

}  // namespace nk
