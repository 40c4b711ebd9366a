#pragma once

namespace nk {

class Registry;

// The menu screens: options and progress reset, episodes and their pages, the ending
// screen and the rate prompt.
void register_menu_screens(Registry& registry);

}  // namespace nk
