#include "core/run_state.h"

#include "platform/engine.h"

#include <stdexcept>

namespace nk {

RunState& run_state(Engine& engine) {
    if (auto* run = dynamic_cast<RunState*>(&engine.run_data())) return *run;
    // Only a registry without the core's classes lacks it, and then nothing asks for it.
    throw std::logic_error("the registry names no RunState: register_core sets it");
}

void survive_loads_or_leave(Component& behaviour, std::type_index its_class) {
    Engine& engine = behaviour.engine();
    Ref<Component>& first = run_state(engine).survivors[its_class];
    if (!first) {
        first = &behaviour;
        engine.keep_on_load(&behaviour.object());
    } else if (first.get() != &behaviour) {
        behaviour.object().set_active(false);
        engine.destroy(&behaviour.object());
    }
}

}  // namespace nk
