#pragma once

#include "platform/math.h"
#include "platform/ref.h"

#include <deque>
#include <vector>

namespace nk {

class Button;
class Engine;
class Object;
class TapArea;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// The few keys the game answers. Each is a shortcut for something the pointer can do too.
enum class Key { Escape, Space, Enter, R };

// One touch as the game sees it this frame. Positions are screen pixels of the drawable
// area with the origin at the bottom left, y up.
struct Touch {
    int finger_id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    Vec2 delta;
};

// One stream of touches from mouse and fingers. The mouse acts as finger 0 while no real
// finger is down. A touch that ends is still counted in the frame of its ended phase, and
// a press and release inside one frame are delivered over two frames, never merged.
// The primary pointer is the touch that began while nothing was down; it stays primary
// until it ends, and no other touch takes its place.
//
// Taps: the primary pointer's press goes to the topmost interactable Button under it, or
// else to the topmost TapArea (on_tap_down); releasing over the same button or object
// completes the tap (the button's method, or on_tap).
class Input {
public:
    explicit Input(Engine& engine);
    ~Input();

    // Feeding, from the window or the simulator. Queued until the next frame.
    void mouse_down(Vec2 px);
    void mouse_move(Vec2 px);
    void mouse_up(Vec2 px);
    void finger_down(long id, Vec2 px);
    void finger_move(long id, Vec2 px);
    void finger_up(long id, Vec2 px);
    void cancel_all();  // focus lost: every touch ends as canceled
    void key_down(Key key);  // a key went down (not a repeat); counted in the next frame

    // Reading, for the game.
    int touch_count() const { return static_cast<int>(m_touches.size()); }
    Touch touch(int index) const;  // index 0 is the first touch; out of range gives an ended touch
    bool pressed() const { return m_pressed; }  // the primary pointer went down this frame
    bool released() const { return m_released; }  // the primary pointer went up this frame
    bool pointer_down() const { return m_pointer_down; }
    Vec2 pointer() const { return m_pointer; }  // last known primary pointer position
    bool key_pressed(Key key) const;  // the key went down this frame

    // A screen point on the play plane, through the main camera (or the default view of
    // size 5 at the origin when there is none).
    Vec2 to_world(Vec2 px) const;
    // What a press at a world point would hit: the topmost live, interactable button, or
    // the topmost live tap area. Topmost: nearest depth, then the higher Sprite layer and
    // order, then the later created object.
    Button* button_at(Vec2 world) const;
    TapArea* tap_area_at(Vec2 world) const;

    // Tap areas and buttons sign in while enabled.
    void add(TapArea& area);
    void remove(TapArea& area);
    void add(Button& button);
    void remove(Button& button);

    // Engine side: turn queued pointer events into this frame's touch phases.
    void begin_frame();
    // Engine side: deliver this frame's taps and button presses (after starts).
    void deliver();

private:
    enum class EventKind { Down, Move, Up, Cancel };
    struct Event {
        EventKind kind;
        long id;  // -1 for the mouse
        Vec2 position;
    };
    struct Active {
        long id;
        int finger_id;
        Vec2 position;
        Vec2 last_position;
        TouchPhase phase;
    };

    // What became of the event at the head of the queue: used (or dropped), left for the
    // next frame, or used as the frame's last.
    enum class Take { Used, Later, Last };

    void push(Event e);
    void settle_touches();
    bool any_touch_live() const;
    Take take(const Event& e, std::vector<long>& changed);
    Take take_cancel(const std::vector<long>& changed);
    Take take_down(const Event& e, bool touched, std::vector<long>& changed);
    Take take_move(const Event& e, bool touched, std::vector<long>& changed);
    Take take_up(const Event& e, bool touched, std::vector<long>& changed);
    int free_finger_id() const;
    void end_press();
    void update_hover();

    Engine& m_engine;
    std::deque<Event> m_queue;
    std::vector<Key> m_key_queue;
    std::vector<Key> m_keys;  // pressed this frame
    std::vector<Active> m_active;
    std::vector<Touch> m_touches;
    bool m_pressed = false;
    bool m_released = false;
    bool m_pointer_down = false;
    bool m_pointer_is_mouse = false;  // the mouse hovers; a lifted finger does not
    long m_primary = -2;  // id of the primary touch (-1 is the mouse); -2 while there is none
    Vec2 m_pointer;

    std::vector<TapArea*> m_areas;
    std::vector<Button*> m_buttons;
    Ref<Object> m_down_object;  // the press began on this object's tap area
    Ref<Button> m_down_button;  // or on this button
    Ref<Button> m_hovered;
};

// The world point a tap on `object` aims at: the centre of its button's hit box, else of
// its tap area, else its position.
Vec2 tap_point(const Object& object);

}  // namespace nk
