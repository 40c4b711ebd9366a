#pragma once

namespace nk {

class Registry;

// Every class the game's content may name: the engine's components and the game's behaviours.
void register_game(Registry& registry);

// The one registry of the game, built on first use.
const Registry& game_registry();

}  // namespace nk
