/*
 * Runs one game: holds the object tree, steps it frame by frame, and carries out scene loads,
 * copies and destruction. m_objects owns the objects, each object owns its components, and
 * m_components is a flat list in attach order that drives starts, updates and lookups. A component
 * passes through attach, wake and run_starts before it gets updates. destroy and load_scene only
 * record a request, which end_of_frame carries out; start_scene loads at once. Removal leaves null
 * slots in both lists, so index loops stay valid until compact closes the gaps.
 */
#include "platform/engine.h"

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/graphics/graphics.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/preferences.h"
#include "platform/scene_loader.h"
#include "platform/settings.h"

#include <algorithm>
#include <iostream>
#include <unordered_map>

namespace nk {

// Slack in seconds when a sequence's due time is compared with the clock. Adding 0.1 ten times in
// doubles gives 0.9999999999999999, which would miss a due time of 1.0 and resume the sequence a
// frame late.
constexpr double kDueEpsilon = 1e-7;

void EngineListener::content_error(const std::string& line) { std::cerr << line << '\n'; }

Engine::Engine(EngineConfig config)
    : m_registry(config.registry), m_content(std::move(config.content)), m_settings(config.settings),
      m_listener(config.listener ? config.listener : &m_default_listener), m_screen(config.screen),
      m_random(config.seed) {
    if (!config.preferences) m_own_preferences = std::make_unique<Preferences>();
    m_preferences = config.preferences ? config.preferences : m_own_preferences.get();
    m_run_data = m_registry->make_run_data();
    // The services receive an engine still under construction. Preferences, settings and run data
    // are in place by now, but a service made further down is still null while an earlier one is
    // constructed.
    m_input = std::make_unique<Input>(*this);
    m_physics = std::make_unique<PhysicsWorld>(*this);
    m_animation = std::make_unique<AnimationSystem>(*this);
    m_audio = std::make_unique<AudioSystem>(*this);
    m_graphics = std::make_unique<GraphicsSystem>(*this);
    // The player's volumes hold from the first sound on.
    m_audio->set_group_volumes(m_preferences->music_gain(), m_preferences->effects_gain());
    // The callback holds this, and the settings live at least as long as the engine, so the
    // destructor has to take it off again.
    m_settings->set_save_listener([this](const Settings& s) { m_listener->settings_saved(s); });
}

Engine::~Engine() {
    m_settings->set_save_listener(nullptr);
    // Suspended sequences are freed while their owners still exist, because destroying a coroutine
    // runs the destructors of its locals.
    for (auto& s : m_sequences)
        if (s.handle) s.handle.destroy();
    m_sequences.clear();
    // Components leave the subsystems before the subsystems go.
    for (auto& o : m_objects)
        if (o && !o->parent()) destroy_now(*o);
    m_objects.clear();
}

// ---- services ----

Camera* Engine::main_camera() const { return find_first<Camera>(); }

void Engine::open_url(const std::string& url) {
    m_listener->url_opened(url);
    if (m_url_opener) m_url_opener(url);
}

// ---- scenes ----

int Engine::scene_index(std::string_view name) const { return m_content->scene_number(name); }

bool Engine::request_load(int number) {
    // Checked at request time, so carry_out_load can use the scene's entry without testing it
    // again.
    if (!m_content->scene(number)) {
        report("scene " + std::to_string(number) + " is not in content/scenes.json (it lists " +
               std::to_string(m_content->scene_count()) + " scenes); the load is ignored");
        return false;
    }
    // A later request in the same frame is dropped but still returns true: after load_scene(2) and
    // load_scene(5), scene 2 is loaded.
    if (!m_pending_scene) m_pending_scene = SceneRequest{number};
    return true;
}

bool Engine::load_scene(int number) { return request_load(number); }

bool Engine::load_scene(std::string_view name) {
    const int n = scene_index(name);
    if (n < 0) {
        report("no scene named \"" + std::string(name) + "\" in content/scenes.json; the load is ignored");
        return false;
    }
    return request_load(n);
}

// The old scene's objects are freed before this returns, so code running on one of them must use
// load_scene instead.
bool Engine::start_scene(int number) {
    if (!m_content->scene(number)) {
        report("scene " + std::to_string(number) + " is not in content/scenes.json");
        return false;
    }
    carry_out_load(number);
    return true;
}

bool Engine::start_scene(std::string_view name) {
    const int n = scene_index(name);
    if (n < 0) {
        report("no scene named \"" + std::string(name) + "\" in content/scenes.json");
        return false;
    }
    return start_scene(n);
}

void Engine::carry_out_load(int number) {
    // Everything of the old scene goes now, with its sequences; persistent roots stay.
    std::vector<Object*> roots;
    // Roots are gathered before the first is destroyed, because on_destroy hooks are game code
    // that may create objects and so reallocate m_objects.
    for (auto& o : m_objects)
        if (o && !o->parent() && !o->persistent()) roots.push_back(o.get());
    for (Object* r : roots) destroy_now(*r);
    // The template holder is a root like the others and has just been destroyed. The cached
    // originals would dangle, so each template is read again on its first use in the new scene.
    m_template_root = nullptr;
    m_template_originals.clear();
    compact();

    m_scene_number = number;
    m_scene_name = m_content->scene(number)->name;
    ++m_scene_loads;
    std::vector<Object*> created;
    // A scene without readable JSON still counts as loaded: its number, name and load count are
    // set and the listener is told, but no object is created.
    if (const nlohmann::json* j = m_content->scene_json(number)) {
        SceneLoader loader(*this, [this](const std::string& line) { report(line); });
        created = loader.read_scene(*j, m_content->display(m_content->root() / m_content->scene(number)->file));
        // References must be resolved before the wake calls below, so that awake finds the fields
        // filled in.
        loader.finish();
    }
    m_listener->scene_loaded(m_scene_number, m_scene_name);
    // Weak references, because one object's awake can lead to the removal of another that is still
    // to be woken.
    std::vector<Ref<Object>> refs(created.begin(), created.end());
    for (auto& r : refs)
        if (r) wake(*r);
}

// ---- objects ----

Object* Engine::create_object(std::string name, Object* parent) {
    auto o = std::make_unique<Object>(*this, std::move(name));
    Object* raw = o.get();
    raw->m_serial = m_next_serial++;
    m_objects.push_back(std::move(o));
    if (parent) {
        raw->m_parent = parent;
        parent->m_children.push_back(raw);
    }
    return raw;
}

// Enters a component in the flat list. Ownership stays with the object, whose own component list
// the caller fills, as instantiate does.
void Engine::attach(Object& object, Component& component, const ClassInfo* info) {
    component.m_object = &object;
    // Without a given class the component's dynamic type is looked up. Where no class results,
    // instantiate and find_component pass the component over.
    component.m_class = info ? info : m_registry->find(typeid(component));
    m_components.push_back(&component);
    // Added at run time to an object already in play: it wakes at once.
    if (object.m_awoken && object.active() && !object.pending_destroy()) {
        component.m_awoken = true;
        component.awake();
        // awake may have destroyed the component or switched its object off. In the second case
        // on_enable waits for wake, when the object comes back on.
        if (!component.m_pending_destroy && object.active()) {
            component.m_enabled = true;
            component.on_enable();
        }
    }
}

// Wakes an object in two passes, so each component's awake has run before the first on_enable, and
// then its children. The flags make repeated calls harmless: components already awake or enabled
// are skipped.
void Engine::wake(Object& root) {
    if (root.pending_destroy() || !root.active()) return;
    // A hook may remove the object itself; keep then tests false and the function leaves without
    // touching root again.
    Ref<Object> keep(&root);
    root.m_awoken = true;
    // Index loop: awake may add components. An awake that switches its object off leaves
    // the rest of the object's components to wake when it comes back on.
    for (std::size_t i = 0; i < root.m_components.size(); ++i) {
        Component& c = *root.m_components[i];
        if (c.m_awoken || c.m_pending_destroy) continue;
        c.m_awoken = true;
        c.awake();
        if (!keep || !root.active()) return;
    }
    for (std::size_t i = 0; i < root.m_components.size(); ++i) {
        Component& c = *root.m_components[i];
        if (c.m_enabled || c.m_pending_destroy || !c.m_awoken) continue;
        c.m_enabled = true;
        c.on_enable();
        if (!keep || !root.active()) return;
    }
    // Hooks may change the child list, so a snapshot is walked, and a child that has moved to
    // another parent meanwhile is skipped.
    std::vector<Ref<Object>> children(root.m_children.begin(), root.m_children.end());
    for (auto& child : children)
        if (child && child->parent() == &root) wake(*child);
}

// Only m_enabled is cleared when switching off. on_enable and on_disable therefore repeat with
// each switch, while awake and start run once in a component's life.
void Engine::activation_changed(Object& object, bool now_active) {
    if (now_active) {
        wake(object);
        return;
    }
    // Switched off: every enabled component below goes quiet and its sequences end.
    std::vector<Object*> stack{&object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        cancel_sequences_of(*o);
        for (auto& c : o->m_components)
            if (c->m_enabled) {
                c->m_enabled = false;
                c->on_disable();
            }
        for (Object* child : o->m_children) stack.push_back(child);
    }
}

void Engine::hierarchy_changed(Object& object) { m_physics->hierarchy_changed(object); }

namespace {
class MapCopy final : public CopyContext {
public:
    // Keys are originals, objects and components alike. The first pass of instantiate fills the
    // map completely before the second reads it.
    std::unordered_map<Tracked*, Tracked*> map;
    Tracked* remap(Tracked* original) const override {
        if (!original) return nullptr;
        auto it = map.find(original);
        return it == map.end() ? original : it->second;
    }
};
}  // namespace

// Clones the tree, places the root, copies the fields and only then wakes the copy, so no awake
// sees half-copied values. An original already marked for destruction gives nullptr.
Object* Engine::instantiate(const Object& original, std::optional<Vec2> position, std::optional<float> rotation,
                            Object* parent) {
    if (original.pending_destroy()) return nullptr;
    MapCopy copy;
    std::vector<std::pair<Component*, Component*>> pairs;
    // Pass 1: the objects and empty components, so every reference inside the tree can be mapped.
    std::function<Object*(const Object&, Object*)> clone = [&](const Object& from, Object* under) -> Object* {
        Object* o = create_object(from.name, under);
        o->tag = from.tag;
        // Set directly rather than through activation_changed, so nothing wakes while the tree is
        // still being built.
        o->m_active_self = from.m_active_self;
        o->m_local = from.m_local;
        copy.map[const_cast<Object*>(&from)] = o;
        for (const auto& c : from.m_components) {
            // Without class information there is neither a factory nor a field list, so such a
            // component is left out of the copy.
            if (c->m_pending_destroy || !c->class_info()) continue;
            std::unique_ptr<Component> nc = c->class_info()->create();
            Component* raw = nc.get();
            o->m_components.push_back(std::move(nc));
            // The new object has not awoken yet, so attach only registers the component and calls
            // no hook.
            attach(*o, *raw, c->class_info());
            copy.map[c.get()] = raw;
            pairs.emplace_back(c.get(), raw);
        }
        for (const Object* child : from.m_children)
            if (!child->pending_destroy()) clone(*child, o);
        return o;
    };
    Object* root = clone(original, parent);
    // A copy of something under the hidden template holder comes out in the open.
    root->m_local.position = original.position();
    root->m_local.z = original.z();
    root->m_local.rotation = original.rotation();
    // The local values just set are right only for a root. Under a parent the setters convert the
    // world placement: with an unturned, unscaled parent at x = 10, an original at x = 12 gets
    // local x = 2.
    if (parent) {
        root->set_position(original.position());
        root->set_z(original.z());
        root->set_rotation(original.rotation());
    }
    // Pass 2: field values, references remapped.
    for (auto& [from, to] : pairs)
        for (const FieldInfo& f : from->class_info()->fields) f.type->copy(f.access(*to), f.access(*from), copy);
    if (position) root->set_position(*position);
    if (rotation) root->set_rotation(*rotation);
    // Under an inactive parent this does nothing, and the copy wakes when the parent is switched
    // on.
    wake(*root);
    return root;
}

Object* Engine::instantiate(const TemplateName& name, std::optional<Vec2> position, std::optional<float> rotation,
                            Object* parent) {
    Object* original = template_original(name.name);
    return original ? instantiate(*original, position, rotation, parent) : nullptr;
}

Object* Engine::template_original(const std::string& name) {
    for (auto& [n, o] : m_template_originals)
        if (n == name) return o;
    if (!m_content->has_template(name)) {
        report("no template named \"" + name + "\" in content/templates");
        return nullptr;
    }
    if (!m_template_root) {
        m_template_root = create_object("(templates)");
        // Switched off before anything is read under it, so the originals do not wake. A copy
        // takes the active flag of the original, not of this holder, and can therefore come out
        // active.
        m_template_root->m_active_self = false;
        // Keeps the originals out of find_component's fallback to inactive components.
        m_template_root->m_hidden = true;
    }
    SceneLoader loader(*this, [this](const std::string& line) { report(line); });
    Object* o = loader.read_template(name, m_template_root);
    // Known before its references resolve: one that names its own template, or a cycle of
    // them, finds this original instead of reading the file again without end.
    m_template_originals.emplace_back(name, o);
    loader.finish();
    return o;
}

// Marks the whole tree and stops its sequences at once, but queues only the top object, since
// destroy_now takes the children with it. A repeated call returns early.
void Engine::destroy(Object* object) {
    if (!object || object->m_pending_destroy) return;
    std::vector<Object*> stack{object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->m_pending_destroy = true;
        cancel_sequences_of(*o);
        for (Object* c : o->m_children) stack.push_back(c);
    }
    m_destroy_objects.emplace_back(object);
}

// Sequences are marked, not freed, because the caller may itself be running inside one of them.
void Engine::destroy(Component* component) {
    if (!component || component->m_pending_destroy) return;
    component->m_pending_destroy = true;
    for (auto& s : m_sequences)
        if (s.owner == component) s.cancelled = true;
    m_destroy_components.emplace_back(component);
}

void Engine::keep_on_load(Object* object) {
    if (!object) return;
    // carry_out_load spares persistent roots only; a flagged child would still go down with its
    // parent.
    if (object->parent()) object->set_parent(nullptr);
    object->m_persistent = true;
}

void Engine::destroy_component_now(Component& c) {
    if (c.m_enabled) {
        c.m_enabled = false;
        c.on_disable();
    }
    c.on_destroy();
    auto it = std::find(m_components.begin(), m_components.end(), &c);
    // The slot is nulled rather than erased, so a loop over m_components by index neither skips
    // nor repeats an entry.
    if (it != m_components.end()) *it = nullptr;
    auto& list = c.m_object->m_components;
    // This frees the component, so c must not be used past this line.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; }), list.end());
    m_compact_due = true;
}

void Engine::destroy_now(Object& object) {
    // Children first, so a component's on_destroy still finds its ancestors.
    std::vector<Object*> children = object.m_children;
    // A copy of the list is walked, because each child erases itself from m_children.
    for (Object* child : children) destroy_now(*child);
    object.m_pending_destroy = true;
    cancel_sequences_of(object);
    for (auto& c : object.m_components) {
        if (c->m_enabled) {
            c->m_enabled = false;
            c->on_disable();
        }
        c->on_destroy();
    }
    // The slots are cleared only after all the hooks have run, so an on_destroy still finds the
    // object's other components in the list.
    for (auto& c : object.m_components) {
        auto it = std::find(m_components.begin(), m_components.end(), c.get());
        if (it != m_components.end()) *it = nullptr;
    }
    if (object.m_parent) {
        auto& siblings = object.m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
        object.m_parent = nullptr;
    }
    if (&object == m_template_root) m_template_root = nullptr;
    for (auto& o : m_objects)
        if (o.get() == &object) {
            // Frees the object with its components. The slot stays, empty, so the destructor can
            // keep walking m_objects while it destroys.
            o.reset();
            break;
        }
    m_compact_due = true;
}

// Must not run while a loop walks these lists or a sequence is executing. It is called between
// scenes and at the end of a frame.
void Engine::compact() {
    m_components.erase(std::remove(m_components.begin(), m_components.end(), nullptr), m_components.end());
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), nullptr), m_objects.end());
    // The shared cell outlives the owner and reads null once the owner is gone, so this test never
    // touches a dead component.
    for (auto& s : m_sequences)
        if (!*s.owner_cell) s.cancelled = true;
    m_sequences.erase(std::remove_if(m_sequences.begin(), m_sequences.end(),
                                     [](RunningSequence& s) {
                                         if (!s.cancelled) return false;
                                         if (s.handle) s.handle.destroy();
                                         return true;
                                     }),
                      m_sequences.end());
    m_compact_due = false;
}

