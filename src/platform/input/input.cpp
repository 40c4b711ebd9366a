#include "platform/input/input.h"

#include "platform/camera.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/graphics/sprite.h"
#include "platform/input/button.h"
#include "platform/input/tap_area.h"

#include <algorithm>

namespace nk {

constexpr long kMouse = -1;
constexpr long kNoPointer = -2;

Input::Input(Engine& engine) : m_engine(engine) {}
Input::~Input() = default;

void Input::push(Event e) { m_queue.push_back(e); }

void Input::mouse_down(Vec2 px) { push({EventKind::Down, kMouse, px}); }
void Input::mouse_move(Vec2 px) { push({EventKind::Move, kMouse, px}); }
void Input::mouse_up(Vec2 px) { push({EventKind::Up, kMouse, px}); }
void Input::finger_down(long id, Vec2 px) { push({EventKind::Down, id < 0 ? 0 : id, px}); }
void Input::finger_move(long id, Vec2 px) { push({EventKind::Move, id < 0 ? 0 : id, px}); }
void Input::finger_up(long id, Vec2 px) { push({EventKind::Up, id < 0 ? 0 : id, px}); }
void Input::cancel_all() { push({EventKind::Cancel, 0, {}}); }
void Input::key_down(Key key) { m_key_queue.push_back(key); }

bool Input::key_pressed(Key key) const { return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); }

int Input::free_finger_id() const {
    for (int id = 0;; ++id)
        if (std::none_of(m_active.begin(), m_active.end(), [id](const Active& a) { return a.finger_id == id; }))
            return id;
}

Touch Input::touch(int index) const {
    if (index < 0 || index >= touch_count()) return Touch{0, TouchPhase::Ended, m_pointer, {}};
    return m_touches[static_cast<std::size_t>(index)];
}

namespace {
bool is_over(const TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

void Input::begin_frame() {
    settle_touches();
    m_keys = std::move(m_key_queue);
    m_key_queue.clear();
    // Consume events until one would change a touch's phase a second time this frame:
    // that one and everything after it wait for the next frame.
    std::vector<long> changed;  // touches whose phase this frame has set
    while (!m_queue.empty()) {
        const Take taken = take(m_queue.front(), changed);
        if (taken == Take::Later) break;
        m_queue.pop_front();
        if (taken == Take::Last) break;
    }
    m_touches.clear();
    for (const auto& a : m_active)
        m_touches.push_back(Touch{a.finger_id, a.phase, a.position, a.position - a.last_position});
}

void Input::settle_touches() {
    // Touches that ended last frame are gone now; the rest start out stationary.
    std::erase_if(m_active, [](const Active& a) { return is_over(a.phase); });
    for (auto& a : m_active) {
        a.phase = TouchPhase::Stationary;
        a.last_position = a.position;
    }
    m_pressed = m_released = false;
}

bool Input::any_touch_live() const {
    return std::any_of(m_active.begin(), m_active.end(), [](const Active& a) { return !is_over(a.phase); });
}

Input::Take Input::take(const Event& e, std::vector<long>& changed) {
    const bool touched = std::find(changed.begin(), changed.end(), e.id) != changed.end();
    switch (e.kind) {
    case EventKind::Cancel: return take_cancel(changed);
    case EventKind::Down: return take_down(e, touched, changed);
    case EventKind::Move: return take_move(e, touched, changed);
    case EventKind::Up: break;
    }
    return take_up(e, touched, changed);
}

Input::Take Input::take_cancel(const std::vector<long>& changed) {
    if (m_active.empty()) return Take::Used;
    if (!changed.empty()) return Take::Later;
    for (auto& a : m_active) a.phase = TouchPhase::Canceled;
    m_pointer_down = false;
    m_primary = kNoPointer;
    return Take::Last;
}

Input::Take Input::take_down(const Event& e, bool touched, std::vector<long>& changed) {
    if (touched) return Take::Later;
    const bool known = std::any_of(m_active.begin(), m_active.end(), [&](const Active& a) { return a.id == e.id; });
    const bool finger_live = std::any_of(m_active.begin(), m_active.end(),
                                         [](const Active& a) { return a.id != kMouse && !is_over(a.phase); });
    // The mouse is a touch only while no real finger is down; a stray second down is ignored.
    if (known || (e.id == kMouse && finger_live)) return Take::Used;
    // The last touch ended this frame: the next press starts afresh next frame, so a
    // release and a press never share a frame and the new touch is finger 0 again.
    if (!any_touch_live() && !m_active.empty()) return Take::Later;
    const bool first = m_active.empty();
    m_active.push_back(Active{e.id, free_finger_id(), e.position, e.position, TouchPhase::Began});
    changed.push_back(e.id);
    if (first) {
        m_primary = e.id;
        m_pressed = true;
        m_pointer_down = true;
        m_pointer = e.position;
        m_pointer_is_mouse = e.id == kMouse;
    }
    return Take::Used;
}

Input::Take Input::take_move(const Event& e, bool touched, std::vector<long>& changed) {
    auto it = std::find_if(m_active.begin(), m_active.end(), [&](const Active& a) { return a.id == e.id; });
    if (it != m_active.end()) {
        if (touched && it->phase != TouchPhase::Moved) return Take::Later;
        it->position = e.position;
        if (it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
        if (!touched) changed.push_back(e.id);
        if (it->id == m_primary) m_pointer = e.position;
    } else if (e.id == kMouse) {
        // Hover moves the pointer only while nothing is down; right after a release
        // it waits, so the release keeps its own position for this frame.
        if (!m_active.empty() && !any_touch_live()) return Take::Later;
        if (m_active.empty()) {
            m_pointer = e.position;
            m_pointer_is_mouse = true;
        }
    }
    return Take::Used;
}

Input::Take Input::take_up(const Event& e, bool touched, std::vector<long>& changed) {
    auto it = std::find_if(m_active.begin(), m_active.end(), [&](const Active& a) { return a.id == e.id; });
    if (it == m_active.end()) return Take::Used;
    // Every phase gets its own frame: a move and a release in one frame end next frame.
    if (touched) return Take::Later;
    it->position = e.position;
    it->phase = TouchPhase::Ended;
    changed.push_back(e.id);
    if (it->id == m_primary) {
        m_primary = kNoPointer;
        m_released = true;
        m_pointer_down = false;
        m_pointer = e.position;
    }
    return Take::Used;
}

// ---- taps ----

Vec2 Input::to_world(Vec2 px) const {
    if (const Camera* cam = m_engine.main_camera()) return cam->screen_to_world(px).xy();
    // No camera: the default view, size 5 at the origin.
    const Viewport v = Camera::viewport(m_engine.screen());
    const float size = 5.0f;
    const float hw = size * v.width / v.height;
    return {((px.x - v.x) / v.width * 2.0f - 1.0f) * hw, ((px.y - v.y) / v.height * 2.0f - 1.0f) * size};
}

namespace {

// Sort key for "which is on top": nearer depth, then the higher Sprite layer and order,
// then the later created object.
struct Rank {
    float z;
    int layer;
    int order;
    unsigned long long serial;

    bool above(const Rank& o) const {
        if (z != o.z) return z < o.z;
        if (layer != o.layer) return layer > o.layer;
        if (order != o.order) return order > o.order;
        return serial > o.serial;
    }
};

Rank rank_of(const Object& object, const Content& content) {
    Rank r{object.z(), -1, 0, object.serial()};
    if (const Sprite* s = object.get<Sprite>()) {
        r.layer = content.project().draw_layer(s->layer);
        r.order = s->order;
    }
    return r;
}

template <class T, class Accept>
T* topmost(const std::vector<T*>& list, const Content& content, Vec2 world, Accept accept) {
    T* best = nullptr;
    Rank best_rank{};
    for (T* c : list) {
        if (!c->live() || !accept(*c) || !c->contains(world)) continue;
        const Rank r = rank_of(c->object(), content);
        if (!best || r.above(best_rank)) {
            best = c;
            best_rank = r;
        }
    }
    return best;
}

// Hooks go to every live component of the object; a hook may switch things off or
// load a scene, so each step checks the object is still there.
void call_on(Object& object, void (Component::*hook)()) {
    Ref<Object> keep(&object);
    for (std::size_t i = 0; keep && i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        if (c->live()) (c->*hook)();
    }
}

}  // namespace

Button* Input::button_at(Vec2 world) const {
    return topmost(m_buttons, m_engine.content(), world, [](const Button& b) { return b.interactable; });
}

TapArea* Input::tap_area_at(Vec2 world) const {
    return topmost(m_areas, m_engine.content(), world, [](const TapArea&) { return true; });
}

void Input::add(TapArea& area) {
    if (std::find(m_areas.begin(), m_areas.end(), &area) == m_areas.end()) m_areas.push_back(&area);
}

void Input::remove(TapArea& area) { m_areas.erase(std::remove(m_areas.begin(), m_areas.end(), &area), m_areas.end()); }

void Input::add(Button& button) {
    if (std::find(m_buttons.begin(), m_buttons.end(), &button) == m_buttons.end()) m_buttons.push_back(&button);
}

void Input::remove(Button& button) {
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), &button), m_buttons.end());
    button.m_held = button.m_hovered = false;
    if (m_down_button == &button) m_down_button.reset();
    if (m_hovered == &button) m_hovered.reset();
}

