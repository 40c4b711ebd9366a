/*
 * Keeps a Box2D world in line with the Body, Collider and HingeJoint components and carries the
 * results back to their objects. Enabling, disabling and moving components mostly sets flags;
 * settle then makes Box2D match, in the order bodies, colliders, masses, joints. step settles,
 * pushes moved objects and pending forces into Box2D, advances it, writes poses back and delivers
 * the events gathered by the contact book. Box2D's callbacks only record, since its world must not
 * be changed while it steps. Box2D objects and components point at each other with raw pointers,
 * so forget has to run before a component is freed.
 */
#include "platform/physics/physics.h"

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact_book.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/shapes.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <unordered_map>

namespace nk {

namespace {

// Rounds of settling and delivering before the rest waits for the next settling: a
// handler that keeps changing things in answer to its own events cannot hang the frame.
constexpr int kMaxSettleRounds = 16;
// The mass of a dynamic body whose shapes give it none (no shape, or only weightless ones).
constexpr float kShapelessMass = 1.0f;

b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }

// Box2D asserts on a non-finite value and its arithmetic overflows long before float's end,
// so a value past any real game's (a runaway script, a broken sum) is not handed to it.
constexpr float kMaxPhysicsValue = 1e9f;
bool usable(float v) { return std::fabs(v) <= kMaxPhysicsValue; }  // false for NaN too
bool usable(Vec2 v) { return usable(v.x) && usable(v.y); }
Vec2 from_b2(const b2Vec2& v) { return {v.x, v.y}; }

b2BodyType to_b2(BodyType t) {
    switch (t) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: return b2_dynamicBody;
    }
    // Reached only by a value outside the enum, which is then treated as Dynamic.
    return b2_dynamicBody;
}

// The pointer is put there by settle_collider. It stays valid because forget destroys the fixture
// before the collider goes.
Collider* collider_of(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

bool body_in_play(const Body& b, bool enabled) {
    return enabled && !b.pending_destroy() && !b.object().pending_destroy();
}

// Wakes the dynamic bodies whose boxes overlap a fixture that was just moved by hand:
// Box2D does not look at sleeping bodies against something that did not move by itself.
class WakeOverlapping final : public b2QueryCallback {
public:
    // The query compares boxes and not shapes, so a body that is merely near may be woken too;
    // returning true keeps the query going.
    bool ReportFixture(b2Fixture* f) override {
        if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
        return true;
    }
};

}  // namespace

// The Box2D side of PhysicsWorld. The world holds pointers to this object as its listener and
// filter, so it must stay at one address.
struct PhysicsWorld::Impl final : b2ContactListener, b2ContactFilter, b2DestructionListener {
    explicit Impl(const ProjectSettings& project) : world(b2Vec2(0.0f, -9.81f)) {
        world.SetContactListener(this);
        world.SetContactFilter(this);
        world.SetDestructionListener(this);
        // Each layer meets every layer except those named with it in no_collisions.
        const std::size_t n = std::clamp<std::size_t>(project.collision_layers.size(), 1, 16);
        // At least one mask exists even for a project without layers, which lets filter_for fall
        // back to layer 0. The upper bound of 16 is the width of Box2D's category bits.
        masks.assign(n, 0xFFFF);
        for (const auto& [a, b] : project.no_collisions) {
            const int ia = project.collision_layer(a), ib = project.collision_layer(b);
            // A negative index, or one past the 16 bits, has no mask to edit, so that entry is
            // ignored.
            if (ia < 0 || ib < 0 || ia >= 16 || ib >= 16) continue;
            // Both sides lose the other's bit. For layers 0 and 2, mask 0 becomes 0xFFFB and mask
            // 2 becomes 0xFFFE.
            masks[static_cast<std::size_t>(ia)] &= static_cast<uint16>(~(1u << ib));
            masks[static_cast<std::size_t>(ib)] &= static_cast<uint16>(~(1u << ia));
        }
    }

    // A layer without a mask of its own counts as layer 0. Layer 3 gets category bit 8; the group
    // index stays 0, so the masks alone decide.
    b2Filter filter_for(const Collider& c, const ProjectSettings& project) const {
        int layer = project.collision_layer(c.layer());
        if (layer < 0 || static_cast<std::size_t>(layer) >= masks.size()) layer = 0;
        b2Filter f;
        f.categoryBits = static_cast<uint16>(1u << layer);
        f.maskBits = masks[static_cast<std::size_t>(layer)];
        return f;
    }

    // A collider without a live body counts as standing still, even when its object is being moved
    // by hand.
    static Vec2 velocity_of(const Collider& c) {
        const Body* b = c.attached_body();
        return b && b->m_body ? from_b2(b->m_body->GetLinearVelocity()) : Vec2{};
    }

