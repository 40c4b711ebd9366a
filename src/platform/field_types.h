/*
 * Moves the described fields of components between C++ memory and JSON, and from one object tree
 * to a copy of it, through untyped pointers to the fields. field_type<V>() asks FieldTypeOf<V> for
 * the one shared type object of V, and a list calls it again for its elements, so supported types
 * nest. Plain values are self-contained, while references depend on other objects: a component
 * reference is read by leaving a callback with the load context, and a copied reference is looked
 * up through the copy context. Memory that a reference is read into must therefore stay at its
 * address until that callback has run.
 */
#pragma once

// Field types for the describe() system. Included from describe.h; not for direct use.

#include "platform/describe.h"
#include "platform/object.h"

#include <cstdint>
#include <vector>

namespace nk {

namespace detail {

// Scalars, vectors, colours, strings and content names: one class per type,
// defined in describe.cpp.
class IntType final : public FieldType {
public:
    // Worded to follow "expected " in an error message. A list puts it after its own words, so a
    // std::vector<int> field expects "a list of an integer".
    std::string expected() const override { return "an integer"; }
    nlohmann::json schema() const override { return {{"type", "integer"}}; }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override { return *static_cast<const int*>(src); }
    // A plain value means the same in any tree, so the copy context is ignored here. The reference
    // types use it, and lists pass it on because their elements may be references.
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<int*>(dst) = *static_cast<const int*>(src);
    }
};

class FloatType final : public FieldType {
public:
    std::string expected() const override { return "a number"; }
    nlohmann::json schema() const override { return {{"type", "number"}}; }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override;
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<float*>(dst) = *static_cast<const float*>(src);
    }
};

class BoolType final : public FieldType {
public:
    std::string expected() const override { return "true or false"; }
    nlohmann::json schema() const override { return {{"type", "boolean"}}; }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override { return *static_cast<const bool*>(src); }
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<bool*>(dst) = *static_cast<const bool*>(src);
    }
};

class StringType final : public FieldType {
public:
    std::string expected() const override { return "a string"; }
    nlohmann::json schema() const override { return {{"type", "string"}}; }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override { return *static_cast<const std::string*>(src); }
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src);
    }
};

class Vec2Type final : public FieldType {
public:
    std::string expected() const override { return "a 2D vector [x, y]"; }
    nlohmann::json schema() const override;
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override;
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<Vec2*>(dst) = *static_cast<const Vec2*>(src);
    }
};

class Vec3Type final : public FieldType {
public:
    std::string expected() const override { return "a 3D vector [x, y, z]"; }
    nlohmann::json schema() const override;
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override;
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<Vec3*>(dst) = *static_cast<const Vec3*>(src);
    }
};

class ColorType final : public FieldType {
public:
    std::string expected() const override { return "a colour [r, g, b, a] (0..1) or \"#rrggbb[aa]\""; }
    nlohmann::json schema() const override;
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override;
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<Color*>(dst) = *static_cast<const Color*>(src);
    }
};

// Art, Sound, AnimationName, TemplateName: a string checked against the content library.
std::string content_name_expected(ContentKind kind);
void read_content_name(std::string& dst, ContentKind kind, const nlohmann::json& v, LoadContext& ctx,
                       const std::string& path);

// N needs a string member called name: read and write touch just that, while copy assigns the
// whole N.
template <class N>
class ContentNameType final : public FieldType {
public:
    explicit ContentNameType(ContentKind kind) : m_kind(kind) {}
    std::string expected() const override { return content_name_expected(m_kind); }
    nlohmann::json schema() const override { return {{"type", "string"}}; }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override {
        read_content_name(static_cast<N*>(dst)->name, m_kind, v, ctx, path);
    }
    nlohmann::json write(const void* src) const override { return static_cast<const N*>(src)->name; }
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<N*>(dst) = *static_cast<const N*>(src);
    }

private:
    ContentKind m_kind;
};

nlohmann::json reference_schema();
// A null object stands for an empty reference. Plain object references pass an empty class name;
// component references pass the name of the class to look for on the object.
nlohmann::json write_reference(const Object* object, const std::string& class_name);

class ObjectRefType final : public FieldType {
public:
    std::string expected() const override { return "an object reference"; }
    nlohmann::json schema() const override { return reference_schema(); }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override;
    nlohmann::json write(const void* src) const override {
        return write_reference(static_cast<const Ref<Object>*>(src)->get(), "");
    }
    // Assigning the source reference as it is would leave the copied tree pointing into the
    // original one. The target goes through remap even when it is null, and the result is cast to
    // Object* unchecked.
    void copy(void* dst, const void* src, const CopyContext& ctx) const override {
        auto* to = static_cast<Ref<Object>*>(dst);
        *to = Ref<Object>(static_cast<Object*>(ctx.remap(static_cast<const Ref<Object>*>(src)->get())));
    }
};

