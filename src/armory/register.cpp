/*
 * Adds the armory's behaviour classes to the registry, each under a string spelled exactly like
 * its C++ name. Lookups such as registry.find go by that string, so changing one cuts off whatever
 * still uses the old spelling.
 */
#include "armory/register.h"

#include "armory/reward.h"
#include "armory/shop.h"
#include "armory/unlocks.h"

namespace nk {

void register_armory(Registry& registry) {
    registry.add<Rim>("Rim");
    registry.add<Lock>("Lock");
    registry.add<Back>("Back");
    registry.add<Armory>("Armory");
    registry.add<Cursor>("Cursor");

    registry.add<Plusbutton>("Plusbutton");
    registry.add<Achievement>("Achievement");
    registry.add<Wink>("Wink");
    registry.add<Pluswhite>("Pluswhite");

    registry.add<Cash>("Cash");
    registry.add<Cash1>("Cash1");
    registry.add<Cash2>("Cash2");
    registry.add<Rewardd>("Rewardd");
    registry.add<auButton>("auButton");
}

}  // namespace nk
