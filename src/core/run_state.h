#pragma once

#include "platform/describe.h"
#include "platform/ref.h"

#include <map>
#include <typeindex>
#include <vector>

namespace nk {

class Component;
class Engine;
class Object;

// What one run of the game keeps across scene loads, from the program's start to its end.
// The engine makes a fresh one with each run (so each test starts clean): starting values
// are set here and nowhere else. Other folders keep their run-long values here too.
struct RunState final : RunData {
    // The level flow.
    int strivecounter = 0;  // failed tries in the current block
    int temp2point = 0;  // points won in the current block and not saved yet
    bool antishop = false;  // the next won fifth level of a block goes on, not to the shop
    bool saved_level_loaded = false;  // the saved level has been loaded once
    bool welcome_due = true;  // the greeting on arriving where play resumes

    bool mute = false;  // the sound toggle; the game starts with its sound on

    // The one object of each class that lives on through scene loads (the ambient music,
    // each cash effect), by the class of its behaviour.
    std::map<std::type_index, Ref<Component>> survivors;
    // How many banners of each class have started.
    std::map<std::type_index, int> banners_started;
    // Fruit already counted as a target done.
    std::vector<Ref<Object>> counted_fruit;
};

RunState& run_state(Engine& engine);

// The first behaviour of its class to wake keeps its object alive through scene loads for
// the rest of the run; a later one of the class switches its object off at once (so
// nothing of it shows or sounds before the end of the frame) and removes it.
void survive_loads_or_leave(Component& behaviour, std::type_index its_class);

}  // namespace nk
