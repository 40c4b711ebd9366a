/*
 * Shows a set of objects at the player's first press and runs a short slow motion when something
 * tagged "Chop" first enters the final fruit. The fruit's trigger calls SlowDown(), which sets the
 * clock and starts Revert(). The timed end, a disable and a destroy all go through
 * restore_speed(), where m_slowed lets just the first of them act.
 */
#include "targets/final.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "weapons/play_rules.h"

namespace nk {

void FinalManager::describe(Describer<FinalManager>& d) {
    d.field("variations", &FinalManager::variations)
        .field("god", &FinalManager::god)
        .field("slowdownfactor", &FinalManager::slowdownfactor)
        .field("slowdownlength", &FinalManager::slowdownlength)
        .method("SlowDown", &FinalManager::SlowDown)
        .method("Active", &FinalManager::Active)
        .method("Revert", &FinalManager::Revert);
}

void FinalManager::update() {
    if (once && player_pressed(engine())) {
        once = false;
        Active();
    }
}

void FinalManager::Active() {
    for (const Ref<Object>& v : variations) set_active(v, true);
}

void FinalManager::SlowDown() {
    Clock& clock = engine().clock();
    clock.set_time_scale(slowdownfactor);
    // The scale is read back here, so it must be set first: 0.5 * 0.02 gives a step of 0.01.
    clock.set_fixed_step(clock.time_scale() * kBaseStep);
    m_slowed = true;
    start_sequence(Revert());
}

Sequence FinalManager::Revert() {
    co_await wait(kRevertAfter);
    restore_speed();
}

void FinalManager::restore_speed() {
    if (!m_slowed) return;
    m_slowed = false;
    engine().clock().set_time_scale(1.0f);
}

void FinalManager::on_disable() { restore_speed(); }
void FinalManager::on_destroy() { restore_speed(); }

void FinalApple::describe(Describer<FinalApple>& d) { d.field("finma", &FinalApple::finma); }

void FinalApple::on_trigger_enter(Object& other) {
    if (other.tag != "Chop" || !once) return;
    once = false;
    if (FinalManager* m = finma.get(); m && m->live()) m->SlowDown();
}

}  // namespace nk