    // Box2D, during Step (and in DestroyFixture/DestroyBody/SetType): record only.
    void BeginContact(b2Contact* contact) override {
        Collider* a = collider_of(contact->GetFixtureA());
        Collider* b = collider_of(contact->GetFixtureB());
        if (!a || !b) return;
        TouchData t;
        // Sensor contacts carry no manifold points, so triggers take the other branch and get a
        // rough point and no normal.
        if (contact->GetManifold()->pointCount > 0) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            const int n = contact->GetManifold()->pointCount;
            Vec2 sum;
            for (int i = 0; i < n; ++i) sum += from_b2(wm.points[i]);
            // The mean of the contact points: an edge resting on (0, 0) and (2, 0) reports (1, 0).
            t.point = sum / static_cast<float>(n);
            // Box2D's world normal points from fixture A to fixture B, which is the direction
            // begin expects for a and b.
            t.normal = from_b2(wm.normal);
        } else {
            b2Vec2 pa = contact->GetFixtureA()->GetAABB(0).GetCenter();
            t.point = from_b2(pa);
        }
        // The solver has not yet pushed the pair apart at this moment, so this is the speed at
        // which they met. It compares the centres of mass and leaves spin out.
        t.relative_velocity = velocity_of(*b) - velocity_of(*a);
        book.begin(*a, *b, t);
    }

    // Destroying a fixture or a body also lands here, outside Step. The count then drops at once,
    // but the book judges the pair only at the next collect.
    void EndContact(b2Contact* contact) override {
        Collider* a = collider_of(contact->GetFixtureA());
        Collider* b = collider_of(contact->GetFixtureB());
        if (a && b) book.end(*a, *b);
    }

    // Layers first; then colliders of one rigid whole never meet: the same body (a
    // trigger of a static body rides its own carrier but still belongs to that body), or,
    // when both are bodiless, the same object or an ancestor and its descendant.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        // The base class compares the category and mask bits from filter_for.
        if (!b2ContactFilter::ShouldCollide(fa, fb)) return false;
        const Collider* a = collider_of(fa);
        const Collider* b = collider_of(fb);
        if (!a || !b) return true;
        // One body and one null compare as different, so a bodiless wall still meets a body; two
        // colliders of the same body do not meet.
        if (a->attached_body() || b->attached_body()) return a->attached_body() != b->attached_body();
        const Object& oa = a->object();
        const Object& ob = b->object();
        return &oa != &ob && !oa.is_descendant_of(&ob) && !ob.is_descendant_of(&oa);
    }

    // DestroyBody takes the body's fixtures and joints with it.
    void SayGoodbye(b2Fixture* f) override {
        // Called for fixtures that go along with their body, not for those passed to
        // DestroyFixture. The flag makes settle_colliders find the collider a new host.
        if (Collider* c = collider_of(f)) {
            c->m_fixture = nullptr;
            c->m_rebuild = true;
        }
    }
    void SayGoodbye(b2Joint* j) override {
        // Without this, a later forget or settle_joints would destroy the joint a second time.
        if (auto* h = reinterpret_cast<HingeJoint*>(j->GetUserData().pointer)) h->m_joint = nullptr;
    }

    b2World world;
    ContactBook book;
    // Events waiting for delivery, filled by collect after a step and by collect_leaving while
    // settling.
    std::vector<ContactBook::Event> events;
    // Indexed by collision layer: the layers that one may meet.
    std::vector<uint16> masks;
    b2Body* anchor = nullptr;  // the world end of hinges without a connected body
    // Holds enabled bodies only, one per object; owner_of and draw_pose walk up the parents
    // through it.
    std::unordered_map<const Object*, Body*> bodies_by_object;
};

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine), m(std::make_unique<Impl>(engine.content().project())) {}

// No Box2D object is destroyed one by one here, as the world frees them all along with itself.
// m_listed is cleared too because forget takes an unlisted component for one already dropped.
PhysicsWorld::~PhysicsWorld() {
    // The engine takes its objects down first; whatever is still listed loses its handles.
    for (Body* b : m_bodies) b->m_body = nullptr, b->m_listed = false;
    for (Collider* c : m_colliders) c->m_fixture = nullptr, c->m_carrier = nullptr, c->m_listed = false;
    for (HingeJoint* j : m_joints) j->m_joint = nullptr, j->m_listed = false;
}

Vec2 PhysicsWorld::gravity() const { return from_b2(m->world.GetGravity()); }
void PhysicsWorld::set_gravity(Vec2 gravity) { m->world.SetGravity(to_b2(gravity)); }
std::size_t PhysicsWorld::box2d_body_count() const { return static_cast<std::size_t>(m->world.GetBodyCount()); }

// ---- components announce themselves ----

void PhysicsWorld::enable(Body& b) {
    if (!b.m_listed) m_bodies.push_back(&b);
    b.m_listed = true;
    b.m_enabled = true;
    // A second Body enabled on the same object takes over the entry.
    m->bodies_by_object[&b.object()] = &b;
    m_dirty = true;
}

// The Box2D body lives on until the next settle, which destroys it and lets the colliders look for
// another owner.
void PhysicsWorld::disable(Body& b) {
    b.m_enabled = false;
    auto it = m->bodies_by_object.find(&b.object());
    // The entry may by now belong to another Body of the same object, which must keep it.
    if (it != m->bodies_by_object.end() && it->second == &b) m->bodies_by_object.erase(it);
    m_dirty = true;
}