template <class T>
class ComponentRefType final : public FieldType {
public:
    std::string expected() const override { return "a reference to " + class_name(); }
    nlohmann::json schema() const override { return reference_schema(); }
    // The JSON is not interpreted here: the target object may not be known yet, so the value and
    // its path go to the context with a callback that finishes the job. The callback holds the raw
    // address of the field, so the component, or the vector the field sits in, must not move or go
    // away before it runs.
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override {
        auto* ref = static_cast<Ref<T>*>(dst);
        // The returned string is the error text, and an empty one means success.
        ctx.resolve_later(v, path, [ref](Object* o) -> std::string {
            // No object is a valid outcome: the reference is cleared and nothing is reported.
            if (!o) {
                *ref = nullptr;
                return "";
            }
            T* c = o->template get<T>();
            // The reference is left as it was when the object lacks the component. class_name is
            // static, so the callback does not need to capture this type object.
            if (!c) return "object \"" + o->name + "\" has no " + class_name();
            *ref = c;
            return "";
        });
    }
    // A component is written by way of its owning object plus the class name, mirroring read,
    // which starts from an object and looks T up on it.
    nlohmann::json write(const void* src) const override {
        const T* c = static_cast<const Ref<T>*>(src)->get();
        return write_reference(c ? &c->object() : nullptr, class_name());
    }
    // The cast back to T* is unchecked, so remap has to answer a component with one of the same
    // class, or with null.
    void copy(void* dst, const void* src, const CopyContext& ctx) const override {
        T* original = static_cast<const Ref<T>*>(src)->get();
        *static_cast<Ref<T>*>(dst) = Ref<T>(static_cast<T*>(ctx.remap(original)));
    }

private:
    // Looked up on every call instead of being stored, so the class may be registered after this
    // type object was made. An unregistered class reads as "a reference to a component".
    static std::string class_name() {
        std::string n = registered_name(typeid(T));
        return n.empty() ? "a component" : n;
    }
};

// V needs a default constructor, for resize, and cannot be bool: elements are read and copied
// through their addresses, and the packed std::vector<bool> has no addressable elements.
template <class V>
class ListType final : public FieldType {
public:
    std::string expected() const override { return "a list of " + element().expected(); }
    // The element's schema is nested inside, so a std::vector<int> gives an array whose items have
    // type integer.
    nlohmann::json schema() const override { return {{"type", "array"}, {"items", element().schema()}}; }
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override {
        auto* list = static_cast<std::vector<V>*>(dst);
        // Checked before the list is touched, so a value of the wrong kind leaves the old contents
        // in place.
        if (!v.is_array()) {
            ctx.error(path, "expected " + expected() + ", got " + json_brief(v));
            return;
        }
        // Elements are read in place; references keep pointers into the vector, so size it first.
        list->clear();
        // Elements start out value-initialised. One whose read fails without writing keeps that
        // value and its place, so list indexes still match the JSON.
        list->resize(v.size());
        // The index joins the path so an error names the exact element: the third entry of
        // "points" is "points[2]", and in a nested list its first entry is "points[2][0]".
        for (std::size_t i = 0; i < v.size(); ++i)
            element().read(&(*list)[i], v[i], ctx, path + "[" + std::to_string(i) + "]");
    }
    nlohmann::json write(const void* src) const override {
        // A default json value is null, so starting from an explicit array is what makes an empty
        // list come out as [].
        nlohmann::json out = nlohmann::json::array();
        for (const V& e : *static_cast<const std::vector<V>*>(src)) out.push_back(element().write(&e));
        return out;
    }
    // Copies element by element with the context, because assigning the vectors would skip the
    // remapping of references. Source and destination must be different vectors: the clear would
    // otherwise empty the source before it is read.
    void copy(void* dst, const void* src, const CopyContext& ctx) const override {
        const auto& from = *static_cast<const std::vector<V>*>(src);
        auto& to = *static_cast<std::vector<V>*>(dst);
        to.clear();
        to.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) element().copy(&to[i], &from[i], ctx);
    }

private:
    // Any V with a FieldTypeOf works here, including another vector.
    static const FieldType& element() { return field_type<V>(); }
};

