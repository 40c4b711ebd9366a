#pragma once

#include "platform/math.h"
#include "platform/ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nk {

class Component;
class Engine;

// Local transform: position and depth relative to the parent, rotation about the depth
// axis in degrees (counter-clockwise), scale.
struct Transform {
    Vec2 position;
    float z = 0.0f;
    float rotation = 0.0f;
    Vec2 scale{1.0f, 1.0f};
};

// A scene object: name, tag, active flag, transform, place in the hierarchy, components.
// Objects are created and destroyed through the Engine; destruction is deferred to the
// end of the frame.
class Object final : public Tracked {
public:
    Object(Engine& engine, std::string name);
    ~Object() override;

    Engine& engine() const { return *m_engine; }

    std::string name;
    std::string tag = "Untagged";

    // Active flags: own and effective (own and every ancestor's).
    bool active_self() const { return m_active_self; }
    bool active() const;
    void set_active(bool on);

    // Hierarchy. set_parent keeps the world transform unless keep_world is false.
    Object* parent() const { return m_parent; }
    const std::vector<Object*>& children() const { return m_children; }
    void set_parent(Object* parent, bool keep_world = true);
    bool is_descendant_of(const Object* ancestor) const;
    // Child by name, or a path of names "a/b/c".
    Object* find_child(std::string_view path) const;

    // Transform, local and world.
    Transform& local() { return m_local; }
    const Transform& local() const { return m_local; }
    Vec2 position() const;
    void set_position(Vec2 world);
    float z() const;
    void set_z(float world_z);
    Vec3 position3() const {
        const Vec2 p = position();
        return {p.x, p.y, z()};
    }
    void set_position3(Vec3 p) {
        set_position(p.xy());
        set_z(p.z);
    }
    float rotation() const;
    void set_rotation(float world_degrees);
    Vec2 world_scale() const;
    // Point and direction conversions between this object's local space and the world.
    Vec2 to_world(Vec2 local_point) const;
    Vec2 to_local(Vec2 world_point) const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    template <class T>
    T* get() const;
    template <class T>
    T* get_in_children(bool include_inactive = false) const;
    template <class T>
    void get_all(std::vector<T*>& out) const;
    template <class T, class... Args>
    T* add(Args&&... args);
    Component* add_component(std::unique_ptr<Component> component);

    bool pending_destroy() const { return m_pending_destroy; }
    bool persistent() const { return m_persistent; }
    bool awoken() const { return m_awoken; }

    // Monotonic creation number; gives a stable order across the scene.
    unsigned long long serial() const { return m_serial; }

private:
    friend class Engine;
    friend class EngineInternal;
    friend class SceneLoader;

    Engine* m_engine;
    Object* m_parent = nullptr;
    std::vector<Object*> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Transform m_local;
    bool m_active_self = true;
    bool m_awoken = false;
    bool m_pending_destroy = false;
    bool m_persistent = false;
    bool m_hidden = false;  // engine-owned holder of templates; never listed
    unsigned long long m_serial = 0;
};

}  // namespace nk

#include "platform/component.h"

namespace nk {

template <class T>
T* Object::get() const {
    for (const auto& c : m_components)
        if (!c->pending_destroy())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* Object::get_in_children(bool include_inactive) const {
    if (!include_inactive && !active()) return nullptr;
    if (T* t = get<T>()) return t;
    for (Object* child : m_children)
        if (T* t = child->get_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
void Object::get_all(std::vector<T*>& out) const {
    for (const auto& c : m_components)
        if (!c->pending_destroy())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T, class... Args>
T* Object::add(Args&&... args) {
    return static_cast<T*>(add_component(std::make_unique<T>(std::forward<Args>(args)...)));
}

}  // namespace nk