Object* Engine::find(std::string_view name) const {
    for (const auto& o : m_objects)
        if (o && o->name == name && o->active() && !o->pending_destroy()) return o.get();
    return nullptr;
}

// Prefers a live component even if an inactive one was attached earlier, and otherwise returns the
// first inactive one outside the template holder.
Component* Engine::find_component(std::string_view class_name) const {
    Component* inactive = nullptr;
    for (Component* c : m_components) {
        if (!c || c->pending_destroy() || !c->class_info() || c->class_info()->name != class_name) continue;
        if (c->live()) return c;
        bool hidden = false;
        for (const Object* o = &c->object(); o; o = o->parent()) hidden = hidden || o->m_hidden;
        if (!inactive && !hidden) inactive = c;
    }
    return inactive;
}

// ---- timed sequences ----

void Engine::start_sequence(Component& owner, Sequence sequence) {
    // release hands over the coroutine, so each path from here must either destroy the handle or
    // store it.
    Sequence::Handle h = sequence.release();
    if (!h) return;
    if (h.done() || !owner.live()) {
        h.destroy();
        return;
    }
    // The wait runs on the clock the sequence chose. At time 12.0 a wait of 1.5 is due at 13.5 and
    // resumes in the first frame that reaches it.
    const auto& p = h.promise();
    m_sequences.push_back(RunningSequence{h, &owner, owner.cell(),
                                          (p.real_time ? m_clock.real_time() : m_clock.time()) + p.wait, p.real_time,
                                          m_clock.frame(), false});
}

