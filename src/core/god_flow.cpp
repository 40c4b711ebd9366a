// How a level ends: the win, retry, out-of-weapons and delayed-retry sequences of GOD,
// and the scene each of them loads.

#include "core/god.h"

#include "core/overlay.h"
#include "core/progress.h"
#include "core/progress_rules.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/graphics/sprite.h"
#include "platform/input/button.h"
#include "platform/settings.h"

namespace nk {

void GOD::Replay() { start_sequence(Playagain()); }
void GOD::Gostraight() { start_sequence(Playagain()); }
void GOD::ReplayOut() { start_sequence(Replay2()); }
void GOD::No() { start_sequence(Replay2()); }

void GOD::Delete() {
    Settings& s = engine().settings();
    s.set(keys::kLevel, 1);
    give_first_level_gift(s);
    s.save();
    engine().load_scene(1);
}

Sequence GOD::Ending() {
    co_await wait(0.025);
    allow = false;
    // The last weapon may still be in the air: give it time to finish the level.
    co_await wait(static_cast<double>(endlag) + 2.475);
    if (count > 0) {
        failed_by(Failure::Weapons);
        Replay();
    }
}

// Holds the win while the rate prompt is up; the prompt's answer calls Runout. Without a
// panel to show there is nobody to answer, so the win goes on.
bool GOD::show_rate_prompt() {
    Object* panel = rateusobj.get();
    if (!usable(panel)) {
        rateus = false;
        return false;
    }
    allow = false;
    if (Menu* m = mnu.get()) m->shut_for_rating();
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
    if (e.scene_name() == std::to_string(kLastLevel)) co_await wait(1.75);
    run().temp2point = clamp_to_int(static_cast<long long>(run().temp2point) + temppoint);
    co_await wait(1.75);
    set_active(blackin, true);
    co_await wait(0.5);
    Settings& s = e.settings();
    if (n == kLastLevel) {
        // The completion badge is saved at once: quitting on the ending screen must not lose it.
        s.set(keys::kEpisodeDone, 1);
        s.save();
    }
    if (!last_of_block(n)) {
        e.load_scene(n + 1);
        co_return;
    }
    if (n == kLastLevel && !run().antishop) {
        // The ending screen; the last block stays the saved one.
        e.load_scene(kEndingScene);
        co_return;
    }
    // The end of a block: its progress and the points shown are saved.
    run().strivecounter = 0;
    s.set(keys::kLevel, block_after(s.get(keys::kLevel)));
    s.set(keys::kPoints, refpoint);
    s.save();
    run().temp2point = 0;
    if (run().antishop) {
        run().antishop = false;
        co_await wait(0.025);
        e.load_scene(n + 1);
    } else {
        co_await wait(0.025);
        e.load_scene("Armor Shop");
    }
}

std::string failure_line(GOD::Failure why) {
    switch (why) {
    case GOD::Failure::Bystander: return "A bystander was hit";
    case GOD::Failure::Weapons: return "The weapons ran out";
    case GOD::Failure::Time: return "The time ran out";
    case GOD::Failure::GaveUp: return "Try given up";
    case GOD::Failure::None: break;
    }
    return "";
}

// The curtain's "Reason" line (and the "Block" line under it) are plain text set before
// the curtain shows; a curtain without them tells nothing.
void GOD::tell_failure() {
    Object* curtain = blackin.get();
    if (!curtain) return;
    Engine& e = engine();
    std::string block;
    if (e.scene_number() != 1) {
        if (run().strivecounter >= kTriesPerBlock)
            block = "Back to the previous block";
        else if (run().strivecounter == kTriesPerBlock - 1)
            block = "Last try of this block next: one more miss sends you back a block";
    }
    for (Object* child : curtain->children()) {
        Text* text = child->get<Text>();
        if (!text) continue;
        if (child->name == "Reason") text->text = failure_line(failure);
        if (child->name == "Block") text->text = block;
    }
}

Sequence GOD::Playagain() {
    if (!plyagain) co_return;
    plyagain = false;
    allow = false;
    run().strivecounter += 1;
    // A level whose targets are all done is not restarted, though the try counts.
    if (count <= 0) co_return;
    co_await wait(0.15);
    tell_failure();
    set_active(blackin, true);
    co_await wait(0.85);
    Engine& e = engine();
    Settings& s = e.settings();
    if (e.scene_number() == 1) {
        run().temp2point = 0;
        e.load_scene(1);
    } else if (run().strivecounter >= kTriesPerBlock) {
        const int level = block_before(s.get(keys::kLevel));
        s.set(keys::kLevel, level);
        s.save();
        run().strivecounter = 0;
        run().temp2point = 0;
        run().antishop = true;
        load_level_or_start(e, level_after_third_failure(level));
    } else {
        run().temp2point = 0;
        run().antishop = false;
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