void Input::end_press() {
    if (Button* b = m_down_button.get()) b->m_held = false;
    m_down_button.reset();
    m_down_object.reset();
}

void Input::update_hover() {
    Button* now = nullptr;
    if (!m_buttons.empty() && (m_pointer_down || m_pointer_is_mouse)) now = button_at(to_world(m_pointer));
    Button* was = m_hovered.get();
    if (now == was) return;
    if (was) was->m_hovered = false;
    if (now) now->m_hovered = true;
    m_hovered = now;
}

void Input::deliver() {
    if (m_released) {
        // A tap only when the release lands on what the press began on.
        const Vec2 at = to_world(m_pointer);
        Ref<Button> button = m_down_button;
        Ref<Object> object = m_down_object;
        end_press();
        Button* hit = button_at(at);
        if (button) {
            if (hit == button.get()) hit->invoke();
        } else if (object && !hit) {
            if (TapArea* area = tap_area_at(at); area && &area->object() == object.get())
                call_on(*object, &Component::on_tap);
        }
    } else if (!m_pointer_down) {
        end_press();  // canceled
    }
    if (m_pressed) {
        end_press();
        const Vec2 at = to_world(m_pointer);
        if (Button* b = button_at(at)) {
            m_down_button = b;
            b->m_held = true;
        } else if (TapArea* area = tap_area_at(at)) {
            m_down_object = &area->object();
            call_on(area->object(), &Component::on_tap_down);
        }
    }
    update_hover();
}

Vec2 tap_point(const Object& object) {
    if (const Button* b = object.get<Button>()) return object.to_world(b->offset);
    if (const TapArea* a = object.get<TapArea>()) return object.to_world(a->offset);
    return object.position();
}

void register_input(Registry& registry) {
    registry.add<TapArea>("TapArea", true);
    registry.add<Button>("Button", true);
}

}  // namespace nk
