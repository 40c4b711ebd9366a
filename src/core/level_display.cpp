/*
 * Drives a level's readouts: timer, title, bonus, points popup, progress dot and ring. The title,
 * dot and ring are set once in start(), while the timer and the bonus depend on GOD and poll it
 * from update(). The timer waits for live play, then runs a chain of one-second ticks that ends in
 * a failed try if targets remain. The bonus waits until GOD has started, since both write the same
 * balance.
 */
#include "core/level_display.h"

#include "core/god.h"
#include "core/progress_rules.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/graphics/sprite.h"

#include <string>

namespace nk {

// ---- level timer ----

void Countdown::describe(Describer<Countdown>& d) {
    d.field("god", &Countdown::god)
        .field("countdown", &Countdown::countdown)
        .field("countscale", &Countdown::countscale)
        .field("seconds", &Countdown::seconds);
}

void Countdown::update() {
    // This allow is the timer's own latch, apart from GOD's. Clearing it keeps later frames from
    // starting a second chain when play is held and released again.
    if (allow && god && god->allow) {
        allow = false;
        start_sequence(Active());
    }
}

void Countdown::show_seconds() { show_text(countdown, std::to_string(seconds)); }

// With seconds at 30 and play never held, time runs out about 30.5 seconds after play goes live:
// the half second here, then thirty waits in Counter.
Sequence Countdown::Active() {
    co_await wait(0.5);
    show_seconds();
    Tune();
}

void Countdown::Tune() {
    play_sound(object());
    show_seconds();
    start_sequence(Counter());
}

// One tick a second; each tick starts the next.
Sequence Countdown::Counter() {
    // A limit below zero in the scene would never reach zero: it counts as none left.
    if (seconds <= 0) {
        seconds = 0;
        play_state(countscale, "Default");
        // A count of zero means the targets are done, so running out of time no longer fails the
        // try. The reason is given before Replay() starts the sequence that writes it on the
        // curtain.
        if (GOD* g = god.get(); g && g->count != 0) {
            g->failed_by(GOD::Failure::Time);
            g->Replay();
            show_text(countdown, "FAIL");
        }
        co_return;
    }
    co_await wait(1.0);
    // Held play pauses the count; the ticks go on.
    if (god && god->allow) {
        play_sound(object());
        seconds -= 1;
    }
    // Zero is not drawn: the tick from 1 leaves "1" on screen until the next Counter() puts FAIL
    // there, or for good if the level is won.
    if (seconds != 0) show_seconds();
    // Tested after the subtraction, so with a limit of 5 the tick to 4 is plain and the tick to 3
    // is the first with the extra sound and animations.
    if (seconds <= 3) {
        play_sound(object());
        play_state(countscale, "Countscale");
        play_state(object(), "Countdown");
    }
    start_sequence(Counter());
}

// ---- level title ----

void Currentlevel::describe(Describer<Currentlevel>& d) { d.field("Curlevel", &Currentlevel::Curlevel); }

void Currentlevel::start() {
    Text* t = Curlevel.get();
    // A title already set to "BONUS" is kept in place of the level number.
    if (!t || t->text == "BONUS") return;
    t->text = std::to_string(engine().scene_number()) + "/" + std::to_string(kLastLevel);
}

// ---- level bonus ----

void Levelpoint::describe(Describer<Levelpoint>& d) {
    d.field("levelpass", &Levelpoint::levelpass).field("god", &Levelpoint::god);
}

// Each bound belongs to the lower band: scene 4 gives 50 and scene 5 gives 100. From 50 on there
// is no bonus.
int Levelpoint::amount_for(int n) {
    if (n <= 4) return 50;
    if (n <= 9) return 100;
    if (n <= 19) return 150;
    if (n <= 34) return 250;
    if (n <= 49) return 400;
    return 0;
}

void Levelpoint::start() { m_due = !grant(); }

// The level manager sets the balance when it starts; a bonus that starts first waits
// for that, or the balance would wipe it.
void Levelpoint::update() {
    if (m_due) m_due = !grant();
}

// Returns true when nothing is left to do, which includes a scene with no bonus, and false to be
// tried again next frame. Without a GOD the amount is shown but credited to nobody.
bool Levelpoint::grant() {
    const int amount = amount_for(engine().scene_number());
    if (amount == 0) return true;
    GOD* g = god.get();
    if (g && !g->started()) return false;
    show_text(levelpass, std::to_string(amount));
    if (g) g->add_bonus(amount);
    return true;
}

// ---- points popup ----

void Points::describe(Describer<Points>& d) { d.field("variations", &Points::variations); }

void Points::start() {
    const int k = engine().random().range(0, 3);
    // The draw does not depend on the list's size; a number past its end shows no variation, and
    // the popup still removes itself.
    if (k < static_cast<int>(variations.size())) set_active(variations[static_cast<std::size_t>(k)], true);
    start_sequence(Die());
}

Sequence Points::Die() {
    co_await wait(0.25);
    engine().destroy(&object());
}

// ---- progress dot ----

void Progress::describe(Describer<Progress>& d) { d.field("Dot", &Progress::Dot); }

void Progress::start() { Begin(); }

void Progress::Begin() {
    // Remainders 1, 2, 3, 4, 0 run from left to right in steps of 0.55, so remainder 2 puts the
    // dot at -0.55 and remainder 0 at the right end.
    static constexpr float kPlaces[5] = {1.1f, -1.1f, -0.55f, 0.0f, 0.55f};  // by remainder 0..4
    const int r = place_in_block(engine().scene_number());
    Object* dot = Dot.get();
    // A negative place means the scene has no spot in a block, and the dot stays where it was.
    if (r < 0 || !dot) return;
    dot->local().position = {kPlaces[r], 0.0f};
    dot->local().z = 0.0f;
}

// ---- progress ring ----

void Progresscircle::describe(Describer<Progresscircle>& d) {
    d.field("Options", &Progresscircle::Options).field("Bg", &Progresscircle::Bg);
}

void Progresscircle::start() {
    // Either flag selects the first entry of Options; with neither set the second is used, and a
    // list too short for the choice leaves the sprite's art unchanged.
    const bool day = read_flag(Bg, "Background", "Morning") || read_flag(Bg, "Background", "Noon");
    const std::size_t k = day ? 0 : 1;
    Sprite* sprite = object().get<Sprite>();
    if (sprite && k < Options.size()) sprite->art = Options[k];
}

}  // namespace nk
