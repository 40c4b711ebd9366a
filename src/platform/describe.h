#pragma once

#include "platform/math.h"
#include "platform/ref.h"
#include "platform/sequence.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace nk {

class Component;
class Engine;
class Object;

// Named content, checked against the content library when a scene loads.
struct Art {
    std::string name;
    friend bool operator==(const Art&, const Art&) = default;
};
struct Sound {
    std::string name;
    friend bool operator==(const Sound&, const Sound&) = default;
};
struct AnimationName {
    std::string name;
    friend bool operator==(const AnimationName&, const AnimationName&) = default;
};
struct TemplateName {
    std::string name;
    friend bool operator==(const TemplateName&, const TemplateName&) = default;
};

enum class ContentKind { Art, Sound, Animation, Template };

// What a field reader may ask of the loader while a file is read.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Reports one problem with the value at `path` (a field path such as "knifecount"
    // or "library[2]"); the loader adds the file and object.
    virtual void error(const std::string& path, const std::string& message) = 0;
    // References are resolved once every object of the file exists. `assign` receives the
    // object (or nullptr for an explicit null) and returns an error message or "".
    virtual void resolve_later(const nlohmann::json& value, const std::string& path,
                               std::function<std::string(Object*)> assign) = 0;
    virtual bool has_content(ContentKind kind, const std::string& name) const = 0;
};

// Maps objects and components of a copied tree to their copies; others map to themselves.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    virtual Tracked* remap(Tracked* original) const = 0;
};

// How one C++ type of field is read from content, written to traces and copied.
class FieldType {
public:
    virtual ~FieldType() = default;
    virtual std::string expected() const = 0;  // "an integer", "a reference to GOD"
    virtual nlohmann::json schema() const = 0;
    virtual void read(void* dst, const nlohmann::json& value, LoadContext& ctx, const std::string& path) const = 0;
    virtual nlohmann::json write(const void* src) const = 0;
    virtual void copy(void* dst, const void* src, const CopyContext& ctx) const = 0;
};

std::string json_brief(const nlohmann::json& value);  // short rendering for messages

template <class V>
const FieldType& field_type();

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    std::function<void*(Component&)> access;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    bool engine_component = false;

    const FieldInfo* field(std::string_view field_name) const;
    const MethodInfo* method(std::string_view method_name) const;
};

// Builds a ClassInfo from a class's static describe function:
//
//     static void describe(Describer<GOD>& d) {
//         d.field("knifecount", &GOD::knifecount).method("Goal", &GOD::Goal);
//     }
template <class T>
class Describer {
public:
    explicit Describer(ClassInfo& info) : m_info(info) {}

    template <class V, class C>
    Describer& field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        m_info.fields.push_back(FieldInfo{std::move(name), &field_type<V>(),
                                          [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); }});
        return *this;
    }

    // The fields a base class describes, in its order. Its methods are not taken: a class
    // that hides one of them must offer its own.
    template <class Base>
    Describer& fields_of() {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
        ClassInfo base;
        Describer<Base> d(base);
        Base::describe(d);
        // The base's accessors cast the component to Base, which a T is.
        for (FieldInfo& f : base.fields) m_info.fields.push_back(std::move(f));
        return *this;
    }

    // An enumeration stored as its name in content.
    template <class E, class C>
    Describer& enum_field(std::string name, E C::*member, std::vector<std::pair<std::string, E>> names);

    template <class C>
    Describer& method(std::string name, void (C::*fn)()) {
        m_info.methods.push_back(MethodInfo{std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    // A timed sequence called by name: the call starts it on the behaviour.
    template <class C>
    Describer& method(std::string name, Sequence (C::*fn)()) {
        m_info.methods.push_back(MethodInfo{std::move(name), [fn](Component& c) {
                                                T& t = static_cast<T&>(c);
                                                t.start_sequence((t.*fn)());
                                            }});
        return *this;
    }

private:
    ClassInfo& m_info;
};

// What one run of the game keeps from scene load to scene load for as long as it runs
// (tries, unsaved points, once-only flags). The game derives its own and names it in the
// registry; each Engine makes a fresh one, so a new run, and each test, starts clean
// with no reset to remember.
class RunData {
public:
    virtual ~RunData() = default;
};

// Every class the content may name. Registration is explicit: one function per folder.
class Registry {
public:
    template <class T>
    ClassInfo& add(std::string name, bool engine_component = false) {
        auto info = std::make_unique<ClassInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        info->engine_component = engine_component;
        Describer<T> d(*info);
        T::describe(d);
        return insert(std::move(info));
    }

    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return m_classes; }

    // The run data each Engine starts with; a plain RunData when the game names none.
    template <class T>
    void set_run_data() {
        static_assert(std::is_base_of_v<RunData, T>);
        m_make_run_data = [] { return std::unique_ptr<RunData>(new T()); };
    }
    std::unique_ptr<RunData> make_run_data() const;

    // Game code every frame runs once, after the frame's taps and button presses and before
    // the behaviours' fixed steps and updates (the game's keyboard shortcuts).
    void set_frame_hook(std::function<void(Engine&)> hook) { m_frame_hook = std::move(hook); }
    const std::function<void(Engine&)>& frame_hook() const { return m_frame_hook; }

private:
    ClassInfo& insert(std::unique_ptr<ClassInfo> info);
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    std::function<std::unique_ptr<RunData>()> m_make_run_data;
    std::function<void(Engine&)> m_frame_hook;
};

// Reads the class name registered for a C++ type, for messages; "" when unregistered.
std::string registered_name(std::type_index type);
void set_name_lookup(const Registry* registry);

}  // namespace nk

#include "platform/field_types.h"
