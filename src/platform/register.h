#pragma once

namespace nk {

class Registry;

// Registers every engine component class (bodies, colliders, sprites, sounds, ...).
void register_platform(Registry& registry);

// One per engine subsystem; register_platform calls them all.
void register_physics(Registry& registry);
void register_input(Registry& registry);
void register_animation(Registry& registry);
void register_audio(Registry& registry);
void register_graphics(Registry& registry);

}  // namespace nk
