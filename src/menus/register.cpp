/*
 * Ties eight menu classes to the names under which the registry knows them; each name is spelled
 * exactly like its class.
 */
#include "menus/register.h"

#include "menus/overlay.h"
#include "platform/describe.h"

namespace nk {

void register_menus(Registry& registry) {
    registry.add<Blackqout>("Blackqout");
    registry.add<Filter>("Filter");
    registry.add<FilterBack>("FilterBack");
    registry.add<Menu>("Menu");
    registry.add<Backshadow>("Backshadow");
    registry.add<Backshadow3>("Backshadow3");
    registry.add<Backshadowi>("Backshadowi");
    registry.add<Backshadowo>("Backshadowo");
}

}  // namespace nk
