/*
 * Gathers small checks on tags, presses and contacts that keep no state, and one that does: the
 * fruit check stores what it has counted in the run state, so its answer depends on earlier calls.
 */
#include "weapons/play_rules.h"

#include "core/run_state.h"
#include "platform/engine.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/ref.h"

#include <vector>

namespace nk {

bool is_weapon_tag(std::string_view tag) { return tag == "Katana" || tag == "Shuriken" || tag == "SunGod"; }

bool player_pressed(Engine& engine) {
    Input& input = engine.input();
    if (input.pressed()) return true;
    for (int i = 0; i < input.touch_count(); ++i)
        if (input.touch(i).phase == TouchPhase::Began) return true;
    return false;
}

Vec2 own_velocity_at_touch(const Contact& contact) {
    Vec2 other;
    if (auto* c = dynamic_cast<const Collider*>(contact.other_collider))
        if (const Body* b = c->attached_body(); b && b->type() == BodyType::Dynamic) other = b->velocity();
    // The relative velocity is the other side's minus the receiver's own. With the other body at
    // (2, 0) and a relative velocity of (5, 0), the result is (-3, 0).
    return other - contact.relative_velocity;
}

bool first_fruit_count(Object& fruit) {
    auto& list = run_state(fruit.engine()).counted_fruit;
    std::erase_if(list, [](const Ref<Object>& r) { return !r; });
    for (const Ref<Object>& r : list)
        if (r.get() == &fruit) return false;
    list.emplace_back(&fruit);
    return true;
}

}  // namespace nk
