/*
 * Builds an engine over a settings store and a recorder, feeds it pointer input at world points
 * and reads its state back as JSON. The pointer methods turn a world point into a screen point and
 * hand it to the engine's input; frames() then runs the engine, so a press or release needs a
 * frame after it to take effect. What the engine reports comes back through the recorder, stamped
 * with its clock. The read methods resolve a trace key to a component field, a count, an object
 * property or the whole store, and give nullopt when the target is absent.
 */
#include "app/sim/session.h"

#include "app/registration.h"
#include "app/sim/trace_keys.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/input/input.h"

#include <cmath>

namespace nk {

using nlohmann::json;

json settings_json(const Settings& settings) {
    json out = json::object();
    for (const auto& [k, v] : settings.values()) out[k] = v;
    return out;
}

// The engine pointer is null while the Session constructor is still building the engine, so an
// event reported then keeps frame 0 and time 0.
void Recorder::add(std::string kind, json data) {
    GameEvent e;
    if (engine) {
        e.frame = engine->clock().frame();
        e.time = engine->clock().time();
    }
    e.kind = std::move(kind);
    e.data = std::move(data);
    events.push_back(e);
    // The callback gets a reference into `events`. It may dangle once another event is added, so a
    // callback must copy what it wants to keep.
    if (on_event) on_event(events.back());
}

void Recorder::scene_loaded(int number, const std::string& name) { add("scene", {{"number", number}, {"name", name}}); }
void Recorder::settings_saved(const Settings& settings) { add("save", settings_json(settings)); }
void Recorder::sound_played(const Object& source, const std::string& clip) {
    add("sound", {{"object", source.name}, {"clip", clip}});
}
void Recorder::animation_state(const Object& object, const std::string& state) {
    add("animation", {{"object", object.name}, {"state", state}});
}
void Recorder::url_opened(const std::string& url) { add("url", url); }
void Recorder::content_error(const std::string& line) { add("error", line); }

// The pointers lead into `events` and are good only until the next event is recorded, since the
// vector may move its elements as it grows.
std::vector<const GameEvent*> Recorder::of_kind(const std::string& kind) const {
    std::vector<const GameEvent*> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(&e);
    return out;
}

Session::Session(SessionConfig config) : m_content(std::move(config.content)) {
    m_settings =
        config.settings_file.empty() ? std::make_unique<Settings>() : std::make_unique<Settings>(config.settings_file);
    // Set after the file is read, so a value given in the config wins over the one stored under
    // the same key.
    for (const auto& [k, v] : config.settings) m_settings->set(k, v);
    EngineConfig ec;
    ec.registry = config.registry ? config.registry : &game_registry();
    ec.content = m_content;
    ec.settings = m_settings.get();
    ec.preferences = config.preferences;
    ec.listener = &m_recorder;
    ec.seed = config.seed;
    ec.screen = config.screen;
    m_engine = std::make_unique<Engine>(std::move(ec));
    m_recorder.engine = m_engine.get();
}

// The engine was given raw pointers to the settings and the recorder, so it must go while both
// still exist.
Session::~Session() { m_engine.reset(); }

void Session::frames(int count) {
    for (int i = 0; i < count; ++i) m_engine->frame(kFrame);
}

// The small subtraction absorbs rounding in the division: a quotient a hair above 30 must not
// become 31 frames. 0.5 s gives 30 frames, 0.51 s gives 30.6 and so 31.
void Session::seconds(double s) { frames(static_cast<int>(std::ceil(s / kFrame - 1e-9))); }

Vec2 Session::to_screen(Vec2 world) const {
    if (const Camera* cam = m_engine->main_camera()) return cam->world_to_screen(world);
    // No camera: the default view, size 5 at the origin.
    const Screen& s = m_engine->screen();
    const Viewport v = Camera::viewport(s);
    // Half the width of the view in world units. In an 800 by 600 viewport at 0,0 it is 6.67, so
    // the origin lands on (400, 300) and the world point (6.67, 5) on (800, 600).
    const float hw = 5.0f * v.width / v.height;
    return {v.x + (world.x / hw + 1.0f) * 0.5f * v.width, v.y + (world.y / 5.0f + 1.0f) * 0.5f * v.height};
}

void Session::down(Vec2 world) {
    m_pointer = world;
    m_engine->input().mouse_down(to_screen(world));
}

void Session::move(Vec2 world) {
    m_pointer = world;
    m_engine->input().mouse_move(to_screen(world));
}

// A release carries no point of its own: it reuses the last world point, converted again through
// the camera as it stands now.
void Session::up() { m_engine->input().mouse_up(to_screen(m_pointer)); }

// Takes count + 2 frames: one for the press, one per move, one for the release. From x 0 to x 4
// with count 4, the moves go to 1, 2, 3 and 4. A count below 1 becomes one jump to `to`; without
// that the release would happen at `from`.
void Session::drag(Vec2 from, Vec2 to, int count) {
    down(from);
    frames(1);
    count = count < 1 ? 1 : count;
    for (int i = 1; i <= count; ++i) {
        move(lerp(from, to, static_cast<float>(i) / static_cast<float>(count)));
        frames(1);
    }
    up();
    frames(1);
}

namespace {

// The object itself counts too, so the holder named "(templates)" is left out along with
// everything below it.
bool in_templates(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->name == "(templates)") return true;
    return false;
}

Component* component_of(const Object& o, const std::string& cls) {
    for (const auto& c : o.components())
        if (!c->pending_destroy() && c->class_info() && c->class_info()->name == cls) return c.get();
    return nullptr;
}

}  // namespace

