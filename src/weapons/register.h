#pragma once

namespace nk {

class Registry;

// The weapons: weapon sets, impacts, aim aids, the tutorial and the paper target.
void register_weapons(Registry& registry);

}  // namespace nk
