#pragma once

#include "platform/describe.h"
#include "platform/engine.h"

#include <string>

namespace nk::test {

// Acts on the physics events it receives, to test what a handler may do in the middle of
// the world's events. `on` picks the event ("contact", "enter" or "exit"); `action` what
// it does to `target` (the other party when empty):
//   destroy, destroy_body, make_static, make_dynamic, add_body, trigger_on, trigger_off,
//   deactivate, spawn (a switched-on copy of target above this object), and stick: this object loses its
//   own body and becomes a child of the target, as a weapon sticking into wood.
// Each reaction logs "label:action other" to hook_log().
class Reactor : public Behaviour {
public:
    std::string label = "reactor";
    std::string on = "contact";
    std::string action;
    Ref<Object> target;
    bool once = true;
    int reactions = 0;
    // From the latest contact.
    Vec2 point;
    Vec2 normal;
    Vec2 relative_velocity;
    Ref<Object> spawned;

    void on_contact(const Contact& contact) override;
    void on_trigger_enter(Object& other) override;
    void on_trigger_exit(Object& other) override;

    static void describe(Describer<Reactor>& d);

private:
    void react(Object& other);
};

void register_physics_test_behaviours(Registry& registry);

}  // namespace nk::test
