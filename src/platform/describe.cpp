/*
 * Converts described fields to and from JSON and keeps the classes that can be found by name or
 * type. A read method gets an untyped pointer to the field and either stores a complete value or
 * reports an error with the field's path and leaves the field as it was, so loading can go on past
 * bad values. Object references are not set at once: the load context gets a callback that fills
 * them in. Registering a class also enters its name in one map shared by the whole program, which
 * registered_name reads without needing a Registry.
 */
#include "platform/describe.h"

#include <cmath>
#include <limits>
#include <map>

namespace nk {

using nlohmann::json;

std::string json_brief(const json& value) {
    std::string s = value.dump();
    // 37 characters plus three dots make 40, so a shortened text is as long as the longest one
    // left whole.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

const FieldInfo* ClassInfo::field(std::string_view field_name) const {
    for (const auto& f : fields)
        if (f.name == field_name) return &f;
    return nullptr;
}

const MethodInfo* ClassInfo::method(std::string_view method_name) const {
    for (const auto& m : methods)
        if (m.name == method_name) return &m;
    return nullptr;
}

namespace {
// A static inside a function is built on first use, so registration works even while other files'
// globals are still being initialised.
std::map<std::type_index, std::string>& type_names() {
    static std::map<std::type_index, std::string> names;
    return names;
}
}  // namespace

// An empty result means the type has not been registered.
std::string registered_name(std::type_index type) {
    auto it = type_names().find(type);
    return it == type_names().end() ? std::string() : it->second;
}

ClassInfo& Registry::insert(std::unique_ptr<ClassInfo> info) {
    // The name must be recorded before the move below, which leaves `info` null. The returned
    // reference is to the heap object, so it stays good when m_classes grows.
    type_names()[info->type] = info->name;
    m_classes.push_back(std::move(info));
    return *m_classes.back();
}

const ClassInfo* Registry::find(std::string_view name) const {
    for (const auto& c : m_classes)
        if (c->name == name) return c.get();
    return nullptr;
}

const ClassInfo* Registry::find(std::type_index type) const {
    for (const auto& c : m_classes)
        if (c->type == type) return c.get();
    return nullptr;
}

// Without a factory the caller gets a plain RunData instead of null.
std::unique_ptr<RunData> Registry::make_run_data() const {
    return m_make_run_data ? m_make_run_data() : std::make_unique<RunData>();
}

namespace detail {

namespace {
void mismatch(const FieldType& t, const json& v, LoadContext& ctx, const std::string& path) {
    ctx.error(path, "expected " + t.expected() + ", got " + json_brief(v));
}

// A double that becomes a finite float; 1e39 would turn into infinity.
bool in_float_range(double d) { return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max(); }

// On failure `out` may already be partly written, so callers pass a local array and copy it only
// on success. Entries the JSON does not supply keep what the caller put there, which is how
// optional trailing values get their defaults.
bool read_floats(const json& v, float* out, std::size_t min, std::size_t max) {
    if (!v.is_array() || v.size() < min || v.size() > max) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        const double d = v[i].get<double>();
        if (!in_float_range(d)) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// 0.1f times 1e6 is about 100000.0015, which rounds to 100000 and gives 0.1 again. Values nearer
// to zero than half a millionth are written as 0.
json number(float f) {
    // Traces print what a person would write: 0.1, not 0.100000001.
    const double d = std::round(static_cast<double>(f) * 1e6) / 1e6;
    // Whole values become JSON integers, so 2.0f is written as 2. The 1e9 bound keeps the cast
    // within range.
    if (d == std::floor(d) && std::fabs(d) < 1e9) return static_cast<long long>(d);
    return d;
}
}  // namespace

void IntType::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    // This is false for 3.0, so a number written with a fraction is refused even when it is whole.
    // A large integer such as 3000000000 gets the more exact message about 32 bits.
    if (v.is_number_integer()) {
        const auto n = v.get<long long>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            *static_cast<int*>(dst) = static_cast<int>(n);
            return;
        }
        ctx.error(path, "expected an integer that fits in 32 bits, got " + json_brief(v));
        return;
    }
    mismatch(*this, v, ctx, path);
}

void FloatType::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    // Integers count as numbers, so 5 is fine for a float field. is_number must be tested first
    // because get<double> throws on a string.
    if (v.is_number() && in_float_range(v.get<double>())) {
        *static_cast<float*>(dst) = v.get<float>();
        return;
    }
    mismatch(*this, v, ctx, path);
}

json FloatType::write(const void* src) const { return number(*static_cast<const float*>(src)); }

void BoolType::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    if (v.is_boolean()) {
        *static_cast<bool*>(dst) = v.get<bool>();
        return;
    }
    mismatch(*this, v, ctx, path);
}