void PhysicsWorld::forget(Body& b) {
    if (!b.m_listed) return;
    disable(b);
    // SayGoodbye clears the handles of the colliders and hinges that were attached.
    if (b.m_body) m->world.DestroyBody(b.m_body);
    b.m_body = nullptr;
    b.m_listed = false;
    m_bodies.erase(std::remove(m_bodies.begin(), m_bodies.end(), &b), m_bodies.end());
    // Also catches triggers that ride a carrier: their fixture was not on this body, but m_owner
    // still points to it and would dangle.
    for (Collider* c : m_colliders)
        if (c->m_owner == &b) {
            c->m_owner = nullptr;
            c->m_rebuild = true;
        }
}

void PhysicsWorld::enable(Collider& c) {
    // The id is given once and kept through disabling and enabling, so the pair keys of a collider
    // stay the same. 0 means none yet.
    if (!c.m_id) c.m_id = m_next_collider_id++;
    if (!c.m_listed) m_colliders.push_back(&c);
    c.m_listed = true;
    c.m_enabled = true;
    c.m_rebuild = true;
    m_dirty = true;
    // settle_collider shares this flag, so a collider's problems are reported once however often
    // it is switched on.
    if (!c.m_reported) {
        c.m_reported = true;
        std::vector<std::string> problems;
        physics_problems(c, m_engine.content().project(), problems);
        for (const auto& p : problems) EngineInternal::report(m_engine, object_where(c.object()) + ": " + p);
    }
}

// The fixture stays until the next settle, where collect_leaving also sends the Exit events.
// forget, in contrast, drops the pairs without any.
void PhysicsWorld::disable(Collider& c) {
    c.m_enabled = false;
    m_dirty = true;
}

void PhysicsWorld::forget(Collider& c) {
    if (!c.m_listed) return;
    if (c.m_fixture) {
        // Carriers have no user data, so null here means there is no Body whose mass needs
        // recomputing.
        if (auto* owner = reinterpret_cast<Body*>(c.m_fixture->GetBody()->GetUserData().pointer))
            owner->m_mass_dirty = true;
        c.m_fixture->GetBody()->DestroyFixture(c.m_fixture);
    }
    c.m_fixture = nullptr;
    if (c.m_carrier) m->world.DestroyBody(c.m_carrier);
    c.m_carrier = nullptr;
    // The book's pairs hold raw pointers to this collider and must not outlast it.
    m->book.forget(c);
    c.m_owner = nullptr;
    c.m_enabled = false;
    c.m_listed = false;
    m_colliders.erase(std::remove(m_colliders.begin(), m_colliders.end(), &c), m_colliders.end());
    m_dirty = true;
}

void PhysicsWorld::enable(HingeJoint& j) {
    if (!j.m_listed) m_joints.push_back(&j);
    j.m_listed = true;
    j.m_enabled = true;
    // Makes settle_joints build the joint anew from the current settings and pose.
    j.m_dirty = true;
    m_dirty = true;
    if (!j.m_reported) {
        j.m_reported = true;
        std::vector<std::string> problems;
        physics_problems(j, m_engine.content().project(), problems);
        for (const auto& p : problems) EngineInternal::report(m_engine, object_where(j.object()) + ": " + p);
    }
}

void PhysicsWorld::disable(HingeJoint& j) {
    j.m_enabled = false;
    m_dirty = true;
}

void PhysicsWorld::forget(HingeJoint& j) {
    if (!j.m_listed) return;
    // Box2D does not call SayGoodbye for a joint destroyed directly, so the handle is cleared by
    // hand below.
    if (j.m_joint) m->world.DestroyJoint(j.m_joint);
    j.m_joint = nullptr;
    j.m_listed = false;
    j.m_enabled = false;
    m_joints.erase(std::remove(m_joints.begin(), m_joints.end(), &j), m_joints.end());
}

// Walks the object and all its descendants with an explicit stack, since a new parent high up can
// change the owner of a collider far below.
void PhysicsWorld::hierarchy_changed(Object& object) {
    // Owners, shapes and who-meets-whom can all change: rebuild the colliders below.
    std::vector<Object*> stack{&object};
    bool any = false;
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        for (const auto& component : o->components())
            if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->m_listed) {
                c->m_rebuild = true;
                any = true;
            }
        for (Object* child : o->children()) stack.push_back(child);
    }
    if (any) m_dirty = true;
}

// ---- the step ----

void PhysicsWorld::step(float dt) {
    // Settling comes first so that the poses and forces below find their Box2D bodies.
    settle();
    follow_objects();
    apply_pending();
    // 8 velocity and 3 position iterations; BareWorld uses the same numbers so that both do
    // comparable work.
    m->world.Step(dt, 8, 3);
    // Force and torque last for one step, even for a body that had no Box2D body to receive them.
    // An impulse is cleared in apply_pending instead and waits until there is one.
    for (Body* b : m_bodies) {
        b->m_torque = 0.0f;
        b->m_force = {};
    }
    // Poses go back before events go out, so handlers see the objects where this step left them.
    write_back();
    m->book.collect(m->events);
    deliver_pending_events();
    // Applies what the handlers changed before the step returns.
    settle();
}

// alpha is the place between the last two steps that draw_pose shows: 0 gives the previous pose, 1
// the current one.
void PhysicsWorld::prepare_draw(float alpha) {
    m_alpha = alpha;
    settle();
}

