#include "weapons/paper.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/physics/body.h"
#include "weapons/play_rules.h"

#include <cmath>

namespace nk {

void Paper::describe(Describer<Paper>& d) {
    d.field("Point", &Paper::Point)
        .field("god", &Paper::god)
        .field("library", &Paper::library)
        .method("Freeze", &Paper::Freeze);
}

void Paper::start() {
    if (GOD* g = god.get()) g->add_targets();
}

void Paper::Freeze() {
    Object& me = object();
    if (Object* p = Point.get(); usable(p)) {
        Object* popup = engine().instantiate(*p, me.position() + Vec2{0.0f, 0.75f}, 0.0f);
        if (popup) popup->set_z(0.0f);
    }
    if (!library.empty()) play_one_shot(me, library.front());
    if (GOD* g = god.get()) g->target_done(10);
    // It keeps the pose it has.
    if (Animator* a = me.get<Animator>()) engine().destroy(a);
    // A nudge of at most 1.25 degrees: the z part of the turn as a unit quaternion.
    // The turn is taken in (-180, 180], so a paper leaning either way is nudged further.
    const float q = std::sin(std::remainder(me.rotation(), 360.0f) * kDegToRad / 2.0f);
    me.set_rotation(me.rotation() + 1.25f * q);
}

void PRange::describe(Describer<PRange>& d) { d.field("paper", &PRange::paper); }

void PRange::on_trigger_enter(Object& other) { weapon = &other; }

void PRange::on_trigger_exit(Object&) { weapon.reset(); }

namespace {
// A body asked to go this frame is still there until the frame ends.
bool has_body(const Object& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<const Body*>(c.get())) return true;
    return false;
}
}  // namespace

void PRange::update() {
    Object* w = weapon.get();
    if (!usable(w) || has_body(*w) || !allow) return;
    if (Paper* p = paper.live()) p->Freeze();
    allow = false;
}

}  // namespace nk
