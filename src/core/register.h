#pragma once

namespace nk {

class Registry;

// The level play core: level manager, saved progress, throw gesture, timer and display,
// replay, skip and greeters, and the level overlay.
void register_core(Registry& registry);

}  // namespace nk