void PhysicsWorld::settle() {
    // A handler may cause another settle while its event is being delivered. The inner call
    // returns and the outer loop picks the change up in its next round.
    if (m_settling) return;
    m_settling = true;
    for (int round = 0; round < kMaxSettleRounds; ++round) {
        settle_once();
        if (m->events.empty()) break;
        deliver_pending_events();
    }
    m_settling = false;
}

void PhysicsWorld::deliver_pending_events() {
    while (!m->events.empty()) {
        // The queue is swapped out because a handler may add events, which would invalidate the
        // loop over it. The outer loop then takes the added ones.
        std::vector<ContactBook::Event> events;
        events.swap(m->events);
        for (const auto& e : events) deliver(e, m->book, m_observer ? &m_observer : nullptr);
    }
}

// Returns whether there was anything to do. Without a raised flag or a difference found by the
// scans, Box2D is left alone.
bool PhysicsWorld::settle_once() {
    // Destruction is only marked on components; look for it, and for shapes whose
    // transforms changed, before deciding that nothing is to be done.
    bool dirty = m_dirty;
    for (std::size_t i = 0; !dirty && i < m_bodies.size(); ++i)
        dirty = m_bodies[i]->m_body && !body_in_play(*m_bodies[i], m_bodies[i]->m_enabled);
    // Unlike the loops around it, this one does not stop once dirty is set: each collider whose
    // shape inputs changed needs its own m_rebuild.
    for (Collider* c : m_colliders) {
        if (!c->m_enabled || c->m_rebuild) continue;
        if (!in_play(*c) || (c->m_shape_host &&
                             !same_shape_inputs(c->object(), *c->m_shape_host, c->m_shape_chain, c->m_shape_scale))) {
            c->m_rebuild = true;
            dirty = true;
        }
    }
    // Only a joint that exists can need letting go here; a wanted but missing one is made whenever
    // something else calls for settling.
    for (std::size_t i = 0; !dirty && i < m_joints.size(); ++i) {
        const HingeJoint& j = *m_joints[i];
        dirty = j.m_joint &&
                (j.pending_destroy() || j.object().pending_destroy() || (j.m_had_connected && !j.m_connected_body));
    }
    if (!dirty) return false;
    m_dirty = false;
    // Fixtures need their bodies, masses need the fixtures, and joints need both ends to exist, so
    // this order must hold.
    settle_bodies();
    settle_colliders();
    settle_masses();
    settle_joints();
    return true;
}

namespace {
// Scenes load with at most 256 bodies; what spawns at run time (halves, cannon balls, throws)
// stays far below this. Past it a frame would take seconds, so further bodies wait for room.
constexpr std::size_t kMaxLiveBodies = 1024;
}  // namespace

void PhysicsWorld::settle_bodies() {
    std::size_t live = 0;
    // Counts the bodies of Body components; carriers and the hinge anchor do not count toward the
    // limit.
    for (const Body* b : m_bodies) live += b->m_body != nullptr;
    for (Body* b : m_bodies) {
        if (!body_in_play(*b, b->m_enabled)) {
            if (b->m_body) {
                // The fixtures go with it (SayGoodbye); their colliders find a new owner below.
                m->world.DestroyBody(b->m_body);
                b->m_body = nullptr;
            }
            continue;
        }
        if (!b->m_body) {
            if (live >= kMaxLiveBodies) {
                // Reported once for the whole world, not once per waiting body.
                if (!m_body_limit_reported)
                    EngineInternal::report(m_engine, object_where(b->object()) + ": more than " +
                                                         std::to_string(kMaxLiveBodies) +
                                                         " bodies at once; it waits without one until others go");
                m_body_limit_reported = true;
                continue;
            }
            create_body(*b);
            ++live;
            continue;
        }
        if (b->m_type_dirty) {
            // SetType ends the body's contacts and Box2D finds them again in the next step. The
            // book sees the count go down and up, so a lasting touch brings no new event.
            b->m_body->SetType(to_b2(b->m_type));
            if (b->m_type == BodyType::Dynamic) b->m_body->SetBullet(b->m_bullet);
            // A static body stops; a velocity asked for with the change still applies.
            if (!b->m_velocity_dirty) b->m_velocity = from_b2(b->m_body->GetLinearVelocity());
            if (!b->m_spin_dirty) b->m_angular_velocity = b->m_body->GetAngularVelocity() * kRadToDeg;
            b->m_type_dirty = false;
            // SetType recomputes the mass from the shapes, so a mass set on the Body has to be
            // applied again.
            b->m_mass_dirty = true;
        }
        if (b->m_gravity_dirty) {
            b->m_body->SetGravityScale(b->m_gravity_scale);
            b->m_gravity_dirty = false;
        }
    }
}

