#pragma once

namespace nk {

class Registry;

// Display and audio set-up and the scenery behaviours.
void register_presentation(Registry& registry);

}  // namespace nk
