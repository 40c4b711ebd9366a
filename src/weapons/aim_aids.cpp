/*
 * Polls input and play state once per frame to drive the on-screen help for aiming. The bar works
 * from the first touch alone, while the hint cursor and the tutorial read the shared GOD object,
 * and both do nothing in update() without it. The tutorial also changes that shared state: its
 * first accepted press holds play, and a later Permission() call releases it.
 */
#include "weapons/aim_aids.h"

#include "core/god.h"
#include "core/overlay.h"
#include "core/scene_calls.h"
#include "core/throw.h"
#include "platform/input/input.h"
#include "weapons/play_rules.h"

namespace nk {

namespace {

// An object that fails usable() is skipped, so the bar itself still works without a mask.
void place(const Ref<Object>& o, Vec3 p) {
    if (Object* obj = o.get(); usable(obj)) obj->set_position3(p);
}

// Points the object's x axis along `direction`; a drag of no length leaves it as it is.
void turn_along(Object* o, Vec2 direction) {
    if (!usable(o) || (direction.x == 0.0f && direction.y == 0.0f)) return;
    o->set_rotation(angle_of(direction));
}

}  // namespace

void Bartest::describe(Describer<Bartest>& d) { d.field("barmask", &Bartest::barmask).field("ring", &Bartest::ring); }

void Bartest::update() {
    Input& input = engine().input();
    if (input.touch_count() < 1) return;
    const Touch t = input.touch(0);
    switch (t.phase) {
    case TouchPhase::Began: {
        const Vec3 p = finger_world(engine(), t.position);
        place(barmask, p);
        object().set_position3(p);
        // The anchor is read back after the move, so later drags are measured from where the bar
        // stands.
        touchpos = object().position();
        break;
    }
    case TouchPhase::Moved:
    case TouchPhase::Stationary: {
        const Vec3 p = finger_world(engine(), t.position);
        place(barmask, p);
        // An anchor at (1, 1) and a finger at (1, 3) give (0, 2), which turns both x axes straight
        // up. Only the mask follows the finger; the bar stays at the anchor.
        direction = p.xy() - touchpos;
        turn_along(&object(), direction);
        turn_along(barmask.get(), direction);
        break;
    }
    case TouchPhase::Ended:
    case TouchPhase::Canceled: break;
    }
}

void Cursor2::describe(Describer<Cursor2>& d) {
    d.field("god", &Cursor2::god).field("crs", &Cursor2::crs).method("Active", &Cursor2::Active);
}

void Cursor2::update() {
    GOD* g = god.get();
    if (!g) return;
    // Both conditions must hold to freeze the look: 24 knives, or a count of 2, still reach
    // Active().
    if (g->knifecount >= 25 && g->count == 1) return;
    Active();
}

void Cursor2::Active() {
    GOD* g = god.get();
    if (!g) return;
    set_active(crs, true);
    // The flag lets each look start once per change of allow instead of restarting every frame. It
    // begins false, so a cursor that first sees live play starts no state until play has been held
    // once.
    if (g->allow) {
        if (exchange) {
            play_state(crs, "crs3");
            exchange = false;
        }
    } else if (!exchange) {
        play_state(crs, "crs4");
        exchange = true;
    }
}

void Topcursor::update() {
    if (player_pressed(engine())) play_state(object(), "Topcursor");
}

void Tutorial::describe(Describer<Tutorial>& d) {
    d.field("god", &Tutorial::god)
        .field("filter", &Tutorial::filter)
        .field("crs", &Tutorial::crs)
        .field("pointer", &Tutorial::pointer)
        .field("skip", &Tutorial::skip)
        .method("DoIt", &Tutorial::DoIt)
        .method("Permission", &Tutorial::Permission);
}

void Tutorial::start() {
    if (GOD* g = god.get()) g->release_play();
    set_active(crs, true);
    set_active(pointer, true);
}

void Tutorial::update() {
    GOD* g = god.get();
    if (!g) return;
    // Once it has given way, a press must not hold play: nothing would release it.
    if (g->count < kTargetBase) {
        DoIt();
        return;
    }
    // Nothing clears go, so play is held once per tutorial and presses after Permission() leave it
    // live.
    if (player_pressed(engine()) && !go && g->allow) {
        go = true;
        g->hold_play();
    }
}

void Tutorial::DoIt() {
    set_active(skip, true);
    engine().destroy(&object());
}

void Tutorial::Permission() {
    // Before the first press there is no hold to release, so an early call changes nothing.
    if (!go) return;
    set_active(crs, false);
    set_active(pointer, false);
    if (Filter* f = filter.live()) f->Starting();
    if (GOD* g = god.get()) g->release_play();
}

}  // namespace nk
