#include "menus/ending.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/settings.h"

namespace nk {

namespace {

// A second tap on a choice shows it being taken again, even while the first still plays.
void replay_state(const Ref<Object>& object, const std::string& state) {
    Object* o = object.get();
    if (!usable(o)) return;
    if (Animator* a = o->get<Animator>()) a->replay(state);
}

}  // namespace

void Ending::describe(Describer<Ending>& d) {
    d.field("god", &Ending::god)
        .field("blackin", &Ending::blackin)
        .field("M1", &Ending::M1)
        .field("M2", &Ending::M2)
        .field("M3", &Ending::M3);
}

void Ending::start() { start_sequence(Waiter()); }

Sequence Ending::Waiter() {
    // A tap that carried over from the last level must not pick a choice.
    co_await wait(kReadySeconds);
    allow = true;
}

void Ending::on_tap_down() {
    if (!allow) return;
    const std::string& name = object().name;
    if (name == "Rim") {
        replay_state(M1, "KM1D");
        start_sequence(Deleteee());
    } else if (name == "Armory Shop") {
        replay_state(M2, "KM2D");
        start_sequence(ArmoryShoppp());
    } else if (name == "Levels") {
        replay_state(M3, "KM3D");
        start_sequence(Levelsss());
    }
}

// The last block was won but is not saved, and both playing again and the episode tile
// start a block afresh: its points are kept here, as the shop keeps them on leaving.
void Ending::keep_last_block_points() {
    if (GOD* g = god.live()) g->bank_points();
}

Sequence Ending::Deleteee() {
    set_active(blackin, true);
    co_await wait(kCurtainSeconds);
    if (GOD* g = god.live()) {
        keep_last_block_points();
        g->Delete();  // saves
    }
}

Sequence Ending::ArmoryShoppp() {
    set_active(blackin, true);
    co_await wait(kCurtainSeconds);
    engine().load_scene("Armor Shop");
}

Sequence Ending::Levelsss() {
    set_active(blackin, true);
    co_await wait(kCurtainSeconds);
    keep_last_block_points();
    engine().settings().save();
    engine().load_scene("Episodes");
}

}  // namespace nk