// The name table is searched from the front in both directions. With "left" and "west" both
// standing for the same value, either one is read, but "left" is written if it is listed first.
template <class E>
class EnumType final : public FieldType {
public:
    explicit EnumType(std::vector<std::pair<std::string, E>> names) : m_names(std::move(names)) {}
    std::string expected() const override {
        std::string s = "one of";
        // The first name gets a space before it and later ones a comma, giving: one of "left",
        // "right".
        for (std::size_t i = 0; i < m_names.size(); ++i) s += (i ? ", \"" : " \"") + m_names[i].first + "\"";
        return s;
    }
    nlohmann::json schema() const override {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& [n, e] : m_names) values.push_back(n);
        return {{"enum", values}};
    }
    // Names must match exactly, including case, and the enum's number is not accepted in place of
    // its name.
    void read(void* dst, const nlohmann::json& v, LoadContext& ctx, const std::string& path) const override {
        if (v.is_string())
            for (const auto& [n, e] : m_names)
                if (n == v.get<std::string>()) {
                    *static_cast<E*>(dst) = e;
                    return;
                }
        // Reached both by a value that is not a string and by an unknown name; the field keeps its
        // earlier value.
        ctx.error(path, "expected " + expected() + ", got " + json_brief(v));
    }
    nlohmann::json write(const void* src) const override {
        for (const auto& [n, e] : m_names)
            if (e == *static_cast<const E*>(src)) return n;
        // A value that is absent from the table has no name to write, so it becomes JSON null.
        return nullptr;
    }
    void copy(void* dst, const void* src, const CopyContext&) const override {
        *static_cast<E*>(dst) = *static_cast<const E*>(src);
    }

private:
    std::vector<std::pair<std::string, E>> m_names;
};

}  // namespace detail

// Being declared without a definition, it stops the build for an unsupported type instead of
// letting the field fail at load time.
template <class V>
struct FieldTypeOf;  // no field type for this C++ type: add one or use a supported type

template <>
struct FieldTypeOf<int> {
    // The static is built on first use and lasts until the program ends, so callers may keep its
    // address. The same pattern serves the specialisations below.
    static const FieldType& get() {
        static detail::IntType t;
        return t;
    }
};
template <>
struct FieldTypeOf<float> {
    static const FieldType& get() {
        static detail::FloatType t;
        return t;
    }
};
template <>
struct FieldTypeOf<bool> {
    static const FieldType& get() {
        static detail::BoolType t;
        return t;
    }
};
template <>
struct FieldTypeOf<std::string> {
    static const FieldType& get() {
        static detail::StringType t;
        return t;
    }
};
template <>
struct FieldTypeOf<Vec2> {
    static const FieldType& get() {
        static detail::Vec2Type t;
        return t;
    }
};
template <>
struct FieldTypeOf<Vec3> {
    static const FieldType& get() {
        static detail::Vec3Type t;
        return t;
    }
};
template <>
struct FieldTypeOf<Color> {
    static const FieldType& get() {
        static detail::ColorType t;
        return t;
    }
};
template <>
struct FieldTypeOf<Art> {
    // The name type and its ContentKind are tied together here. A mismatched pair would still
    // compile, but would check names against the wrong kind of content.
    static const FieldType& get() {
        static detail::ContentNameType<Art> t(ContentKind::Art);
        return t;
    }
};
template <>
struct FieldTypeOf<Sound> {
    static const FieldType& get() {
        static detail::ContentNameType<Sound> t(ContentKind::Sound);
        return t;
    }
};
template <>
struct FieldTypeOf<AnimationName> {
    static const FieldType& get() {
        static detail::ContentNameType<AnimationName> t(ContentKind::Animation);
        return t;
    }
};
template <>
struct FieldTypeOf<TemplateName> {
    static const FieldType& get() {
        static detail::ContentNameType<TemplateName> t(ContentKind::Template);
        return t;
    }
};
// This full specialisation wins over the general Ref<T> below, which would treat Object as a
// component and look it up on an object.
template <>
struct FieldTypeOf<Ref<Object>> {
    static const FieldType& get() {
        static detail::ObjectRefType t;
        return t;
    }
};
// T has to be a component class: its type object calls object() on it and finds it with
// Object::get<T>().
template <class T>
struct FieldTypeOf<Ref<T>> {
    static const FieldType& get() {
        static detail::ComponentRefType<T> t;
        return t;
    }
};
template <class V>
struct FieldTypeOf<std::vector<V>> {
    static const FieldType& get() {
        static detail::ListType<V> t;
        return t;
    }
};

template <class V>
const FieldType& field_type() {
    return FieldTypeOf<V>::get();
}

// C is deduced apart from T because a pointer to an inherited member has the base class's type;
// this lets T describe an enum field declared in its base.
template <class T>
template <class E, class C>
Describer<T>& Describer<T>::enum_field(std::string name, E C::*member, std::vector<std::pair<std::string, E>> names) {
    // One type object per field; the registry keeps it alive with the class.
    static std::vector<std::unique_ptr<FieldType>> keep;
    // Each type object is allocated on its own, so growth of the vector moves the owning pointers
    // but not the objects, and the raw pointer stored in the field info stays valid.
    keep.push_back(std::make_unique<detail::EnumType<E>>(std::move(names)));
    // The accessor casts the component to T without a check, so it must be given only components
    // of the class being described.
    m_info.fields.push_back(FieldInfo{std::move(name), keep.back().get(),
                                      [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); }});
    return *this;
}

}  // namespace nk