// A value that is not usable stays at Box2D's default of 0, so the body is still created.
void PhysicsWorld::create_body(Body& b) {
    b2BodyDef d;
    const Vec2 p = b.object().position();
    const float r = b.object().rotation();
    d.type = to_b2(b.m_type);
    if (usable(p)) d.position = to_b2(p);
    if (usable(r)) d.angle = r * kDegToRad;
    if (usable(b.m_velocity)) d.linearVelocity = to_b2(b.m_velocity);
    if (usable(b.m_angular_velocity)) d.angularVelocity = b.m_angular_velocity * kDegToRad;
    d.linearDamping = b.m_linear_damping;
    d.angularDamping = b.m_angular_damping;
    d.fixedRotation = b.m_fixed_rotation;
    d.bullet = b.m_bullet && b.m_type == BodyType::Dynamic;
    d.gravityScale = b.m_gravity_scale;
    // Only bodies made here carry user data. This is how the code tells them from carriers.
    d.userData.pointer = reinterpret_cast<uintptr_t>(&b);
    b.m_body = m->world.CreateBody(&d);
    // With all three poses equal, follow_objects sees no move and draw_pose does not glide in from
    // somewhere else.
    b.m_synced_position = b.m_previous_position = b.m_current_position = p;
    b.m_synced_rotation = b.m_previous_rotation = b.m_current_rotation = r;
    // The definition already carried these values, so nothing is left to apply.
    b.m_type_dirty = b.m_velocity_dirty = b.m_spin_dirty = b.m_gravity_dirty = false;
    b.m_mass_dirty = true;
}

// Finds the nearest live body, from the collider's own object upward. A body that is disabled, or
// still waiting for its Box2D body, is passed over and a parent's body may take its place.
Body* PhysicsWorld::owner_of(const Collider& c) const {
    for (const Object* o = &c.object(); o; o = o->parent()) {
        auto it = m->bodies_by_object.find(o);
        if (it != m->bodies_by_object.end() && it->second->m_body && body_in_play(*it->second, it->second->m_enabled))
            return it->second;
    }
    return nullptr;
}

void PhysicsWorld::settle_colliders() {
    for (Collider* c : m_colliders) {
        if (!in_play(*c)) {
            // Once all three are cleared this branch is not entered again, so the collider leaves
            // only once.
            if (c->m_fixture || c->m_carrier || c->m_owner) {
                remove_fixture(*c, true);
                c->m_owner = nullptr;
                c->m_shape_host = nullptr;
                m->book.collect_leaving(*c, m->events);
            }
            continue;
        }
        settle_collider(*c);
    }
}

// Box2D does not call SayGoodbye for a fixture destroyed directly, so the handle is cleared here.
// The carrier can be kept when the next fixture will ride it again.
void PhysicsWorld::remove_fixture(Collider& c, bool with_carrier) {
    if (c.m_fixture) {
        b2Body* host = c.m_fixture->GetBody();
        if (auto* owner = reinterpret_cast<Body*>(host->GetUserData().pointer)) owner->m_mass_dirty = true;
        host->DestroyFixture(c.m_fixture);
        c.m_fixture = nullptr;
    }
    if (with_carrier && c.m_carrier) {
        m->world.DestroyBody(c.m_carrier);
        c.m_carrier = nullptr;
    }
}

// Decides which Box2D body should carry the collider's shape and rebuilds the fixture when the
// shape or that host changed. Otherwise it updates the fixture in place.
void PhysicsWorld::settle_collider(Collider& c) {
    const ProjectSettings& project = m_engine.content().project();
    Body* owner = owner_of(c);
    // Box2D reports nothing between two bodies that are not dynamic, so a trigger without
    // a dynamic body of its own rides a dynamic carrier and sees everything it overlaps.
    const bool on_carrier = !owner || (c.m_trigger && owner->m_type != BodyType::Dynamic);
    const b2BodyType carrier_type = c.m_trigger ? b2_dynamicBody : b2_staticBody;
    const bool owner_changed = owner != c.m_owner;
    c.m_owner = owner;

    // The body the fixture belongs on, or null when a carrier is needed and there is none of the
    // right type.
    b2Body* want =
        on_carrier ? (c.m_carrier && c.m_carrier->GetType() == carrier_type ? c.m_carrier : nullptr) : owner->m_body;
    if (!c.m_rebuild && c.m_fixture && c.m_fixture->GetBody() == want) {
        // A trigger may keep its carrier while its owner changes. ShouldCollide compares owners,
        // so the existing contacts have to be filtered again.
        if (owner_changed) c.m_fixture->Refilter();
        if (c.m_material_dirty) apply_material(c, project);
        return;
    }

    // A carrier of the right type is reused; one that is no longer needed or has the wrong type
    // goes with the fixture.
    remove_fixture(c, !on_carrier || !want);
    const Object& host_object = on_carrier ? c.object() : owner->object();
    // Remembers what the shape was made from; settle_once compares against it to notice a changed
    // transform.
    shape_inputs(c.object(), host_object, c.m_shape_chain, c.m_shape_scale);
    c.m_shape_host = &host_object;
    c.m_rebuild = false;
    c.m_material_dirty = false;
    Outline outline;
    // A collider without an outline is left without a fixture. The shortcut above needs a fixture,
    // so each later pass over the colliders tries again, but the problem is reported once.
    if (!outline_in(c, host_object, outline)) {
        if (!c.m_reported) {
            c.m_reported = true;
            std::vector<std::string> problems;
            physics_problems(c, project, problems);
            for (const auto& p : problems) EngineInternal::report(m_engine, object_where(c.object()) + ": " + p);
        }
        return;
    }
    if (on_carrier && !c.m_carrier) c.m_carrier = create_carrier(c.object(), carrier_type == b2_dynamicBody);
    b2Body* host = on_carrier ? c.m_carrier : owner->m_body;

    b2CircleShape circle;
    b2PolygonShape polygon;
    b2FixtureDef fd;
    if (outline.circle) {
        circle.m_p = to_b2(outline.center);
        circle.m_radius = outline.radius;
        fd.shape = &circle;
    } else {
        // Precondition: outline.count must not exceed b2_maxPolygonVertices, the size of this
        // array.
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < outline.count; ++i) points[i] = to_b2(outline.points[i]);
        polygon.Set(points, outline.count);
        fd.shape = &polygon;
    }
    // A carrier's mass is of no use: it is moved by hand and carries only this shape.
    fd.density = on_carrier ? 0.0f : c.m_density;
    fd.friction = c.m_friction;
    fd.restitution = c.m_bounciness;
    fd.isSensor = c.m_trigger;
    fd.filter = m->filter_for(c, project);
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    // Box2D copies the shape, so the local circle or polygon may go out of scope.
    c.m_fixture = host->CreateFixture(&fd);
    // Adding a fixture with density makes Box2D recompute the mass, which overrides a set one
    // until settle_masses runs.
    if (!on_carrier) owner->m_mass_dirty = true;
    // A sleeping body is not tested against a new shape that does not move by itself.
    WakeOverlapping wake;
    m->world.QueryAABB(&wake, c.m_fixture->GetAABB(0));
}

