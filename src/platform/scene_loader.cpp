/*
 * Turns parsed scene, frame and template JSON into trees of engine objects, then connects the
 * references between them. Reading recurses from lists to objects to components, and a template
 * instance re-enters the same path with a scope of its own. Three members carry the state of that
 * recursion: m_place says where messages point, m_framing holds the scene that fills slots, and
 * m_owner is the component being filled. Code that moves one of them must restore it or set it
 * again before the next message or field. References wait in m_pending, so finish has to run after
 * reading.
 */
#include "platform/scene_loader.h"

#include "platform/animation/animation.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/json_text.h"
#include "platform/physics/body.h"

#include <set>

namespace nk {

using nlohmann::json;

namespace {
// Shared by plain objects and template instances. "set" is listed for instances; read_object
// refuses it separately.
const std::set<std::string, std::less<>> kObjectKeys = {"id",       "name",     "tag",    "active",     "position",
                                                        "z",        "rotation", "scale",  "components", "children",
                                                        "template", "set",      "comment"};
// Checked before a name is pushed, so sixteen templates may be open at once and a seventeenth is
// refused.
constexpr std::size_t kMaxTemplateDepth = 16;

// Transforms reach physics and drawing as floats; no scene comes near a thousand units, and
// far beyond that float arithmetic there loses all precision.
constexpr double kMaxTransform = 1e6;
// The bound is inclusive, and a NaN fails the comparison, so it is refused as well.
bool is_number(const json& v) { return v.is_number() && std::fabs(v.get<double>()) <= kMaxTransform; }
}  // namespace

namespace {
// Names and keys in a message come from the file: a newline or a megabyte of them must not
// turn one problem into many lines or flood the terminal. UTF-8 text stays as it is.
std::string one_short_line(const std::string& line) {
    // Counted in bytes of output, after escaping, so a name full of control characters reaches the
    // limit sooner.
    constexpr std::size_t kMax = 400;
    std::string out;
    for (const char ch : line) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the < 0x20
        // test; the cast keeps them out of the escaping branch.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f)
            out += escaped_excerpt(std::string_view(&ch, 1));
        else
            out += ch;
        if (out.size() >= kMax) return out + "...";
    }
    return out;
}
}  // namespace

SceneLoader::SceneLoader(Engine& engine, ErrorSink errors) : m_engine(engine), m_sink(std::move(errors)) {}

// Places and pending references keep Scope pointers until finish, which is why scopes live in a
// deque: push_back there leaves references to existing elements valid. Without a map to share, the
// scope gets an empty one of its own.
SceneLoader::Scope& SceneLoader::new_scope(const std::string& file, std::shared_ptr<IdMap> ids) {
    m_scopes.push_back(Scope{file, ids ? std::move(ids) : std::make_shared<IdMap>()});
    return m_scopes.back();
}

// Joins the parts of m_place that are set, from file down to field. With where `object "A/B"`,
// component "GOD" and path "speed" the line reads `file: object "A/B": GOD.speed: message`.
// m_place must therefore be right before any call that can fail.
void SceneLoader::fail(const std::string& path, const std::string& message) {
    ++m_errors;
    std::string line = m_place.scope ? m_place.scope->file : std::string("content");
    if (!m_place.where.empty()) line += ": " + m_place.where;
    if (!m_place.component.empty())
        line += ": " + m_place.component + (path.empty() ? "" : "." + path);
    else if (!path.empty())
        line += ": " + path;
    line += ": " + message;
    m_sink(one_short_line(line));
}

void SceneLoader::error(const std::string& path, const std::string& message) { fail(path, message); }

// The target may stand further down the file, so only the shape of the value is checked here. The
// place and owner are copied because both will have moved on by the time finish runs; the owner
// lets a later override find and drop this entry.
void SceneLoader::resolve_later(const json& value, const std::string& path,
                                std::function<std::string(Object*)> assign) {
    if (!value.is_null() && !value.is_string() &&
        !(value.is_object() && value.size() == 1 && value.contains("template") && value["template"].is_string())) {
        fail(path, "expected a reference (an object id, \"id/Child\", {\"template\": name} or null), got " +
                       json_brief(value));
        return;
    }
    m_pending.push_back(Pending{value, path, m_place, std::move(assign), m_owner});
}

