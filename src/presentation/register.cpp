/*
 * Registers the display, audio, scenery and banner behaviours, pairing each class with a string
 * name.
 */
#include "presentation/register.h"

#include "presentation/banners.h"
#include "presentation/display.h"
#include "presentation/scenery.h"

namespace nk {

void register_presentation(Registry& registry) {
    // Name and type are given separately, so renaming a class leaves its registered name as it was
    // unless the string is changed too.
    registry.add<DeviceCheck>("DeviceCheck");
    registry.add<ApplicationSet>("ApplicationSet");
    registry.add<Ambient>("Ambient");
    registry.add<Ambientctrl>("Ambientctrl");

    registry.add<Background>("Background");
    registry.add<Backtrees>("Backtrees");
    registry.add<Blossoms>("Blossoms");
    registry.add<Fadeo>("Fadeo");
    registry.add<Habitat>("Habitat");
    registry.add<Randombush>("Randombush");
    registry.add<Stars>("Stars");
    registry.add<CloudCreator>("CloudCreator");
    registry.add<Clouds>("Clouds");

    // Each banner class needs its own entry, as starts are counted per class.
    registry.add<Scenenews>("Scenenews");
    registry.add<Scenenews2>("Scenenews2");
    registry.add<Scenenews3>("Scenenews3");
    registry.add<Scenenews4>("Scenenews4");
    registry.add<Scenenews5>("Scenenews5");
    registry.add<Scenenews6>("Scenenews6");
    registry.add<Scenenews7>("Scenenews7");
    registry.add<Scenenews8>("Scenenews8");
}

}  // namespace nk
