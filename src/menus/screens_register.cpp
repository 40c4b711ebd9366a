/*
 * Adds the behaviours of the options, episode, ending and rate screens to a registry, each under a
 * name spelled like its class. The single function is separate from register_menus, so a caller
 * that wants both sets of classes calls both.
 */
#include "menus/screens_register.h"

#include "menus/ending.h"
#include "menus/episodes.h"
#include "menus/options.h"
#include "menus/rate.h"

namespace nk {

void register_menu_screens(Registry& registry) {
    registry.add<Optionsbtn>("Optionsbtn");
    registry.add<Mute>("Mute");
    registry.add<Delete>("Delete");
    registry.add<Areyousure>("Areyousure");
    registry.add<Quit>("Quit");
    registry.add<Preference>("Preference");
    registry.add<AimAid>("AimAid");
    registry.add<Yes>("Yes");
    registry.add<No>("No");

    registry.add<Episodes>("Episodes");
    registry.add<Episodebtn>("Episodebtn");
    registry.add<Nextmini>("Nextmini");
    registry.add<Prevmini>("Prevmini");
    registry.add<Next>("Next");
    registry.add<Prev>("Prev");
    registry.add<Levels>("Levels");

    registry.add<Ending>("Ending");
    registry.add<RateScreen>("RateScreen");
}

}  // namespace nk
