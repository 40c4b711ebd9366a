/*
 * Holds two separate parts: timed cash effects that switch themselves off, and the reward for a
 * level. RewardText starts Active, which waits, reads the weapons left from GOD and picks a band;
 * the band's index limits then go to show_text and to auButton, which each draw at random on their
 * own.
 */
#include "armory/reward.h"

#include "core/god.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/audio/audio.h"

namespace nk {

// ---- cash effects ----

template <class Self>
void CashEffect<Self>::awake() {
    // Passes the concrete class, so Cash, Cash1 and Cash2 do not count as duplicates of one
    // another.
    survive_loads_or_leave(*this, typeid(Self));
}

template <class Self>
void CashEffect<Self>::start() {
    start_sequence(Passive());
}

template <class Self>
Sequence CashEffect<Self>::Passive() {
    co_await wait(Self::kSeconds);
    object().set_active(false);
}

// The header declares these instantiations extern, so their code comes from here; another effect
// declared that way needs its own line.
template class CashEffect<Cash>;
template class CashEffect<Cash1>;
template class CashEffect<Cash2>;

// ---- level reward ----

void Rewardd::describe(Describer<Rewardd>& d) {
    d.field("god", &Rewardd::god)
        .field("final", &Rewardd::final)
        .field("vmax", &Rewardd::vmax)
        .field("vmid", &Rewardd::vmid)
        .field("variations", &Rewardd::variations)
        .field("aubutton", &Rewardd::aubutton)
        .method("RewardText", &Rewardd::RewardText);
}

void Rewardd::RewardText() { start_sequence(Active()); }

// With vmax 5 and vmid 2, 5 or more left is top, 2 to 4 middle, and 0 or 1 low. The count is read
// after the wait, not at the call.
Sequence Rewardd::Active() {
    co_await wait(0.5);
    GOD* manager = god.get();
    if (!manager) co_return;
    const int left = manager->knifecount;
    auButton* cheers = aubutton.get();
    if (left >= vmax) {
        if (engine().scene_number() == kFinaleScene)
            start_sequence(Finale());
        else if (cheers)
            cheers->Celebration(0, 3);
        // Shown in the finale scene too, where only the cheer is replaced.
        show_text(0, 3);
    } else if (left < vmid) {
        if (cheers) cheers->Celebration(4, 0);
        show_text(9, 13);
    } else {
        if (cheers) cheers->Celebration(3, 1);
        show_text(3, 9);
    }
}

Sequence Rewardd::Finale() {
    co_await wait(0.25);
    if (SoundSource* source = final.live()) source->play();
}

void Rewardd::show_text(int from, int to) {
    const int pick = engine().random().range(from, to);
    if (pick < 0 || pick >= static_cast<int>(variations.size())) return;
    set_active(variations[static_cast<std::size_t>(pick)], true);
}

void auButton::describe(Describer<auButton>& d) { d.field("celebrary", &auButton::celebrary); }

void auButton::Celebration(int a, int b) {
    // The size becomes an int before b is taken off: 2 clips minus 3 gives -1 here, where an
    // unsigned size would wrap to a huge number.
    const int pick = engine().random().range(a, static_cast<int>(celebrary.size()) - b);
    // Fewer cheers than the bands need: play nothing rather than reach past the list.
    if (pick < 0 || pick >= static_cast<int>(celebrary.size())) return;
    play_one_shot(object(), celebrary[static_cast<std::size_t>(pick)]);
}

}  // namespace nk