std::size_t Engine::running_sequences() const {
    return static_cast<std::size_t>(
        std::count_if(m_sequences.begin(), m_sequences.end(), [](const RunningSequence& s) { return !s.cancelled; }));
}

void Engine::cancel_sequences_of(const Object& object) {
    // The cell is tested first, because s.owner may no longer be read once its component is gone.
    for (auto& s : m_sequences)
        if (!s.cancelled && (!*s.owner_cell || &s.owner->object() == &object)) s.cancelled = true;
}

void Engine::resume_sequences() {
    const std::size_t count = m_sequences.size();  // those started while resuming wait for the next frame
    bool finished_any = false;
    for (std::size_t i = 0; i < count; ++i) {
        RunningSequence& s = m_sequences[i];
        if (s.cancelled) continue;
        if (!*s.owner_cell || !s.owner->live()) {
            s.cancelled = true;
            continue;
        }
        // At most one step per frame: even a wait of zero resumes in the next frame, not in the
        // one that began it.
        if (s.frame == m_clock.frame()) continue;
        const double now = s.real_time ? m_clock.real_time() : m_clock.time();
        if (now + kDueEpsilon < s.due) continue;
        // The handle is copied out first, since a sequence started during resume can reallocate
        // the list and leave s dangling.
        Sequence::Handle h = s.handle;
        h.resume();
        RunningSequence& after = m_sequences[i];  // resuming may have grown the list
        if (h.done()) {
            // Only marked here; compact frees the coroutine once this loop is over.
            after.cancelled = true;
            finished_any = true;
            continue;
        }
        const auto& p = h.promise();
        after.real_time = p.real_time;
        // The next wait counts from now, not from the old due time: due at 2.0 but resumed at
        // 2.01, a wait of 1 ends at 3.01.
        after.due = (p.real_time ? m_clock.real_time() : m_clock.time()) + p.wait;
        after.frame = m_clock.frame();
    }
    if (finished_any) m_compact_due = true;
}