// User data stays empty, which marks the body as one without a Body component. With no gravity and
// fixed rotation, follow_objects is what moves it.
b2Body* PhysicsWorld::create_carrier(const Object& object, bool dynamic) {
    b2BodyDef d;
    d.type = dynamic ? b2_dynamicBody : b2_staticBody;
    if (usable(object.position())) d.position = to_b2(object.position());
    if (usable(object.rotation())) d.angle = object.rotation() * kDegToRad;
    d.gravityScale = 0.0f;
    d.fixedRotation = true;
    // Once asleep, a teleported carrier would report nothing.
    d.allowSleep = false;
    return m->world.CreateBody(&d);
}

// Changes the fixture in place and so keeps its contacts. It is reached only while the host stays
// the same; a trigger switch that needs another host goes through a rebuild.
void PhysicsWorld::apply_material(Collider& c, const ProjectSettings& project) {
    b2Fixture* f = c.m_fixture;
    // Turning a trigger solid or back reports nothing by itself (Box2D keeps the contact);
    // the contact book keeps the pair's identity across the change.
    f->SetSensor(c.m_trigger);
    f->SetFriction(c.m_friction);
    f->SetRestitution(c.m_bounciness);
    // A fixture on a carrier keeps density 0. SetDensity alone does not touch the body's mass,
    // hence the flag.
    if (!c.m_carrier && f->GetDensity() != c.m_density) {
        f->SetDensity(c.m_density);
        if (c.m_owner) c.m_owner->m_mass_dirty = true;
    }
    // The layer may have changed; setting the filter also makes Box2D check the existing contacts
    // again.
    f->SetFilterData(m->filter_for(c, project));
    c.m_material_dirty = false;
}

void PhysicsWorld::settle_masses() {
    for (Body* b : m_bodies) {
        // The flag stays up while there is no Box2D body to apply the mass to.
        if (!b->m_mass_dirty || !b->m_body) continue;
        b->m_mass_dirty = false;
        // The flag can be dropped here, because a later switch to Dynamic raises it again.
        if (b->m_body->GetType() != b2_dynamicBody) continue;
        // Starts afresh from the fixtures, so a mass set earlier is not scaled a second time.
        b->m_body->ResetMassData();
        b2MassData md;
        b->m_body->GetMassData(&md);
        // A mass of 0 or less means the shapes' densities decide.
        if (b->m_mass <= 0.0f) {
            // Box2D 2.4 leaves a body with no weighty shape at mass 0, and gravity then
            // pulls it nowhere; a dynamic body always falls, so it weighs 1 like a default mass.
            if (md.mass <= 0.0f) {
                md.mass = kShapelessMass;
                b->m_body->SetMassData(&md);
            }
            continue;
        }
        // A set mass keeps the shapes' centre and scales their inertia with it.
        const float centre = b2Dot(md.center, md.center);
        // Without any mass from shapes there is no ratio to scale by; k stays 1 and the inertia
        // stays 0.
        const float k = md.mass > 0.0f ? b->m_mass / md.mass : 1.0f;
        // Box2D gives the inertia about the body's origin, so it is shifted to the centre of mass,
        // scaled and shifted back. With mass 2, I 3, squared centre distance 1 and a set mass of
        // 6: (3 - 2) * 3 + 6 = 9.
        md.I = (md.I - md.mass * centre) * k + b->m_mass * centre;
        md.mass = b->m_mass;
        b->m_body->SetMassData(&md);
    }
}

