#pragma once

namespace nk {

class Registry;

// The armory shop, its unlock buttons, the cash effects and the level reward.
void register_armory(Registry& registry);

}  // namespace nk
