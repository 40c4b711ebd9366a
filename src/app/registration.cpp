#include "app/registration.h"

#include "platform/describe.h"
#include "platform/register.h"

namespace nk {

void register_game(Registry& registry) {
    register_platform(registry);
}

const Registry& game_registry() {
    static const Registry registry = [] {
        Registry r;
        register_game(r);
        return r;
    }();
    return registry;
}

} // namespace nk
