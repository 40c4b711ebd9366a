// How a level ends: the win, retry, out-of-weapons and delayed-retry sequences of GOD,
// and the scene each of them loads.

#include "core/god.h"

#include "core/progress.h"
#include "core/scene_calls.h"
#include "menus/overlay.h"
#include "platform/input/button.h"
#include "platform/settings.h"

namespace nk {

void GOD::Replay() { start_sequence(Playagain()); }
void GOD::Gostraight() { start_sequence(Playagain()); }
void GOD::ReplayOut() { start_sequence(Replay2()); }
void GOD::No() { start_sequence(Replay2()); }

void GOD::Delete() {
    Settings& s = engine().settings();
    s.set("level", 1);
    if (s.get("points") <= 0) s.set("points", 10);
    s.save();
    engine().load_scene(1);
}

Sequence GOD::Ending() {
    co_await wait(0.025);
    allow = false;
    // The last weapon may still be in the air: give it time to finish the level.
    co_await wait(static_cast<double>(endlag) + 2.475);
    if (count > 0) Replay();
}

// Holds the win while the rate prompt is up; the prompt's answer calls Runout. Without a
// panel to show there is nobody to answer, so the win goes on.
bool GOD::show_rate_prompt() {
    Object* panel = rateusobj.get();
    if (!panel || panel->pending_destroy()) {
        rateus = false;
        return false;
    }
    allow = false;
    if (Menu* m = mnu.get()) m->allow = false;
    if (Button* b = btn1.get()) b->interactable = false;
    panel->set_active(true);
    return true;
}

Sequence GOD::New() {
    if (!newperm) co_return;
    if (rateus && show_rate_prompt()) co_return;
    call_method(rewardd, "RewardText");
    newperm = false;
    Engine& e = engine();
    const int n = e.scene_number();
    if (e.scene_name() == "50") co_await wait(1.75);
    temp2point = clamp_to_int(static_cast<long long>(temp2point) + temppoint);
    co_await wait(1.75);
    set_active(blackin, true);
    co_await wait(0.5);
    Settings& s = e.settings();
    if (n == 50) {
        // The completion badge is saved at once: quitting on the ending screen must not lose it.
        s.set("episode1", 1);
        s.save();
    }
    if (n % 5 != 0) {
        e.load_scene(n + 1);
        co_return;
    }
    if (n == 50 && !antishop) {
        // The ending screen; the last block stays the saved one.
        e.load_scene(51);
        co_return;
    }
    // The end of a block: its progress and the points shown are saved.
    strivecounter = 0;
    s.set("level", clamp_to_int(static_cast<long long>(s.get("level")) + 5));
    s.set("points", refpoint);
    s.save();
    temp2point = 0;
    if (antishop) {
        antishop = false;
        co_await wait(0.025);
        e.load_scene(n + 1);
    } else {
        co_await wait(0.025);
        e.load_scene("Armor Shop");
    }
}

Sequence GOD::Playagain() {
    if (!plyagain) co_return;
    plyagain = false;
    allow = false;
    strivecounter += 1;
    // A level whose targets are all done is not restarted, though the try counts.
    if (count <= 0) co_return;
    co_await wait(0.15);
    set_active(blackin, true);
    co_await wait(0.85);
    Engine& e = engine();
    Settings& s = e.settings();
    if (e.scene_number() == 1) {
        temp2point = 0;
        e.load_scene(1);
    } else if (strivecounter >= 3) {
        // The third failed try: back to the last level of the previous block, which
        // then leads straight on to this block again.
        const int level = clamp_to_int(static_cast<long long>(s.get("level")) - 5);
        s.set("level", level);
        s.save();
        strivecounter = 0;
        temp2point = 0;
        antishop = true;
        load_level_or_start(e, clamp_to_int(static_cast<long long>(level) + 4));
    } else {
        temp2point = 0;
        antishop = false;
        load_saved_level(e);
    }
}

Sequence GOD::Replay2() {
    co_await wait(0.5);
    if (stopit) {
        stopit = false;
        start_sequence(Playagain());
    }
}

}  // namespace nk
