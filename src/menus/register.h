#pragma once

namespace nk {

class Registry;

// The menus and navigation classes.
void register_menus(Registry& registry);

}  // namespace nk
