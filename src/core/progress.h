#pragma once

#include "platform/engine.h"

namespace nk {

// Scene loads of the saved progress. A saved "level" can name no scene (the third failed
// try of the first block leaves -4 behind); every load of it then goes to the start
// scene, whose skip button writes a good level again.
bool load_level_or_start(Engine& engine, int number);
bool load_saved_level(Engine& engine);

// Switches on the weapon set of the saved weapon kind.
class Weapons : public Behaviour {
public:
    Ref<Object> katana;
    Ref<Object> shuriken;
    Ref<Object> sungod;

    void Check();

    static void describe(Describer<Weapons>& d);
};

// First-run set-up of the settings store and the jump to the saved level when the
// program starts; later ones only hand out the weapon set.
class MainPref : public Behaviour {
public:
    Ref<Weapons> weapons;

    void start() override;
    void Begin();
    // Keeps the points and the chosen weapon, wipes the rest. Offered to scene buttons.
    void Reset();

    static void describe(Describer<MainPref>& d);

private:
    void Level();
};

}  // namespace nk
