#pragma once

#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"

#include <string_view>

namespace nk {

class Engine;

// The tags of the three weapon kinds; a weapon re-tagged "Ex" is none of them.
bool is_weapon_tag(std::string_view tag);

// The player pressed in this frame: a touch began or the primary pointer went down.
bool player_pressed(Engine& engine);

// The velocity the receiver's own side had as a solid touch began. By the time the event
// arrives the solver has already stopped it against what it hit, so its body's velocity
// then says little about how hard it struck.
Vec2 own_velocity_at_touch(const Contact& contact);

// True the first time a "Fruit" is counted as a target done, false after that, whoever
// counts it (a cutting edge, a collector): one fruit is one target. The record belongs to
// the run; fruit that is gone drops out of it.
bool first_fruit_count(Object& fruit);

}  // namespace nk
