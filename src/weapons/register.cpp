/*
 * Enters the weapon-side behaviours in the given registry, each under a string spelled like its
 * class.
 */
#include "weapons/register.h"

#include "platform/describe.h"
#include "weapons/aim_aids.h"
#include "weapons/impacts.h"
#include "weapons/paper.h"
#include "weapons/play_rules.h"
#include "weapons/weapon_sets.h"

namespace nk {

void register_weapons(Registry& registry) {
    // The three concrete kinds are entered but not their shared base WeaponKind, whose pure
    // virtual methods mean that no object of it can be created.
    registry.add<Katanatype>("Katanatype");
    registry.add<Shurikentype>("Shurikentype");
    registry.add<SunGodtype>("SunGodtype");
    registry.add<Weaponicon>("Weaponicon");
    registry.add<Stab>("Stab");
    registry.add<Chop>("Chop");
    registry.add<Stabilizer>("Stabilizer");
    registry.add<Destroy>("Destroy");
    registry.add<Spotter>("Spotter");
    registry.add<Bartest>("Bartest");
    registry.add<Cursor2>("Cursor2");
    registry.add<Topcursor>("Topcursor");
    registry.add<Tutorial>("Tutorial");
    registry.add<Paper>("Paper");
    registry.add<PRange>("PRange");
}

}  // namespace nk
