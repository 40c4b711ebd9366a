/*
 * Gives animation events methods to call by name, as bound in describe. Logging comes before the
 * act, so a handler that destroys or switches off its own object still leaves its line in the
 * shared log.
 */
#include "support/animation_behaviours.h"

#include "platform/animation/animator.h"
#include "support/test_behaviours.h"

namespace nk::test {

void Cue::log(const std::string& what) { hook_log().push_back(label + ":" + what); }

void Cue::Mark() { log("Mark"); }

void Cue::Switch() {
    log("Switch");
    // An object without an Animator logs the call and plays nothing.
    if (auto* a = object().get<Animator>()) a->play(state);
}

void Cue::Vanish() {
    log("Vanish");
    engine().destroy(&object());
}

void Cue::Off() {
    log("Off");
    object().set_active(false);
}

void Cue::Unplug() {
    log("Unplug");
    engine().destroy(object().get<Animator>());
}

void Cue::describe(Describer<Cue>& d) {
    d.field("label", &Cue::label)
        .field("state", &Cue::state)
        .method("Mark", &Cue::Mark)
        .method("Switch", &Cue::Switch)
        .method("Vanish", &Cue::Vanish)
        .method("Off", &Cue::Off)
        .method("Unplug", &Cue::Unplug);
}

void register_animation_test_behaviours(Registry& registry) { registry.add<Cue>("Cue"); }

}  // namespace nk::test