bool SceneLoader::has_content(ContentKind kind, const std::string& name) const {
    const Content& c = m_engine.content();
    switch (kind) {
    case ContentKind::Art: return c.art(name) != nullptr;
    case ContentKind::Sound: return c.has_sound(name);
    case ContentKind::Animation: return c.animations().has(name);
    case ContentKind::Template: return c.has_template(name);
    }
    // Reached only by a value outside the four kinds; it counts as content that does not exist.
    return false;
}

// Prepends each ancestor's name on the way up: Hand under Arm under Hero gives `object
// "Hero/Arm/Hand"`. The text is a snapshot, so it has to be rebuilt after a rename.
std::string SceneLoader::object_where(const Object& o) const {
    std::string path = o.name;
    for (const Object* p = o.parent(); p; p = p->parent()) path = p->name + "/" + path;
    return "object \"" + path + "\"";
}

namespace {
// A scene holds a few dozen bodies; a thousand piled on one another take minutes a frame.
constexpr std::size_t kMaxSceneBodies = 256;

// Counts the object and its whole subtree. The dynamic_cast also matches classes derived from
// Body.
std::size_t count_bodies(const Object& o) {
    std::size_t n = 0;
    for (const auto& c : o.components())
        if (dynamic_cast<const Body*>(c.get())) ++n;
    for (const Object* child : o.children()) n += count_bodies(*child);
    return n;
}
}  // namespace

// The limit is checked on the built objects rather than the JSON, since templates and frames add
// bodies that the scene's own text does not show. Exactly 256 bodies pass; with 257 every root is
// handed to destroy and the caller gets an empty list.
std::vector<Object*> SceneLoader::read_scene(const json& scene, const std::string& file) {
    std::vector<Object*> roots = read_scene_objects(scene, file);
    std::size_t bodies = 0;
    for (const Object* r : roots) bodies += count_bodies(*r);
    if (bodies <= kMaxSceneBodies) return roots;
    // Reports without fail, because m_place still points at whatever was read last while this
    // problem concerns the whole file.
    ++m_errors;
    m_sink(file + ": " + std::to_string(bodies) + " bodies, at most " + std::to_string(kMaxSceneBodies) +
           "; the scene is left empty");
    for (Object* r : roots) m_engine.destroy(r);
    return {};
}

std::vector<Object*> SceneLoader::read_scene_objects(const json& scene, const std::string& file) {
    std::vector<Object*> roots;
    // The scope comes before any check so that even a malformed file is reported under its name.
    Scope& scope = new_scope(file);
    m_place = Place{&scope, "", ""};
    if (scene.is_object() && scene.contains("frame")) {
        read_framed_scene(scene, scope, roots);
        return roots;
    }
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        fail("", "expected {\"objects\": [...]}");
        return roots;
    }
    // An unknown key is reported but does not stop the object list from being read.
    for (const auto& [key, v] : scene.items())
        if (key != "objects" && key != "comment") fail("", "unknown key \"" + key + "\"");
    read_list(scene["objects"], nullptr, scope, "objects", &roots);
    return roots;
}

namespace {
// The key alone decides, whatever its value, so a malformed slot reaches the slot checks in
// read_list instead of being built as an object.
bool is_slot(const json& j) { return j.is_object() && j.contains("slot"); }

// The slot names a frame offers, anywhere in its object lists.
void collect_slots(const json& list, std::set<std::string, std::less<>>& out) {
    // The recursion passes "children" on unchecked, so a value of the wrong type ends here
    // quietly; read_list reports it later.
    if (!list.is_array()) return;
    for (const json& j : list) {
        if (is_slot(j) && j["slot"].is_string())
            out.insert(j["slot"].get<std::string>());
        else if (j.is_object() && j.contains("children"))
            collect_slots(j["children"], out);
    }
}
}  // namespace

