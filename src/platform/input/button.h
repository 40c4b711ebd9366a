#pragma once

#include "platform/component.h"
#include "platform/describe.h"

#include <string>
#include <vector>

namespace nk {

// A UI button. A press that begins and ends over it calls `method` by name on the first
// component of `target` (its own object when no target is set) that offers it. Buttons
// are hit before tap areas.
class Button : public Component {
public:
    enum class Look { Normal, Pressed, Disabled };

    bool interactable = true;
    Vec2 size{1.0f, 1.0f};  // hit box, local units
    Vec2 offset;
    Ref<Object> target;
    std::string method;
    // Tints the renderer multiplies into the object's Sprite colour.
    Color normal_color{1.0f, 1.0f, 1.0f, 1.0f};
    Color pressed_color{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};

    bool contains(Vec2 world) const;
    // A press that began on this button is still held.
    bool pressed() const { return m_held; }
    // The pointer is over this button (the mouse at rest, or a finger that is down).
    bool hovered() const { return m_hovered; }
    Look look() const;
    Color tint() const;
    // Runs the bound method now; false when nothing offers it.
    bool invoke();
    // "" when the bound method is offered (or none is bound), else the message that names
    // what the target does offer.
    std::string method_problem() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<Button>& d);

private:
    friend class Input;
    Object* host() const;

    bool m_held = false;
    bool m_hovered = false;
    bool m_target_set = false;  // a target was given: if it goes, the press goes nowhere
};

// Checks the buttons of a loaded scene's object tree for methods their targets do not offer,
// one line each starting with `file`, as Button reports them when it wakes.
void validate_buttons(const Object& root, const std::string& file, std::vector<std::string>& errors);

}  // namespace nk
