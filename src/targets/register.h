#pragma once

namespace nk {

class Registry;

// Fruits, the slow-motion finish, bystanders, mechanisms and moving obstacles.
void register_targets(Registry& registry);

}  // namespace nk
