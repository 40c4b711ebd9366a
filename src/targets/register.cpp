/*
 * Pairs each behaviour class of this group with a text name in the given registry, one row per
 * class, with name and class spelled alike throughout.
 */
#include "targets/register.h"

#include "platform/describe.h"
#include "targets/bystanders.h"
#include "targets/final.h"
#include "targets/fruits.h"
#include "targets/mechanisms.h"
#include "targets/obstacles.h"

namespace nk {

// The strings do not follow the C++ names: renaming a class changes the template argument but
// leaves its text as it was, and the compiler reports no mismatch between them.
void register_targets(Registry& registry) {
    registry.add<Fruits>("Fruits");
    registry.add<Fruitsb>("Fruitsb");
    registry.add<KatanaCatch>("KatanaCatch");
    registry.add<Fruitpieces>("Fruitpieces");
    registry.add<Applecut>("Applecut");
    registry.add<Appledrop>("Appledrop");
    registry.add<Applecol>("Applecol");
    registry.add<FinalApple>("FinalApple");
    registry.add<FinalManager>("FinalManager");
    registry.add<Kimono>("Kimono");
    registry.add<Kimonof>("Kimonof");
    registry.add<Kimonos>("Kimonos");
    registry.add<Cannon>("Cannon");
    registry.add<Chain>("Chain");
    registry.add<Chainwhoosh>("Chainwhoosh");
    registry.add<Plate>("Plate");
    registry.add<RangerV>("RangerV");
    registry.add<Hangingchains>("Hangingchains");
    registry.add<Circletree>("Circletree");
    registry.add<Circlesaw>("Circlesaw");
    registry.add<Grinder>("Grinder");
    registry.add<Barreer>("Barreer");
}

}  // namespace nk
