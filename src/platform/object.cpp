/*
 * Keeps the scene tree and its transforms. An object stores only values relative to its parent;
 * world values are worked out by walking the parent links on each call, so nothing cached can go
 * stale when an ancestor moves. World setters do the reverse and store the matching local value.
 * Changes of parent or effective activity are finished in the tree first and then passed to the
 * engine through EngineInternal.
 */
#include "platform/object.h"

#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"

#include <algorithm>

namespace nk {

Engine& Component::engine() const { return m_object->engine(); }

bool Component::live() const { return !m_pending_destroy && m_object->active() && !m_object->pending_destroy(); }

Object::Object(Engine& engine, std::string object_name) : name(std::move(object_name)), m_engine(&engine) {}

Object::~Object() = default;

bool Object::active() const {
    for (const Object* o = this; o; o = o->m_parent)
        if (!o->m_active_self) return false;
    return true;
}

// The engine hears only of a change in the effective state. Under an inactive parent the own flag
// flips, but active() is false before and after, so no call is made.
void Object::set_active(bool on) {
    if (m_active_self == on) return;
    const bool was = active();
    m_active_self = on;
    const bool now = active();
    if (was != now) EngineInternal::activation_changed(*m_engine, *this, now);
}

// The walk starts at the parent, so an object is not its own descendant.
bool Object::is_descendant_of(const Object* ancestor) const {
    for (const Object* o = m_parent; o; o = o->m_parent)
        if (o == ancestor) return true;
    return false;
}

void Object::set_parent(Object* new_parent, bool keep_world) {
    // Parenting to itself or to a descendant would close a loop, and the walks up m_parent would
    // never end.
    if (new_parent == m_parent || new_parent == this || (new_parent && new_parent->is_descendant_of(this))) return;
    const bool was_active = active();
    // World values must be read before the relink, because the getters go through m_parent.
    const Vec2 world_pos = position();
    const float world_z = z();
    const float world_rot = rotation();
    const Vec2 world_scl = world_scale();
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = new_parent;
    // The object becomes the last child, which matters to searches that take the first match.
    if (m_parent) m_parent->m_children.push_back(this);
    if (keep_world) {
        // These setters convert through m_parent, so they must run after it points to the new
        // parent.
        set_position(world_pos);
        set_z(world_z);
        set_rotation(world_rot);
        // Undoes the product world_scale() forms: world scale 3 under a parent scale of 2 gives
        // local 1.5. A zero parent scale cannot be divided out, so the world value is stored as it
        // is.
        const Vec2 ps = m_parent ? m_parent->world_scale() : Vec2{1, 1};
        m_local.scale = {ps.x != 0 ? world_scl.x / ps.x : world_scl.x, ps.y != 0 ? world_scl.y / ps.y : world_scl.y};
    }
    const bool now_active = active();
    if (was_active != now_active) EngineInternal::activation_changed(*m_engine, *this, now_active);
    EngineInternal::hierarchy_changed(*m_engine, *this);
}

// Each step takes the first matching child and never goes back: with two children "a", of which
// only the second holds "b", "a/b" finds nothing. An empty path gives this object.
Object* Object::find_child(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (const Object* c : at->m_children)
            if (c->name == part && !c->m_pending_destroy) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Object*>(at);
}

// World transforms compose parent * local: scale, then rotate, then translate.
Vec2 Object::to_world(Vec2 p) const {
    for (const Object* o = this; o; o = o->m_parent) {
        const Transform& t = o->m_local;
        // With scale (2, 1), rotation 90 and position (5, 0), the point (1, 0) becomes (2, 0),
        // then (0, 2), then (5, 2).
        p = rotate({p.x * t.scale.x, p.y * t.scale.y}, t.rotation) + t.position;
    }
    return p;
}

Vec2 Object::to_local(Vec2 world) const {
    // Undo the ancestors from the root down, then this object's own transform.
    std::vector<const Object*> chain;
    for (const Object* o = this; o; o = o->m_parent) chain.push_back(o);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform& t = (*it)->m_local;
        // The steps of to_world in reverse order: (5, 2) goes back to (0, 2), (2, 0) and (1, 0).
        world = rotate(world - t.position, -t.rotation);
        // A zero scale flattens its axis and the original coordinate is lost, so 0 stands in for
        // it.
        world = {t.scale.x != 0 ? world.x / t.scale.x : 0.0f, t.scale.y != 0 ? world.y / t.scale.y : 0.0f};
    }
    return world;
}

// The local position is already in the parent's space, so the conversion starts at the parent;
// starting here would apply this object's own transform too.
Vec2 Object::position() const { return m_parent ? m_parent->to_world(m_local.position) : m_local.position; }

void Object::set_position(Vec2 world) { m_local.position = m_parent ? m_parent->to_local(world) : world; }

float Object::z() const { return m_parent ? m_parent->z() + m_local.z : m_local.z; }

void Object::set_z(float world_z) { m_local.z = m_parent ? world_z - m_parent->z() : world_z; }

// A plain sum that is not wrapped: 270 under 180 reads 450.
float Object::rotation() const { return m_parent ? m_parent->rotation() + m_local.rotation : m_local.rotation; }

void Object::set_rotation(float world_degrees) {
    m_local.rotation = m_parent ? world_degrees - m_parent->rotation() : world_degrees;
}

Vec2 Object::world_scale() const {
    Vec2 s = m_local.scale;
    for (const Object* o = m_parent; o; o = o->m_parent) s = {s.x * o->m_local.scale.x, s.y * o->m_local.scale.y};
    return s;
}

Component* Object::add_component(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Stored before attach, so that the object already owns the component when the engine sees it.
    // The returned pointer does not own it.
    m_components.push_back(std::move(component));
    EngineInternal::attach(*m_engine, *this, *c, nullptr);
    return c;
}

}  // namespace nk
