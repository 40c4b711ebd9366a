#include "platform/input/input.h"

#include "platform/describe.h"
#include "platform/engine.h"

#include <algorithm>

namespace nk {

constexpr long kMouse = -1;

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

int Input::free_finger_id() const {
    for (int id = 0;; ++id)
        if (std::none_of(m_active.begin(), m_active.end(), [id](const Active& a) { return a.finger_id == id; }))
            return id;
}

Touch Input::touch(int index) const {
    if (index < 0 || index >= touch_count()) return Touch{0, TouchPhase::Ended, m_pointer, {}};
    return m_touches[static_cast<std::size_t>(index)];
}

void Input::begin_frame() {
    // Touches that ended last frame are gone now; the rest start out stationary.
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                  [](const Active& a) {
                                      return a.phase == TouchPhase::Ended || a.phase == TouchPhase::Canceled;
                                  }),
                   m_active.end());
    for (auto& a : m_active) {
        a.phase = TouchPhase::Stationary;
        a.last_position = a.position;
    }
    m_pressed = m_released = false;

    // Consume events until one would change a touch's phase a second time this frame:
    // that one and everything after it wait for the next frame.
    std::vector<long> changed;
    while (!m_queue.empty()) {
        const Event e = m_queue.front();
        if (e.kind == EventKind::Cancel) {
            if (!changed.empty()) break;
            for (auto& a : m_active) a.phase = TouchPhase::Canceled;
            m_queue.pop_front();
            changed.push_back(kMouse - 1);
            break;
        }
        auto it = std::find_if(m_active.begin(), m_active.end(), [&](const Active& a) { return a.id == e.id; });
        const bool touched = std::find(changed.begin(), changed.end(), e.id) != changed.end();
        if (e.kind == EventKind::Down) {
            if (touched) break;
            const bool finger_down = std::any_of(m_active.begin(), m_active.end(),
                                                 [](const Active& a) { return a.id != kMouse; });
            // The mouse is a touch only while no real finger is down; a stray second down is ignored.
            if (it != m_active.end() || (e.id == kMouse && finger_down)) {
                m_queue.pop_front();
                continue;
            }
            const bool first = m_active.empty();
            m_active.push_back(Active{e.id, free_finger_id(), e.position, e.position, TouchPhase::Began});
            changed.push_back(e.id);
            if (first) {
                m_pressed = true;
                m_pointer_down = true;
            }
            m_pointer = first ? e.position : m_pointer;
        } else if (e.kind == EventKind::Move) {
            if (it != m_active.end()) {
                if (touched && it->phase != TouchPhase::Moved) break;
                it->position = e.position;
                if (it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
                if (!touched) changed.push_back(e.id);
                if (it == m_active.begin()) m_pointer = e.position;
            } else if (e.id == kMouse) {
                m_pointer = e.position;  // hover
            }
        } else {  // Up
            if (it == m_active.end()) {
                m_queue.pop_front();
                continue;
            }
            // Every phase gets its own frame: a move and a release in one frame end next frame.
            if (touched) break;
            it->position = e.position;
            it->phase = TouchPhase::Ended;
            if (!touched) changed.push_back(e.id);
            if (it == m_active.begin()) {
                m_released = true;
                m_pointer_down = false;
                m_pointer = e.position;
            }
        }
        m_queue.pop_front();
    }
    if (!m_active.empty() && m_active.front().phase == TouchPhase::Canceled) m_pointer_down = false;

    m_touches.clear();
    for (const auto& a : m_active)
        m_touches.push_back(Touch{a.finger_id, a.phase, a.position, a.position - a.last_position});
}

void Input::deliver() {}

void register_input(Registry&) {}

} // namespace nk
