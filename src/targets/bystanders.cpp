/*
 * Turns a struck bystander into its fallen figure and fails the level. Kimono records body
 * velocities in each fixed step; its trigger and contact handlers use them, raise the target
 * count, swap the standing object for the fallen one and ask GOD for a replay. Kimonof carries a
 * velocity across that swap: a handler that passes one on writes it before the fallen object is
 * switched on, and Kimonos reads it in start().
 */
#include "targets/bystanders.h"

#include "core/god.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/body.h"
#include "weapons/play_rules.h"

#include <algorithm>

namespace nk {

void Kimonof::describe(Describer<Kimonof>& d) { d.field("kimono", &Kimonof::kimono).field("veloci", &Kimonof::veloci); }

void Kimono::describe(Describer<Kimono>& d) {
    d.field("kimonof", &Kimono::kimonof)
        .field("kimono", &Kimono::kimono)
        .field("kimonos", &Kimono::kimonos)
        .field("invincible", &Kimono::invincible)
        .field("library", &Kimono::library)
        .field("god", &Kimono::god);
}

void Kimono::start() {
    if (Animator* a = object().get<Animator>()) a->set_float("Rise", engine().random().range(0.5f, 1.5f));
}

namespace {
const Body* body_of(const Object* o) { return o ? o->get<Body>() : nullptr; }

void hit(const Ref<GOD>& god) {
    if (GOD* g = god.get()) {
        g->failed_by(GOD::Failure::Bystander);
        g->Replay();
    }
}
}  // namespace

void Kimono::fixed_update() {
    const Body* standing = body_of(kimono.get());
    const Body* own = body_of(&object());
    m_standing_before = standing ? standing->velocity() : Vec2{};
    m_own_before = own ? own->velocity() : Vec2{};
}

// Takes the faster of the recorded and present velocity, since a collision may already have slowed
// the body: 5 before and 1 now gives the earlier one. No body gives zero.
Vec2 Kimono::striking(const Object* o, Vec2 before) {
    const Body* b = body_of(o);
    if (!b) return {};
    const Vec2 now = b->velocity();
    return before.length() > now.length() ? before : now;
}

void Kimono::raise_count() {
    // Never taken off again: the level cannot be won while the retry runs.
    if (GOD* g = god.get()) g->add_targets();
}

void Kimono::fall() {
    Object* standing = kimono.get();
    Object* fallen = kimonos.get();
    if (usable(fallen)) {
        if (usable(standing)) {
            fallen->set_position(standing->position());
            fallen->set_rotation(standing->rotation());
        }
        // Only the first three clips are drawn from; an empty library leaves the clip unchanged.
        const int n = std::min(3, static_cast<int>(library.size()));
        if (n > 0)
            if (SoundSource* s = fallen->get<SoundSource>())
                s->set_clip(library[static_cast<std::size_t>(engine().random().range(0, n))]);
        fallen->set_active(true);
    }
    if (usable(standing)) standing->set_active(false);
}

void Kimono::on_trigger_enter(Object& other) {
    // Both checks are made on every entry; each one that holds acts.
    const Object* standing = kimono.get();
    // Needs a standing body moving at kFallSpeed or more; invincible blocks this check but not the
    // weapon one below.
    if (body_of(standing) && striking(standing, m_standing_before).length() >= kFallSpeed && !invincible) {
        raise_count();
        if (Kimonof* f = kimonof.get()) f->veloci = striking(&object(), m_own_before);
        fall();
        hit(god);
    }
    // This branch leaves veloci as it was, so a fall by weapon passes on no new velocity.
    if (is_weapon_tag(other.tag) || (other.tag == "Fruit" && object().tag == "Cannon")) {
        raise_count();
        fall();
        hit(god);
    }
}

void Kimono::on_contact(const Contact& contact) {
    // A Gillotine contact ignores both speed and invincible, and ends in ReplayOut rather than
    // Replay.
    if (!contact.other || contact.other->tag != "Gillotine") return;
    raise_count();
    if (Kimonof* f = kimonof.get()) f->veloci = striking(&object(), m_own_before);
    fall();
    if (GOD* g = god.get()) {
        g->failed_by(GOD::Failure::Bystander);
        g->ReplayOut();
    }
}

void Kimonos::describe(Describer<Kimonos>& d) { d.field("kimonof", &Kimonos::kimonof); }

void Kimonos::start() {
    Body* b = object().get<Body>();
    const Kimonof* f = kimonof.get();
    // Without a body or a Kimonof the figure keeps the velocity it had.
    if (b && f) b->set_velocity(f->veloci);
}

}  // namespace nk
