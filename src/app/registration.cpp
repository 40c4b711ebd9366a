/*
 * Fills one class registry by running the register function of each part in turn, adds the hook
 * that follows the shortcut keys, and hands the finished registry out as a single shared constant.
 */
#include "app/registration.h"

#include "app/shortcuts.h"

#include "armory/register.h"
#include "core/register.h"
#include "menus/screens_register.h"
#include "platform/describe.h"
#include "platform/register.h"
#include "presentation/register.h"
#include "targets/register.h"
#include "weapons/register.h"

namespace nk {

void register_game(Registry& registry) {
    register_platform(registry);
    register_core(registry);
    register_menu_screens(registry);
    register_armory(registry);
    register_presentation(registry);
    register_weapons(registry);
    register_targets(registry);
    registry.set_frame_hook(follow_shortcut_keys);
}

const Registry& game_registry() {
    // The lambda runs once, on the first call, even if several threads arrive together.
    static const Registry registry = [] {
        Registry r;
        register_game(r);
        return r;
    }();
    return registry;
}

}  // namespace nk