// Walks the frame's object tree and lets read_list splice the scene's lists in at the slots. The
// scene's "set" is applied last, when the ids of both files are registered.
void SceneLoader::read_framed_scene(const json& scene, Scope& scope, std::vector<Object*>& roots) {
    const json& name = scene["frame"];
    const Content& content = m_engine.content();
    if (!name.is_string() || !content.has_frame(name.get<std::string>())) {
        fail("frame", "expected the name of a frame in content/frames, got " + json_brief(name));
        return;
    }
    const json* frame = content.frame_json(name.get<std::string>());
    if (!frame) return;  // unreadable; reported when content was read
    // The frame has its own scope so messages name its file, but it shares the scene's id map.
    // References and overrides can thus cross between the two, and an id used in both is reported
    // as a duplicate.
    Scope& frame_scope = new_scope(content.display(content.frame_file(name.get<std::string>())), scope.ids);
    if (!frame->is_object() || !frame->contains("objects") || !(*frame)["objects"].is_array()) {
        m_place = Place{&frame_scope, "", ""};
        fail("", "expected {\"objects\": [...]} with {\"slot\": name} entries");
        return;
    }
    for (const auto& [key, v] : frame->items())
        if (key != "objects" && key != "comment") {
            m_place = Place{&frame_scope, "", ""};
            fail("", "unknown key \"" + key + "\"");
        }
    // Gathered before anything is built, so that a misspelled slot name in the scene can be
    // answered with the names the frame offers.
    std::set<std::string, std::less<>> slots;
    collect_slots((*frame)["objects"], slots);
    m_place = Place{&scope, "", ""};
    for (const auto& [key, v] : scene.items()) {
        if (key == "frame" || key == "comment" || key == "set") continue;
        if (!slots.count(key)) {
            std::string offered;
            for (const auto& s : slots) offered += (offered.empty() ? "" : ", ") + s;
            fail("", "unknown key \"" + key + "\" (the frame's slots: " + offered + ")");
        } else if (!v.is_array()) {
            // Only reported here; read_list later sees that the value is no array and leaves the
            // slot empty.
            fail(key, "expected a list of objects");
        }
    }
    // Lives on this stack frame, so m_framing may point at it only while read_list runs; the
    // earlier pointer is put back straight after.
    Framing framing{&scene, &scope, {}};
    Framing* const outer = m_framing;
    m_framing = &framing;
    read_list((*frame)["objects"], nullptr, frame_scope, "objects", &roots);
    m_framing = outer;
    // Reading the list left m_place at the last object of the frame or scene, while errors about
    // "set" belong to the scene file.
    m_place = Place{&scope, "", ""};
    if (scene.contains("set")) {
        const json& set = scene["set"];
        if (!set.is_object())
            fail("set", "expected {\"id/Child/Class.field\": value, ...}");
        else
            for (const auto& [key, value] : set.items()) apply_scene_override(scope, key, value);
    }
}

// One bad entry is reported and skipped, and the rest of the list is still read. Slot entries
// produce no object themselves: the scene's objects take their position under the same parent and
// go into the same `made` list.
void SceneLoader::read_list(const json& list, Object* parent, Scope& scope, const std::string& at,
                            std::vector<Object*>* made) {
    if (!list.is_array()) {
        fail(at, "expected a list of objects");
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& j = list[i];
        // Positions name an entry until it has an object name, as in "objects[2]" for the third
        // one.
        const std::string here = at + "[" + std::to_string(i) + "]";
        if (!is_slot(j)) {
            if (Object* o = read_object(j, parent, scope, here); o && made) made->push_back(o);
            continue;
        }
        m_place = Place{&scope, here, ""};
        // A slot may carry a comment and nothing else: {"slot", "comment"} has two keys and
        // passes, while {"slot", "z"} also has two but is allowed only one.
        if (!m_framing || !j["slot"].is_string() || j.size() > (j.contains("comment") ? 2u : 1u)) {
            fail("slot", m_framing ? "expected {\"slot\": name}" : "a slot belongs in a frame of content/frames");
            continue;
        }
        const std::string slot = j["slot"].get<std::string>();
        // insert reports whether the name was new. Filling a slot twice would build the scene's
        // objects twice and register their ids again.
        if (!m_framing->filled.insert(slot).second) {
            fail("slot", "slot \"" + slot + "\" appears twice in the frame");
            continue;
        }
        const json& scene = *m_framing->scene;
        if (!scene.contains(slot) || !scene[slot].is_array()) continue;  // empty, or reported already
        // The scene's own objects: its file and ids, though they sit in the frame's tree.
        Framing* const framing = m_framing;
        // Cleared while the scene's own objects are read, so a slot written inside them is
        // reported as misplaced instead of being looked up in the scene.
        m_framing = nullptr;
        read_list(scene[slot], parent, *framing->scope, slot, made);
        m_framing = framing;
    }
}