void PhysicsWorld::settle_joints() {
    for (HingeJoint* j : m_joints) {
        Body* own = j->object().get<Body>();
        Body* other = j->m_connected_body.get();
        const bool own_ok = own && own->m_body && body_in_play(*own, own->m_enabled);
        // A hinge that was given a connected body and lost it must let go, not fall back to being
        // pinned to the world.
        const bool other_ok = j->m_had_connected
                                  ? other && other != own && other->m_body && body_in_play(*other, other->m_enabled)
                                  : true;
        const bool want = j->m_enabled && !j->pending_destroy() && !j->object().pending_destroy() && own_ok && other_ok;
        if (!want) {
            if (j->m_joint) m->world.DestroyJoint(j->m_joint);
            j->m_joint = nullptr;
            continue;
        }
        // A joint lost along with a destroyed body is null here, so it is made again once both
        // ends are back.
        if (j->m_joint && !j->m_dirty) continue;
        if (j->m_joint) m->world.DestroyJoint(j->m_joint);
        create_joint(*j, *own, j->m_had_connected ? other : nullptr);
    }
}

void PhysicsWorld::create_joint(HingeJoint& j, Body& own, Body* other) {
    // One static body at the origin serves all hinges pinned to the world. It is never moved, so
    // world coordinates are also its local ones.
    if (!other && !m->anchor) {
        b2BodyDef d;
        m->anchor = m->world.CreateBody(&d);
    }
    b2Body* a = own.m_body;
    b2Body* b = other ? other->m_body : m->anchor;
    const Vec2 world_anchor = j.object().to_world(j.m_anchor);
    b2RevoluteJointDef d;
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = a->GetLocalPoint(to_b2(world_anchor));
    // Both local anchors come from the same world point, so making the joint does not pull the
    // bodies.
    if (j.m_auto_connected_anchor)
        d.localAnchorB = b->GetLocalPoint(to_b2(world_anchor));
    else if (other)
        d.localAnchorB = b->GetLocalPoint(to_b2(other->object().to_world(j.m_connected_anchor)));
    else
        d.localAnchorB = to_b2(j.m_connected_anchor);
    // Box2D measures the joint angle as b minus a minus this reference. With a at 10 and b at 40
    // degrees the reference is 30 and the joint starts at 0, so the limits count from the present
    // pose.
    d.referenceAngle = b->GetAngle() - a->GetAngle();
    d.enableLimit = j.m_use_limits;
    d.lowerAngle = j.m_lower_angle * kDegToRad;
    d.upperAngle = j.m_upper_angle * kDegToRad;
    d.enableMotor = j.m_use_motor;
    d.motorSpeed = j.m_motor_speed * kDegToRad;
    d.maxMotorTorque = j.m_max_motor_torque;
    d.collideConnected = j.m_collide_connected;
    d.userData.pointer = reinterpret_cast<uintptr_t>(&j);
    j.m_joint = m->world.CreateJoint(&d);
    j.m_dirty = false;
}

// ---- poses ----

void PhysicsWorld::follow_objects() {
    auto teleport = [this](b2Body* body, Vec2 p, float r) {
        // An unusable pose is refused and the Box2D body stays where it was.
        if (!usable(p) || !usable(r)) return;
        body->SetTransform(to_b2(p), r * kDegToRad);
        if (body->GetType() == b2_dynamicBody) {
            body->SetAwake(true);
            return;
        }
        // A moved static or kinematic body does not wake what sleeps at its new place, so the
        // dynamic bodies there are woken by hand.
        WakeOverlapping wake;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) m->world.QueryAABB(&wake, f->GetAABB(i));
    };
    for (Body* b : m_bodies) {
        if (!b->m_body) continue;
        const Vec2 p = b->object().position();
        const float r = b->object().rotation();
        // The synced pose is what the object read back after the last step, so movement by physics
        // is not taken for a teleport.
        if (p == b->m_synced_position && r == b->m_synced_rotation) continue;
        teleport(b->m_body, p, r);
        // The previous pose is set as well, so drawing jumps to the new place and does not sweep
        // across the gap.
        b->m_synced_position = b->m_previous_position = b->m_current_position = p;
        b->m_synced_rotation = b->m_previous_rotation = b->m_current_rotation = r;
    }
    for (Collider* c : m_colliders) {
        if (!c->m_carrier) continue;
        const Vec2 p = c->object().position();
        const float r = c->object().rotation();
        // A carrier has no synced pose; its Box2D transform is compared with the object directly.
        const b2Transform& xf = c->m_carrier->GetTransform();
        if (p.x == xf.p.x && p.y == xf.p.y && r * kDegToRad == c->m_carrier->GetAngle()) continue;
        teleport(c->m_carrier, p, r);
    }
}

// Velocities are set before impulses so that an impulse adds to them: a velocity of 3 and an
// impulse of 4 on mass 2 give 5.
void PhysicsWorld::apply_pending() {
    for (Body* b : m_bodies) {
        b2Body* body = b->m_body;
        if (!body) continue;
        if (b->m_velocity_dirty && usable(b->m_velocity)) body->SetLinearVelocity(to_b2(b->m_velocity));
        if (b->m_spin_dirty && usable(b->m_angular_velocity))
            body->SetAngularVelocity(b->m_angular_velocity * kDegToRad);
        // Setting a velocity of zero does not wake a body in Box2D, so it is done explicitly.
        if (b->m_velocity_dirty || b->m_spin_dirty) body->SetAwake(true);
        // Cleared even when the value was not usable: it is dropped, not tried again.
        b->m_velocity_dirty = b->m_spin_dirty = false;
        // The test for zero matters, because applying a torque of 0 with the wake flag would keep
        // the body from ever sleeping.
        if (b->m_torque != 0.0f && usable(b->m_torque)) body->ApplyTorque(b->m_torque, true);
        if ((b->m_force.x != 0.0f || b->m_force.y != 0.0f) && usable(b->m_force))
            body->ApplyForceToCenter(to_b2(b->m_force), true);
        if ((b->m_impulse.x != 0.0f || b->m_impulse.y != 0.0f) && usable(b->m_impulse))
            body->ApplyLinearImpulseToCenter(to_b2(b->m_impulse), true);
        b->m_impulse = {};
    }
}