void StringType::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    if (v.is_string()) {
        *static_cast<std::string*>(dst) = v.get<std::string>();
        return;
    }
    mismatch(*this, v, ctx, path);
}

json Vec2Type::schema() const {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}};
}

void Vec2Type::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    float f[2];
    if (read_floats(v, f, 2, 2)) {
        *static_cast<Vec2*>(dst) = {f[0], f[1]};
        return;
    }
    mismatch(*this, v, ctx, path);
}

json Vec2Type::write(const void* src) const {
    const auto* p = static_cast<const Vec2*>(src);
    return json::array({number(p->x), number(p->y)});
}

// Two or three numbers are allowed, matching read; write puts out three.
json Vec3Type::schema() const {
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}};
}

void Vec3Type::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    // The zeros supply a missing depth: [4, 5] reads as {4, 5, 0}.
    float f[3] = {0, 0, 0};
    if (read_floats(v, f, 2, 3)) {
        *static_cast<Vec3*>(dst) = {f[0], f[1], f[2]};
        return;
    }
    mismatch(*this, v, ctx, path);
}

json Vec3Type::write(const void* src) const {
    const auto* p = static_cast<const Vec3*>(src);
    return json::array({number(p->x), number(p->y), number(p->z)});
}

json ColorType::schema() const {
    return {{"oneOf",
             {{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
              {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}}}};
}

void ColorType::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    auto* c = static_cast<Color*>(dst);
    // The ones make a colour of three numbers opaque.
    float f[4] = {1, 1, 1, 1};
    if (read_floats(v, f, 3, 4)) {
        bool in_range = true;
        // An array with a value outside 0 to 1 falls through to the mismatch at the end. The test
        // covers the preset alpha too, which passes.
        for (float x : f) in_range = in_range && x >= 0.0f && x <= 1.0f;
        if (in_range) {
            *c = {f[0], f[1], f[2], f[3]};
            return;
        }
    } else if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // Length and digits are checked before std::stoi, which throws on text that is not a
        // number and would accept a sign or leading space.
        const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (hex) {
            // Reads the two hex digits at `i` as a fraction of 255: "#ff8000" gives 255/255 = 1,
            // 128/255 = about 0.502 and 0, with alpha 1.
            auto byte = [&](std::size_t i) {
                return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
            };
            *c = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
            return;
        }
    }
    mismatch(*this, v, ctx, path);
}

json ColorType::write(const void* src) const {
    const auto* c = static_cast<const Color*>(src);
    return json::array({number(c->r), number(c->g), number(c->b), number(c->a)});
}

std::string content_name_expected(ContentKind kind) {
    switch (kind) {
    case ContentKind::Art: return "the name of an art file in content/art";
    case ContentKind::Sound: return "the name of a sound in content/sounds";
    case ContentKind::Animation: return "the name of an animation in content/animations";
    case ContentKind::Template: return "the name of a template in content/templates";
    }
    // Reached only by a value outside the listed kinds.
    return "a name";
}

void read_content_name(std::string& dst, ContentKind kind, const json& v, LoadContext& ctx, const std::string& path) {
    if (!v.is_string()) {
        ctx.error(path, "expected " + content_name_expected(kind) + ", got " + json_brief(v));
        return;
    }
    const std::string name = v.get<std::string>();
    // An empty name skips the existence check, so content can set the field to no name.
    if (!name.empty() && !ctx.has_content(kind, name)) {
        ctx.error(path, "expected " + content_name_expected(kind) + ", got \"" + name + "\", which does not exist");
        return;
    }
    dst = name;
}

json reference_schema() {
    return {{"oneOf",
             {{{"type", "null"}},
              {{"type", "string"}, {"description", "id of an object in this file, optionally /Child/Path"}},
              {{"type", "object"},
               {"properties", {{"template", {{"type", "string"}}}}},
               {"required", {"template"}},
               {"additionalProperties", false}}}}};
}

// A null object becomes JSON null. With a class name the two are joined by a dot: "Door" and
// "Sprite" give "Door.Sprite".
json write_reference(const Object* object, const std::string& class_name) {
    if (!object) return nullptr;
    return class_name.empty() ? object->name : object->name + "." + class_name;
}

void ObjectRefType::read(void* dst, const json& v, LoadContext& ctx, const std::string& path) const {
    auto* ref = static_cast<Ref<Object>*>(dst);
    // The callback holds the address of the Ref itself, so the owner of the field must not move or
    // be destroyed before it runs.
    ctx.resolve_later(v, path, [ref](Object* o) -> std::string {
        *ref = o;
        return "";
    });
}

}  // namespace detail

}  // namespace nk