// "id/Child/Class.field": the frame's or the scene's object with that id, then as in a template's set.
void SceneLoader::apply_scene_override(Scope& scope, const std::string& key, const json& value) {
    m_place = Place{&scope, "", ""};
    // Splits at the first slash: "gate/Door/Body.mass" gives the id "gate" and leaves
    // "Door/Body.mass" for apply_override. This is unambiguous because register_id refuses ids
    // containing a slash.
    const std::size_t slash = key.find('/');
    const std::string id = key.substr(0, slash);
    auto it = scope.ids->find(id);
    if (slash == std::string::npos || it == scope.ids->end()) {
        fail("set", "\"" + key +
                        "\": expected \"id/Class.field\" or \"id/Child/Class.field\" naming an object id of "
                        "the scene or its frame");
        return;
    }
    m_place.where = object_where(*it->second);
    apply_override(*it->second, key.substr(slash + 1), value);
}

// The "content" scope only serves messages raised before the template's own file is opened, such
// as an unknown name. instantiate_template makes the scope that the objects are read in.
Object* SceneLoader::read_template(const std::string& name, Object* parent) {
    Scope& scope = new_scope("content");
    m_place = Place{&scope, "", ""};
    return instantiate_template(name, parent, "template \"" + name + "\"");
}

// Returns nullptr when the entry is no JSON object or its template cannot be built. Other mistakes
// are reported and the object is kept with whatever could be read.
Object* SceneLoader::read_object(const json& j, Object* parent, Scope& scope, const std::string& at) {
    m_place = Place{&scope, at, ""};
    if (!j.is_object()) {
        fail("", "expected an object description, got " + json_brief(j));
        return nullptr;
    }
    if (j.contains("template")) return read_instance(j, parent, scope, at);

    // The name falls back to the id and then to "Object". A name of the wrong type also falls back
    // here and is reported by read_properties.
    std::string name = "Object";
    if (j.contains("name") && j["name"].is_string())
        name = j["name"].get<std::string>();
    else if (j.contains("id") && j["id"].is_string())
        name = j["id"].get<std::string>();
    Object* o = m_engine.create_object(name, parent);
    // From here on messages use the object's path instead of its index in the list.
    m_place.where = object_where(*o);
    for (const auto& [key, v] : j.items())
        if (!kObjectKeys.count(key) || key == "set") fail("", "unknown key \"" + key + "\"");
    register_id(scope, j, *o);
    read_properties(*o, j, false);
    if (j.contains("components")) read_components(*o, j["components"]);
    // Children come last because reading them moves m_place to each child without restoring it;
    // component errors after this would name the wrong object.
    if (j.contains("children")) {
        if (!j["children"].is_array())
            fail("children", "expected a list of objects");
        else
            read_list(j["children"], o, scope, object_where(*o) + " children", nullptr);
    }
    return o;
}

// Files the object under its id in the given scope. A bad or duplicate id costs the object only
// its id: emplace keeps the first holder, and references go on resolving to that one.
void SceneLoader::register_id(Scope& scope, const json& j, Object& o) {
    if (!j.contains("id")) return;
    if (!j["id"].is_string() || j["id"].get<std::string>().empty()) {
        fail("id", "expected a non-empty string, got " + json_brief(j["id"]));
        return;
    }
    const std::string id = j["id"].get<std::string>();
    if (id.find('/') != std::string::npos) {
        fail("id", "an id cannot contain '/': \"" + id + "\"");
        return;
    }
    if (!scope.ids->emplace(id, &o).second) fail("id", "duplicate id \"" + id + "\"");
}

