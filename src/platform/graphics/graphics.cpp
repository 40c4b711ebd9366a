/*
 * Turns the components that report in while live into a sorted list of things to draw, and does
 * the per-frame work that has to come before it. advance records the followed throw, places
 * anchored objects and then samples trails; collect afterwards gives each item its pose, layer and
 * colour and sorts the result. The component lists hold plain pointers that this code does not
 * own, so a component must be removed before it is destroyed. A layer name the project lacks is
 * replaced during drawing, while validate_draw_layers looks for the same problem by walking an
 * object tree.
 */
#include "platform/graphics/graphics.h"

#include "platform/camera.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/graphics/sprite.h"
#include "platform/input/button.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/physics/shapes.h"

#include <algorithm>

namespace nk {

namespace {

// Removes the first match and keeps the rest in order; an item that is not listed is ignored.
template <class T>
void erase_one(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

// Found by address, as an object may carry several components of one class. It serves as the last
// tie-break in the draw order.
int slot_of(const Component& component) {
    const auto& all = component.object().components();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &component) return static_cast<int>(i);
    return 0;
}

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// Relies on one pointer being set: text is dereferenced unchecked, so a default-made item must not
// be asked.
const Component& DrawItem::component() const {
    if (sprite) return *sprite;
    if (trail) return *trail;
    return *text;
}

Color button_tint(const Object& object) {
    if (const Button* button = object.get<Button>()) return button->tint();
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

GraphicsSystem::GraphicsSystem(Engine& engine) : m_engine(engine) {}
GraphicsSystem::~GraphicsSystem() = default;

void GraphicsSystem::remove(Sprite& sprite) { erase_one(m_sprites, &sprite); }
void GraphicsSystem::remove(Trail& trail) { erase_one(m_trails, &trail); }
void GraphicsSystem::remove(Text& text) { erase_one(m_texts, &text); }
void GraphicsSystem::remove(UiAnchor& anchor) { erase_one(m_anchors, &anchor); }

// Drops a recording still under way without showing it. The starting point goes in at once,
// because a non-empty recording is what marks a flight as being followed.
void GraphicsSystem::follow_flight(Object& thrown) {
    m_flying = Ref<Object>(&thrown);
    m_recording.assign(1, thrown.position());
    m_flight_time = 0.0f;
}

// A path from an earlier scene load is hidden by comparing load counts, with no clearing needed.
// The static empty list gives the returned reference something lasting to point to.
const std::vector<Vec2>& GraphicsSystem::flight_path() const {
    static const std::vector<Vec2> none;
    return m_flight_scene == m_engine.scene_loads() ? m_shown : none;
}

void GraphicsSystem::record_flight(float dt) {
    if (m_recording.empty()) return;
    // Dots this far apart read as a dotted line at every camera fit.
    constexpr float kSpacing = 0.3f;
    constexpr float kLongestFlight = 8.0f;
    Object* o = m_flying.get();
    // Stays null when the object is gone, inactive, about to be destroyed or without a body, and
    // each of these ends the flight.
    const Body* body = o && o->active() && !o->pending_destroy() ? o->get<Body>() : nullptr;
    m_flight_time += dt;
    const bool flying = body && body->type() == BodyType::Dynamic && m_flight_time < kLongestFlight;
    // A launch may take effect at the next physics step.
    if (!flying && o && m_recording.size() == 1 && m_flight_time < 0.1f) return;
    // Points are real positions, so gaps are at least the spacing, not exactly it: moving straight
    // at 0.18 units a call, every second call adds a point, 0.36 apart.
    if (flying && (o->position() - m_recording.back()).length() >= kSpacing) m_recording.push_back(o->position());
    if (flying) return;
    // Landed: this path replaces the last one.
    if (o) m_recording.push_back(o->position());
    m_shown = std::move(m_recording);
    // A moved-from vector has no guaranteed contents, and an empty recording is what stops the
    // next call from continuing this flight.
    m_recording.clear();
    m_flying = Ref<Object>();
    m_flight_scene = m_engine.scene_loads();
    ++m_flight_version;
}

// Anchors go before trails so that a trail on an anchored object samples the place it has just
// been moved to.
void GraphicsSystem::advance(float dt) {
    record_flight(dt);
    place_anchors();
    sample_trails();
}

void GraphicsSystem::place_anchors() {
    for (UiAnchor* a : m_anchors)
        if (a->live()) place(*a);
}

// Anchor coordinates run from 0 to 1 across the view, and camera size is half its height. With the
// camera at x 10 and a half width of 8, anchor x 1 gives 10 + 1 * 8 = 18, and an offset of -1
// makes it 17. Without a main camera the object stays where it is.
void GraphicsSystem::place(UiAnchor& anchor) const {
    const Camera* camera = m_engine.main_camera();
    if (!camera) return;
    const Vec2 centre = camera->object().position();
    const Vec2 half{camera->half_width(m_engine.screen()), camera->size};
    const Vec2 at{centre.x + (anchor.anchor.x * 2.0f - 1.0f) * half.x,
                  centre.y + (anchor.anchor.y * 2.0f - 1.0f) * half.y};
    anchor.object().set_position(at + anchor.offset);
}

// Uses the drawn position instead of the object's own, so the trail's head meets what is seen on
// screen between physics steps.
void GraphicsSystem::sample_trails() {
    const double now = m_engine.clock().time();
    for (Trail* t : m_trails)
        if (t->live()) t->sample(draw_pose(t->object()).position, now);
}

// Physics may replace position and rotation; scale and depth come from the object itself.
DrawPose GraphicsSystem::draw_pose(const Object& object) const {
    DrawPose pose{object.position(), object.rotation(), object.world_scale(), object.z()};
    // Moving bodies are drawn between their last two physics steps, and so is all they carry.
    m_engine.physics().draw_pose(object, pose.position, pose.rotation);
    return pose;
}

namespace {
std::string known_layers(const ProjectSettings& project) {
    std::string known;
    for (const std::string& l : project.draw_layers) known += (known.empty() ? "\"" : ", \"") + l + "\"";
    return known;
}
}  // namespace

int GraphicsSystem::layer_index(const Component& component, const std::string& layer) {
    const ProjectSettings& project = m_engine.content().project();
    const int index = project.draw_layer(layer);
    if (index >= 0) return index;
    // The insert succeeds once per name, so a bad layer is reported the first time and not on
    // every frame or for every object using it.
    if (m_reported_layers.insert(layer).second) {
        const std::string known = known_layers(project);
        std::string where = "scene \"" + m_engine.scene_name() + "\"";
        if (const SceneEntry* entry = m_engine.content().scene(m_engine.scene_number()))
            where = m_engine.content().display(m_engine.content().root() / entry->file);
        const std::string type = component.class_info() ? component.class_info()->name : "Sprite";
        EngineInternal::report(m_engine, where + ": object \"" + component.object().name + "\": " + type +
                                             ".layer: expected a draw layer (" + known + "), got \"" + layer +
                                             "\"; drawn on \"Default\"");
    }
    // If the project has no "Default" layer either, the negative index is raised to 0, the first
    // layer.
    return std::max(project.draw_layer("Default"), 0);
}

// Clearing keeps the vector's capacity, so a caller that passes the same one each frame avoids new
// allocations. Items point at the components and are valid only while those exist.
void GraphicsSystem::collect(std::vector<DrawItem>& out) {
    out.clear();
    out.reserve(m_sprites.size() + m_trails.size() + m_texts.size());
    // Fills in what all three kinds share; each loop then sets its own pointer and colour.
    auto base = [&](const Component& c, const std::string& layer, int order) {
        DrawItem item;
        item.pose = draw_pose(c.object());
        item.layer = layer_index(c, layer);
        item.order = order;
        item.serial = c.object().serial();
        item.slot = slot_of(c);
        return item;
    };
    for (const Sprite* s : m_sprites) {
        if (!s->live() || s->art.name.empty()) continue;
        DrawItem item = base(*s, s->layer, s->order);
        item.sprite = s;
        item.color = multiply(s->color, button_tint(s->object()));
        out.push_back(item);
    }
    for (const Trail* t : m_trails) {
        if (!t->live() || t->points().empty()) continue;
        DrawItem item = base(*t, t->layer, t->order);
        item.trail = t;
        item.color = t->color;
        out.push_back(item);
    }
    for (const Text* t : m_texts) {
        if (!t->live() || t->text.empty()) continue;
        DrawItem item = base(*t, t->layer, t->order);
        item.text = t;
        item.color = t->color;
        out.push_back(item);
    }
    // std::sort does not keep equal items in order. Ending on serial and slot settles every tie,
    // so overlapping items do not swap places from frame to frame.
    std::sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.pose.z != b.pose.z) return a.pose.z > b.pose.z;
        if (a.serial != b.serial) return a.serial < b.serial;
        return a.slot < b.slot;
    });
}

std::vector<DrawItem> GraphicsSystem::collect() {
    std::vector<DrawItem> out;
    collect(out);
    return out;
}

// Unlike collect, this does not ask whether a component is live, so inactive objects are checked
// too. Lines are added parent first, then each child's subtree.
void validate_draw_layers(const Object& root, const ProjectSettings& project, const std::string& file,
                          std::vector<std::string>& errors) {
    for (const auto& c : root.components()) {
        const std::string* layer = nullptr;
        if (const auto* s = dynamic_cast<const Sprite*>(c.get()))
            layer = &s->layer;
        else if (const auto* t = dynamic_cast<const Trail*>(c.get()))
            layer = &t->layer;
        else if (const auto* x = dynamic_cast<const Text*>(c.get()))
            layer = &x->layer;
        // Components that are not drawn have no layer and are passed over.
        if (!layer || project.draw_layer(*layer) >= 0) continue;
        const std::string type = c->class_info() ? c->class_info()->name : "Sprite";
        errors.push_back(file + ": " + object_where(root) + ": " + type + ".layer: expected a draw layer (" +
                         known_layers(project) + "), got \"" + *layer + "\"");
    }
    for (const Object* child : root.children()) validate_draw_layers(*child, project, file, errors);
}

}  // namespace nk