// ---- the frame ----

void Engine::run_starts() {
    // The size is read anew on each pass, so a component attached by another's start gets its own
    // start in this same frame, ahead of the updates.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i];
        if (!c || c->m_started || !c->m_awoken || !c->live()) continue;
        c->m_started = true;
        c->start();
    }
}

void Engine::run_fixed_updates() {
    // Components attached during the pass lie beyond count. They have not started either, so their
    // first steps come after the next frame's run_starts.
    const std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_components[i];
        if (c && c->m_started && c->wants_updates() && c->live()) c->fixed_update();
    }
}

void Engine::run_updates() {
    const std::size_t count = m_components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = m_components[i];
        if (c && c->m_started && c->wants_updates() && c->live()) c->update();
    }
}

// The order matters to game code: start precedes the first input a component can receive, and
// sequences resume after the updates, seeing their results.
void Engine::frame(double real_seconds) {
    m_clock.begin_frame(real_seconds);
    m_input->begin_frame();
    run_starts();
    m_input->deliver();
    if (const auto& hook = m_registry->frame_hook()) hook(*this);
    // Runs as often as the clock has fixed steps due, possibly not at all. Behaviours move first
    // and physics then steps over the result, both with the fixed flag set.
    while (m_clock.next_fixed_step()) {
        m_clock.set_in_fixed(true);
        run_fixed_updates();
        m_physics->step(m_clock.fixed_step());
        m_clock.set_in_fixed(false);
    }
    run_updates();
    resume_sequences();
    m_animation->advance(m_clock.delta());
    // Sound advances by unscaled time, so scaling game time does not change its pace as it does
    // for animation and graphics.
    m_audio->advance(m_clock.unscaled_delta());
    m_physics->prepare_draw(m_clock.fixed_alpha());
    m_graphics->advance(m_clock.delta());
    end_of_frame();
}

void Engine::end_of_frame() {
    // Destroying may destroy more (on_destroy hooks): loop until nothing is left.
    for (int round = 0; round < 64 && (!m_destroy_objects.empty() || !m_destroy_components.empty()); ++round) {
        // The queue is moved out first, so hooks can queue more without disturbing this loop; the
        // next round takes those. Whatever is left after 64 rounds stays queued for the next
        // frame.
        auto components = std::move(m_destroy_components);
        m_destroy_components.clear();
        for (auto& c : components)
            if (c && !c->object().pending_destroy()) destroy_component_now(*c);
        auto objects = std::move(m_destroy_objects);
        m_destroy_objects.clear();
        for (auto& o : objects)
            if (o) destroy_now(*o);
    }
    if (m_pending_scene) {
        const int number = m_pending_scene->number;
        // Cleared before the load, so a request made by an awake in the new scene survives and is
        // carried out at the end of the next frame.
        m_pending_scene.reset();
        carry_out_load(number);
    }
    if (m_compact_due) compact();
}

}  // namespace nk