Object* Session::find_any(const std::string& name) const {
    for (const auto& o : m_engine->objects())
        if (usable(o.get()) && o->name == name && !in_templates(*o)) return o.get();
    return nullptr;
}

// Splits at the first slash: "A/B/C" looks for objects named "A" and asks each for the child
// "B/C". When one "A" lacks that child, or is inactive and `active_only` is set, the search goes
// on to the next "A".
Object* Session::find_path(const std::string& path, bool active_only) const {
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    for (const auto& o : m_engine->objects()) {
        if (!usable(o.get()) || o->name != first || in_templates(*o)) continue;
        Object* found = rest.empty() ? o.get() : o->find_child(rest);
        if (found && (!active_only || found->active())) return found;
    }
    return nullptr;
}

// Runs two frames when the object is found and none when it is not. True means that the press and
// release were given, not that anything reacted to them.
bool Session::tap(const std::string& object_name) {
    Object* o = m_engine->find(object_name);
    if (!o) return false;
    down(tap_point(*o));
    frames(1);
    up();
    frames(1);
    return true;
}

// Parses the key on every call; a caller that reads the same key each frame should parse it once
// and use the other overload.
std::optional<json> Session::read(const std::string& key) const {
    std::string error;
    const TraceKey k = parse_trace_key(key, m_engine->registry(), error);
    if (!error.empty()) return std::nullopt;
    return read(k);
}

std::optional<json> Session::read(const TraceKey& k) const {
    auto field_of = [&](Component* c) -> std::optional<json> {
        if (!c) return std::nullopt;
        const FieldInfo* f = c->class_info()->field(k.field);
        if (!f) return std::nullopt;
        return f->type->write(f->access(*c));
    };
    switch (k.kind) {
    case TraceKey::Settings: return settings_json(*m_settings);
    case TraceKey::ClassField: return field_of(m_engine->find_component(k.cls));
    case TraceKey::ObjectField: {
        const Object* o = find_path(k.object, false);
        return o ? field_of(component_of(*o, k.cls)) : std::nullopt;
    }
    case TraceKey::NthField:
    case TraceKey::LiveCount: {
        // Creation order, so the scene's own instance comes before its run-time copies.
        std::size_t n = 0;
        for (const auto& o : m_engine->objects()) {
            if (!o) continue;
            for (const auto& c : o->components()) {
                if (!c->live() || !c->class_info() || c->class_info()->name != k.cls) continue;
                // The index counts live components of the class, so it shifts when an earlier one
                // goes: with three of them, index 1 is the second, and after the first dies it is
                // the former third.
                if (k.kind == TraceKey::NthField && n == k.index) return field_of(c.get());
                ++n;
            }
        }
        if (k.kind == TraceKey::LiveCount) return json(n);
        return std::nullopt;
    }
    case TraceKey::Property: break;
    }
    const Object* o = k.object.empty() ? nullptr : find_any(k.object);
    if (!o) return std::nullopt;
    // Four decimals hide float noise: 0.1f widened to double is 0.10000000149 and comes out as
    // 0.1. A trace that prints on change then stays quiet for tiny drifts.
    auto round = [](float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; };
    if (k.field == "position") return json::array({round(o->position().x), round(o->position().y)});
    if (k.field == "active") return o->active();
    if (k.field == "rotation") return round(o->rotation());
    if (k.field == "z") return round(o->z());
    if (k.field == "tag") return o->tag;
    return std::nullopt;
}

}  // namespace nk