void PhysicsWorld::write_back() {
    for (Body* b : m_bodies) {
        const b2Body* body = b->m_body;
        if (!body) continue;
        // Done before the sleeping and static bodies are skipped, so that for them both poses
        // become equal and they are drawn at rest.
        b->m_previous_position = b->m_current_position;
        b->m_previous_rotation = b->m_current_rotation;
        b->m_velocity = from_b2(body->GetLinearVelocity());
        b->m_angular_velocity = body->GetAngularVelocity() * kRadToDeg;
        if (body->GetType() == b2_staticBody || !body->IsAwake()) continue;
        const Vec2 p = from_b2(body->GetPosition());
        const float r = body->GetAngle() * kRadToDeg;
        b->m_current_position = p;
        b->m_current_rotation = r;
        Object& o = b->object();
        o.set_position(p);
        o.set_rotation(r);
        // What the object reads back, so that only a script's move counts as one.
        b->m_synced_position = o.position();
        b->m_synced_rotation = o.rotation();
    }
}

// Gives the drawn pose of an object on a dynamic body, between the last two steps. On false,
// position and rotation are left untouched.
bool PhysicsWorld::draw_pose(const Object& object, Vec2& position, float& rotation) const {
    if (m->bodies_by_object.empty()) return false;
    for (const Object* o = &object; o; o = o->parent()) {
        auto it = m->bodies_by_object.find(o);
        if (it == m->bodies_by_object.end()) continue;
        const Body& b = *it->second;
        // The nearest enabled body decides: if it is static or kinematic, no body further up is
        // asked.
        if (!b.m_body || b.m_type != BodyType::Dynamic || !body_in_play(b, b.m_enabled)) return false;
        const Vec2 p = lerp(b.m_previous_position, b.m_current_position, m_alpha);
        // Box2D angles do not wrap at a full turn, so going from 350 to 370 passes through 360 and
        // not back through 0.
        const float r = lerp(b.m_previous_rotation, b.m_current_rotation, m_alpha);
        if (o == &object) {
            position = p;
            rotation = r;
            return true;
        }
        // Riding the body: keep the pose relative to the body's object.
        const Vec2 relative = rotate(object.position() - o->position(), -o->rotation());
        position = p + rotate(relative, r);
        // With the body's object at 90, this object at 100 and the body drawn at 85, the result is
        // 95.
        rotation = r + (object.rotation() - o->rotation());
        return true;
    }
    return false;
}

// ---- benchmarks ----

namespace {
// A copy of a Box2D world's bodies and fixtures without joints, user data or listeners, so
// stepping it runs no game code. Contacts go by the filter bits alone here, without the ownership
// rules of ShouldCollide.
class BareWorld final : public PhysicsWorld::Snapshot {
public:
    explicit BareWorld(const b2World& source) : m_world(source.GetGravity()) {
        for (const b2Body* from = source.GetBodyList(); from; from = from->GetNext()) {
            b2BodyDef d;
            d.type = from->GetType();
            d.position = from->GetPosition();
            d.angle = from->GetAngle();
            d.linearVelocity = from->GetLinearVelocity();
            d.angularVelocity = from->GetAngularVelocity();
            d.linearDamping = from->GetLinearDamping();
            d.angularDamping = from->GetAngularDamping();
            d.gravityScale = from->GetGravityScale();
            d.fixedRotation = from->IsFixedRotation();
            d.bullet = from->IsBullet();
            d.allowSleep = from->IsSleepingAllowed();
            d.awake = from->IsAwake();
            b2Body* to = m_world.CreateBody(&d);
            for (const b2Fixture* f = from->GetFixtureList(); f; f = f->GetNext()) {
                b2FixtureDef fd;
                fd.shape = f->GetShape();
                fd.density = f->GetDensity();
                fd.friction = f->GetFriction();
                fd.restitution = f->GetRestitution();
                fd.isSensor = f->IsSensor();
                fd.filter = f->GetFilterData();
                to->CreateFixture(&fd);
            }
            b2MassData md;
            from->GetMassData(&md);
            // Comes after the fixtures, because creating them recomputes the mass from density and
            // would lose a set mass.
            if (d.type == b2_dynamicBody) to->SetMassData(&md);
        }
    }
    void step(float dt) override { m_world.Step(dt, 8, 3); }
    // Includes carriers and the hinge anchor, as they are bodies of the source world too.
    std::size_t body_count() const override { return static_cast<std::size_t>(m_world.GetBodyCount()); }

private:
    b2World m_world;
};
}  // namespace

// Nothing is shared with the live world, so stepping the snapshot does not move the game's
// objects.
std::unique_ptr<PhysicsWorld::Snapshot> PhysicsWorld::snapshot() const { return std::make_unique<BareWorld>(m->world); }

}  // namespace nk