// Serves plain objects, instances and single overrides alike. A missing key leaves the current
// value alone, which is how an instance keeps what its template set, and a malformed value is
// reported and changes nothing.
void SceneLoader::read_properties(Object& o, const json& j, bool instance) {
    if (j.contains("name") && !j["name"].is_string()) fail("name", "expected a string, got " + json_brief(j["name"]));
    // A plain object got its name at creation. An instance was created under the template's name
    // and is renamed here, so its callers' place text goes stale.
    if (instance && j.contains("name") && j["name"].is_string()) o.name = j["name"].get<std::string>();
    if (j.contains("tag")) {
        const json& t = j["tag"];
        if (!t.is_string())
            fail("tag", "expected a string, got " + json_brief(t));
        else if (!m_engine.content().project().has_tag(t.get<std::string>()))
            fail("tag", "unknown tag \"" + t.get<std::string>() + "\" (add it to content/project.json)");
        else
            o.tag = t.get<std::string>();
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean())
            fail("active", "expected true or false, got " + json_brief(j["active"]));
        else
            EngineInternal::set_active_quietly(o, j["active"].get<bool>());
    }
    Transform& t = o.local();
    if (j.contains("position")) {
        const json& p = j["position"];
        // The size is tested before the elements are indexed. Both lengths are valid, with the
        // third number going to z.
        if (p.is_array() && (p.size() == 2 || p.size() == 3) && is_number(p[0]) && is_number(p[1]) &&
            (p.size() == 2 || is_number(p[2]))) {
            t.position = {p[0].get<float>(), p[1].get<float>()};
            if (p.size() == 3) t.z = p[2].get<float>();
        } else {
            fail("position", "expected [x, y] or [x, y, z], got " + json_brief(p));
        }
    }
    // Read after "position", so an explicit "z" wins: position [1, 2, 3] with z 5 ends at depth 5.
    if (j.contains("z")) {
        if (is_number(j["z"]))
            t.z = j["z"].get<float>();
        else
            fail("z", "expected a number, got " + json_brief(j["z"]));
    }
    if (j.contains("rotation")) {
        if (is_number(j["rotation"]))
            t.rotation = j["rotation"].get<float>();
        else
            fail("rotation", "expected a number of degrees, got " + json_brief(j["rotation"]));
    }
    // A single number scales both axes: 2 becomes {2, 2}.
    if (j.contains("scale")) {
        const json& s = j["scale"];
        if (is_number(s))
            t.scale = {s.get<float>(), s.get<float>()};
        else if (s.is_array() && s.size() == 2 && is_number(s[0]) && is_number(s[1]))
            t.scale = {s[0].get<float>(), s[1].get<float>()};
        else
            fail("scale", "expected a number or [x, y], got " + json_brief(s));
    }
}

void SceneLoader::read_components(Object& o, const json& list) {
    if (!list.is_array()) {
        fail("components", "expected a list of components");
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) read_component(o, list[i], "components[" + std::to_string(i) + "]");
}

// Creates the component by class name and fills its fields before the object owns it, so attach
// receives a component whose values are already loaded. References are the exception; they are
// filled by finish.
void SceneLoader::read_component(Object& o, const json& j, const std::string& at) {
    // Restored at the end, so the component name does not leak into messages about the object's
    // next component.
    const Place saved = m_place;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        fail(at, "expected {\"type\": \"ClassName\", ...fields}, got " + json_brief(j));
        return;
    }
    const std::string type = j["type"].get<std::string>();
    const ClassInfo* info = m_engine.registry().find(type);
    if (!info) {
        fail(at, "unknown class \"" + type + "\"");
        return;
    }
    std::unique_ptr<Component> c = info->create();
    Component* raw = c.get();
    m_place.component = type;
    for (const auto& [key, value] : j.items()) {
        if (key == "type" || key == "comment") continue;
        const FieldInfo* f = info->field(key);
        // A misspelled field costs only itself; the component is still created and its other
        // fields are read.
        if (!f) {
            fail(key, "no such field");
            continue;
        }
        // Set just around the read, so that a reference queued through resolve_later records the
        // component it belongs to.
        m_owner = raw;
        f->type->read(f->access(*raw), value, *this, key);
        m_owner = nullptr;
    }
    m_place = saved;
    // Ownership moves into the object first; raw stays valid because moving a unique_ptr does not
    // move the component.
    o.m_components.push_back(std::move(c));
    EngineInternal::attach(m_engine, o, *raw, info);
}

