#pragma once

#include "platform/describe.h"
#include "platform/engine.h"

#include <string>

namespace nk::test {

// By-name methods for animation events: each logs "label:Method" to hook_log() and then
// does what its name says to its own object, so tests can see what a handler's act stops.
class Cue : public Behaviour {
public:
    std::string label;
    std::string state;  // played by Switch

    void Mark();
    void Switch();
    void Vanish();
    void Off();
    void Unplug();  // removes the object's Animator

    static void describe(Describer<Cue>& d);

private:
    void log(const std::string& what);
};

void register_animation_test_behaviours(Registry& registry);

}  // namespace nk::test
