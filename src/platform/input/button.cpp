/*
 * Binds a button to a method by name and works out how the button looks. host() picks the object
 * to search and offering() finds the component on it; invoke() then makes the call, while
 * method_problem() turns a failed search into a message. That message is reported when a button
 * wakes, or collected for a whole object tree by validate_buttons(). The held and hovered flags
 * behind look() are set by Input, which knows the button only while it is enabled.
 */
#include "platform/input/button.h"

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/input/input.h"
#include "platform/input/tap_area.h"

namespace nk {

namespace {

// Recurses up to the root, or stops below a parent named "(templates)": Button in Panel in Menu
// gives "Menu/Panel/Button".
std::string path_of(const Object& o) {
    return o.parent() && o.parent()->name != "(templates)" ? path_of(*o.parent()) + "/" + o.name : o.name;
}

Component* offering(const Object& host, const std::string& method) {
    // Component order decides when several offer the same method: the first wins.
    for (const auto& c : host.components())
        if (!c->pending_destroy() && c->class_info() && c->class_info()->method(method)) return c.get();
    return nullptr;
}

}  // namespace

bool Button::contains(Vec2 world) const { return local_box_contains(object(), offset, size, world); }

Button::Look Button::look() const {
    if (!interactable) return Look::Disabled;
    // Sliding off a held button shows it as normal; sliding back shows it pressed again.
    return m_held && m_hovered ? Look::Pressed : Look::Normal;
}

Color Button::tint() const {
    switch (look()) {
    case Look::Disabled: return disabled_color;
    case Look::Pressed: return pressed_color;
    case Look::Normal: break;
    }
    return normal_color;
}

Object* Button::host() const {
    if (Object* t = target.get()) return t->pending_destroy() ? nullptr : t;
    // An empty Ref alone cannot tell a lost target from one never given; the flag does.
    return m_target_set ? nullptr : &object();
}

bool Button::invoke() {
    Object* h = host();
    if (!h || method.empty()) return false;
    // Looked up afresh on each call, so no component pointer is kept that could go stale.
    Component* c = offering(*h, method);
    if (!c) return false;
    c->class_info()->method(method)->call(*c);
    return true;
}

std::string Button::method_problem() const {
    if (method.empty()) return "";
    const Object* h = host();
    // With no host there is nothing to list, so a target that is gone gives no message.
    if (!h || offering(*h, method)) return "";
    // Name what the target does offer, so a misspelt method is easy to fix.
    std::string offered;
    for (const auto& c : h->components())
        if (c->class_info())
            for (const MethodInfo& m : c->class_info()->methods)
                offered += (offered.empty() ? "" : ", ") + c->class_info()->name + "." + m.name;
    return "Button.method: expected a method that a component of \"" + path_of(*h) + "\" offers (" +
           (offered.empty() ? "it offers none" : offered) + "), got \"" + method + "\"";
}

void Button::awake() {
    m_target_set = static_cast<bool>(target);
    const std::string problem = method_problem();
    if (problem.empty()) return;
    const Engine& e = engine();
    // The scene's name stands in when the content has no entry for its number.
    std::string file = "scene \"" + e.scene_name() + "\"";
    if (const SceneEntry* s = e.content().scene(e.scene_number()))
        file = e.content().display(e.content().root() / s->file);
    EngineInternal::report(engine(), file + ": object \"" + path_of(object()) + "\": " + problem);
}

// Appends to `errors` without clearing it, an object's own buttons before those of its children.
void validate_buttons(const Object& root, const std::string& file, std::vector<std::string>& errors) {
    for (const auto& c : root.components())
        if (const auto* b = dynamic_cast<const Button*>(c.get()))
            if (std::string problem = b->method_problem(); !problem.empty())
                errors.push_back(file + ": object \"" + path_of(root) + "\": " + problem);
    for (const Object* child : root.children()) validate_buttons(*child, file, errors);
}

void Button::on_enable() { engine().input().add(*this); }
void Button::on_disable() { engine().input().remove(*this); }

void Button::describe(Describer<Button>& d) {
    d.field("interactable", &Button::interactable)
        .field("size", &Button::size)
        .field("offset", &Button::offset)
        .field("target", &Button::target)
        .field("method", &Button::method)
        .field("normal_color", &Button::normal_color)
        .field("pressed_color", &Button::pressed_color)
        .field("disabled_color", &Button::disabled_color);
}

}  // namespace nk