// Builds one copy of a template under `parent` and returns its root, or nullptr after a failure.
// m_place and m_framing are the same on return as on entry, so the caller can go on reading its
// own file.
Object* SceneLoader::instantiate_template(const std::string& name, Object* parent, const std::string& at) {
    const Content& content = m_engine.content();
    if (!content.has_template(name)) {
        fail("template", "no template named \"" + name + "\" in content/templates");
        return nullptr;
    }
    // The stack holds the templates open right now, so A containing B containing A is caught,
    // while two instances of A side by side are fine because the first is popped before the second
    // starts.
    for (const auto& t : m_template_stack)
        if (t == name) {
            fail("template", "template \"" + name + "\" contains itself");
            return nullptr;
        }
    if (m_template_stack.size() >= kMaxTemplateDepth) {
        fail("template", "templates nested deeper than " + std::to_string(kMaxTemplateDepth));
        return nullptr;
    }
    const json* tj = content.template_json(name);
    if (!tj) return nullptr;  // unreadable; reported when content was read
    const Place saved = m_place;
    // A fresh id map for each instance: the same template can be placed many times without its
    // inner ids clashing, and those ids cannot be seen from the enclosing file.
    Scope& scope = new_scope(content.display(content.template_file(name)));
    Object* root = nullptr;
    // No return may be added between this push and the pop below, or the name would stay on the
    // stack and later uses would be refused as containing themselves.
    m_template_stack.push_back(name);
    Framing* const framing = m_framing;  // a template's lists have no slots
    m_framing = nullptr;
    if (!tj->is_object() || !tj->contains("object")) {
        m_place = Place{&scope, "", ""};
        fail("", "expected {\"object\": {...}}");
    } else {
        for (const auto& [key, v] : tj->items())
            if (key != "object" && key != "comment") {
                m_place = Place{&scope, "", ""};
                fail("", "unknown key \"" + key + "\"");
            }
        root = read_object((*tj)["object"], parent, scope, at);
    }
    m_template_stack.pop_back();
    m_framing = framing;
    m_place = saved;
    return root;
}

// Builds the template first and then layers the entry's own data on top: properties, overrides,
// extra components, extra children. Overrides therefore see only what the template made, not
// components or children added by this entry.
Object* SceneLoader::read_instance(const json& j, Object* parent, Scope& scope, const std::string& at) {
    if (!j["template"].is_string()) {
        fail("template", "expected a template name, got " + json_brief(j["template"]));
        return nullptr;
    }
    for (const auto& [key, v] : j.items())
        if (!kObjectKeys.count(key)) fail("", "unknown key \"" + key + "\"");
    Object* o = instantiate_template(j["template"].get<std::string>(), parent, at);
    if (!o) return nullptr;
    m_place = Place{&scope, object_where(*o), ""};
    // The id goes into the scope of the file that places the instance, so that file can refer to
    // it.
    register_id(scope, j, *o);
    read_properties(*o, j, true);
    // read_properties may have renamed the object.
    m_place.where = object_where(*o);
    if (j.contains("set")) {
        const json& set = j["set"];
        if (!set.is_object())
            fail("set", "expected {\"Child/Class.field\": value, ...}");
        else
            for (const auto& [key, value] : set.items()) {
                // apply_override leaves m_place at the child it changed, so each key starts again
                // from the instance.
                m_place = Place{&scope, object_where(*o), ""};
                apply_override(*o, key, value);
            }
    }
    m_place = Place{&scope, object_where(*o), ""};
    if (j.contains("components")) read_components(*o, j["components"]);
    if (j.contains("children")) {
        if (!j["children"].is_array())
            fail("children", "expected a list of objects");
        else
            read_list(j["children"], o, scope, object_where(*o) + " children", nullptr);
    }
    return o;
}

