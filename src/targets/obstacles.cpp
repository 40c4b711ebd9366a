/*
 * Drives the level's obstacles: a wanderer that drifts between drawn goals, a saw and a grinder
 * that turn, and a barrier whose sprite is given its drawing order at start. The wanderer works in
 * two halves: a sequence waits and calls pick_goal(), which sets Goal and switches `allow` on, and
 * update() then moves the object there and starts the next sequence. The grinder can wait for the
 * player's press and halt when the count in `god` runs out.
 */
#include "targets/obstacles.h"

#include "core/god.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/graphics/sprite.h"
#include "weapons/play_rules.h"

#include <cmath>

namespace nk {

// ---- wanderer ----

void Circletree::describe(Describer<Circletree>& d) {
    d.field("periodmin", &Circletree::periodmin)
        .field("periodmax", &Circletree::periodmax)
        .field("step", &Circletree::step)
        .field("horizontal", &Circletree::horizontal)
        .method("Starting", &Circletree::Starting)
        .method("Startingh", &Circletree::Startingh)
        .method("Move", &Circletree::Move)
        .method("Moveh", &Circletree::Moveh);
}

void Circletree::start() { start_sequence(horizontal ? Startingh() : Starting()); }

Sequence Circletree::Starting() {
    co_await next_frame();
    start_sequence(Move());
}

Sequence Circletree::Startingh() {
    co_await wait(kHorizontalDelay);
    start_sequence(Moveh());
}

void Circletree::pick_goal(float dx) {
    const Vec3 p = object().position3();
    const int k = engine().random().range(-2, 2);
    Goal = {p.x + dx, p.y + static_cast<float>(k), p.z};
    // The whole-number draw gives -2 to 1. A goal on or beyond either limit is drawn afresh from
    // the redraw range, not clamped to the limit.
    if (Goal.y <= kLow || Goal.y >= kHigh) Goal.y = engine().random().range(kRedrawLow, kRedrawHigh);
    allow = true;
}

Sequence Circletree::Move() {
    co_await wait(engine().random().range(periodmin, periodmax));
    pick_goal(0.0f);
}

Sequence Circletree::Moveh() {
    co_await wait(periodmin);
    pick_goal(-1.0f);
}

void Circletree::update() {
    if (!allow) return;
    const Vec3 p = object().position3();
    const Vec3 to{Goal.x - p.x, Goal.y - p.y, Goal.z - p.z};
    const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    const float reach = step * engine().clock().delta();
    // Judged from the point it was sent to: inside a group, the world position read back
    // through the parent can miss the goal by a rounding step and never arrive.
    const bool arrived = distance <= reach || distance == 0.0f;
    Vec3 next = Goal;
    if (!arrived) {
        // Moves the fraction of the way this frame covers: reach 0.5 over distance 2 gives 0.25. A
        // zero distance counts as arrived, so it never divides here.
        const float f = reach / distance;
        next = {p.x + to.x * f, p.y + to.y * f, p.z + to.z * f};
    }
    object().set_position3(next);
    if (!horizontal) {
        if (arrived) {
            // The vertical wanderer stands still from here until Move() has waited and picked a
            // new goal.
            allow = false;
            start_sequence(Move());
        }
    } else if (arrived || std::abs(next.y - Goal.y) <= kSameHeight) {
        start_sequence(Moveh());
    }
}

// ---- saw ----

void Circlesaw::fixed_update() {
    // Turns the local rotation, so a parent's own turning adds to it.
    Transform& t = object().local();
    t.rotation += engine().clock().fixed_step() * kDegreesPerSecond;
}

// ---- grinder ----

void Grinder::describe(Describer<Grinder>& d) {
    d.field("torque", &Grinder::torque)
        .field("velocity", &Grinder::velocity)
        .field("manual", &Grinder::manual)
        .field("semimanual", &Grinder::semimanual)
        .field("Grinding", &Grinder::Grinding)
        .field("god", &Grinder::god);
}

void Grinder::start() {
    if (Animator* a = object().get<Animator>()) a->set_float("Torque", torque);
}

void Grinder::update() {
    if (manual) {
        SoundSource* sound = object().get<SoundSource>();
        // The press is needed once: `auto_` then stays set and later frames go straight on to
        // turning the wheel.
        if (!auto_) {
            if (!player_pressed(engine())) return;
            if (sound) sound->play();
            auto_ = true;
        }
        // Without a `god` this stop never applies, and the wheel keeps turning after the press.
        if (const GOD* g = god.get(); semimanual && g && g->count <= 0) {
            if (sound) sound->stop();
            return;
        }
    }
    Object* wheel = Grinding.get();
    if (!usable(wheel)) return;
    wheel->set_rotation(wheel->rotation() - static_cast<float>(velocity) * engine().clock().delta());
}

// ---- barrier ----

void Barreer::describe(Describer<Barreer>& d) { d.field("Barreer1", &Barreer::Barreer1); }

void Barreer::start() {
    Object* part = Barreer1.get();
    if (!usable(part)) return;
    if (Sprite* s = part->get<Sprite>()) {
        // Replaces whatever layer and order the scene gave this sprite.
        s->layer = "Default";
        s->order = -10;
    }
}

}  // namespace nk