// Keys: "Class.field", "Child/Path/Class.field", or an object property "Child/active".
void SceneLoader::apply_override(Object& root, const std::string& key, const json& value) {
    // Splits at the last slash and then at the first dot: "Arm/Hand/Body.mass" gives the child
    // path "Arm/Hand", the class "Body" and the field "mass". Without a slash the root itself is
    // the target.
    const std::size_t slash = key.rfind('/');
    const std::string path = slash == std::string::npos ? "" : key.substr(0, slash);
    const std::string last = slash == std::string::npos ? key : key.substr(slash + 1);
    Object* target = path.empty() ? &root : root.find_child(path);
    if (!target) {
        fail("set", "\"" + key + "\": the template has no child \"" + path + "\"");
        return;
    }
    m_place.where = object_where(*target);
    const std::size_t dot = last.find('.');
    if (dot == std::string::npos) {
        static const std::set<std::string, std::less<>> props = {"name", "tag",      "active", "position",
                                                                 "z",    "rotation", "scale"};
        if (!props.count(last)) {
            fail("set",
                 "\"" + key + "\": expected Class.field or one of name, tag, active, position, z, rotation, scale");
            return;
        }
        // Wraps the value in a one-key object so that it goes through the same checks as a
        // property in a file; passing true lets "name" rename the target.
        read_properties(*target, json{{last, value}}, true);
        return;
    }
    const std::string cls = last.substr(0, dot), field = last.substr(dot + 1);
    // Takes the first component whose class name matches exactly; with two of the same class, the
    // second cannot be reached by an override.
    Component* component = nullptr;
    for (const auto& c : target->components())
        if (c->class_info() && c->class_info()->name == cls) {
            component = c.get();
            break;
        }
    if (!component) {
        fail("set", "\"" + key + "\": the object has no " + cls);
        return;
    }
    const FieldInfo* f = component->class_info()->field(field);
    if (!f) {
        fail("set", "\"" + key + "\": " + cls + " has no field \"" + field + "\"");
        return;
    }
    // An override replaces the reference read before it, which is no longer to be resolved.
    std::erase_if(m_pending, [&](const Pending& p) {
        // Matches the field itself and its list elements: overriding "targets" drops "targets" and
        // "targets[0]" but keeps "targetsExtra". The owner test spares the same field on other
        // components.
        return p.owner == component && (p.path == field || p.path.rfind(field + "[", 0) == 0);
    });
    m_place.component = cls;
    m_owner = component;
    f->type->read(f->access(*component), value, *this, field);
    m_owner = nullptr;
    m_place.component.clear();
}

// Takes references in the order they were read. One that cannot be resolved is reported and its
// assign is not called, so the field keeps what it had.
void SceneLoader::finish() {
    // Resolving may create template originals, which read more files: loop until done.
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        // Moved out rather than referenced, because entries added during resolving can reallocate
        // the vector. The loop reads size() afresh for the same reason.
        Pending p = std::move(m_pending[i]);
        // Messages should name the place where the reference was written, not the last thing read.
        m_place = p.place;
        Object* target = nullptr;
        if (p.value.is_string()) {
            const std::string ref = p.value.get<std::string>();
            // "gate/Door/Handle" looks up the id "gate" in the scope the reference came from, then
            // the child path "Door/Handle" below it.
            const std::size_t slash = ref.find('/');
            const std::string id = ref.substr(0, slash);
            auto it = p.place.scope->ids->find(id);
            if (it == p.place.scope->ids->end()) {
                fail(p.path, "no object with id \"" + id + "\" in this file");
                continue;
            }
            target = it->second;
            if (slash != std::string::npos) {
                target = target->find_child(ref.substr(slash + 1));
                if (!target) {
                    fail(p.path, "object \"" + id + "\" has no child \"" + ref.substr(slash + 1) + "\"");
                    continue;
                }
            }
        } else if (p.value.is_object()) {
            const std::string name = p.value["template"].get<std::string>();
            if (!m_engine.content().has_template(name)) {
                fail(p.path, "no template named \"" + name + "\" in content/templates");
                continue;
            }
            // Here the value is {"template": name}, as resolve_later has checked. A null value
            // matches neither branch and hands nullptr to assign.
            target = m_engine.template_original(name);
            if (!target) continue;
        }
        // assign stores the target and returns an empty string, or returns the text of what is
        // wrong with it.
        const std::string problem = p.assign(target);
        if (!problem.empty()) fail(p.path, problem);
    }
    // Emptied so that a later finish does not assign these references again.
    m_pending.clear();
}

}  // namespace nk
