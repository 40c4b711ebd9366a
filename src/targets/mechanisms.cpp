/*
 * Runs the level's mechanical props: a cannon that fires fruit on a timer, and pieces that sound,
 * break loose or animate when something touches them. Clips come from draw_clip(), which gives
 * null when a list is too short, so its callers then play nothing new. The cannon's update() waits
 * until play is allowed, then calls Shoot(), which restarts the timer. Chain and Plate share a
 * pattern: a contact starts Active(), and a flag held across its wait keeps further thuds or
 * clangs back until the rest is over.
 */
#include "targets/mechanisms.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/body.h"
#include "platform/physics/hinge_joint.h"
#include "weapons/play_rules.h"

namespace nk {

namespace {

// A clip drawn from library[from .. to), or null when the list has no such entries.
const Sound* draw_clip(Engine& engine, const std::vector<Sound>& library, int from, int to) {
    // The draw leaves out its upper end, so `to` may equal the size. Callers pass ends such as n -
    // 2 unchecked: with one entry that is -1, and the range counts as empty.
    if (to > static_cast<int>(library.size())) to = static_cast<int>(library.size());
    if (from < 0 || from >= to) return nullptr;
    return &library[static_cast<std::size_t>(engine.random().range(from, to))];
}

void one_shot_on(const Ref<Object>& where, const Sound* clip) {
    if (Object* o = where.get(); clip && usable(o)) play_one_shot(*o, *clip);
}

SoundSource* source_on(const Ref<Object>& where) {
    Object* o = where.get();
    return usable(o) ? o->get<SoundSource>() : nullptr;
}

int size_of(const std::vector<Sound>& library) { return static_cast<int>(library.size()); }

}  // namespace

// ---- cannon ----

void Cannon::describe(Describer<Cannon>& d) {
    d.field("Apple", &Cannon::Apple)
        .field("Gunbarrel", &Cannon::Gunbarrel)
        .field("Boom", &Cannon::Boom)
        .field("library", &Cannon::library)
        .field("god", &Cannon::god)
        .field("rps", &Cannon::rps)
        .field("period", &Cannon::period)
        .field("animspeed", &Cannon::animspeed)
        .method("Shoot", &Cannon::Shoot);
}

void Cannon::start() {
    // The shots are added to the targets before the first is fired, so fruit still to come is
    // counted too.
    if (GOD* g = god.get()) g->add_targets(rps);
}

void Cannon::update() {
    const GOD* g = god.get();
    if (!g || !g->allow) return;
    const double now = engine().clock().time();
    // The timer starts on the first frame of allowed play, not at scene load: allowed at 5 s with
    // a period of 2, the first shot comes at 7 s.
    if (perm) {
        permission = now;
        perm = false;
    }
    // Frame times summed in a double fall a hair short of whole seconds.
    if (now - permission >= static_cast<double>(period) - 1e-6 && count <= rps) Shoot();
}

void Cannon::Shoot() {
    const int n = size_of(library);
    // With eight entries the blast is entry 6 and the cannon's own sound one of 0 to 5. With seven
    // or fewer there is no blast.
    one_shot_on(Boom, draw_clip(engine(), library, kFirstBlast, n - 1));
    if (const Sound* own = draw_clip(engine(), library, 0, n - 2)) play_one_shot(object(), *own);

    const Object* muzzle = Gunbarrel.get();
    const Object* original = Apple.get();
    if (usable(muzzle) && original) {
        Object* copy = engine().instantiate(*original, muzzle->position(), object().rotation());
        if (copy) {
            copy->set_active(true);  // a pattern kept switched off in the scene fires visible fruit
            copy->set_z(muzzle->z() + 21.0f);
            Cannonapple = copy;
            // The throw goes to the copy's first child, where the body sits. Whole-number draws
            // leave out the upper end, so the speed is 5 to 7 left and 13 to 16 up.
            Body* b = copy->children().empty() ? nullptr : copy->children().front()->get<Body>();
            if (b) {
                const int a = engine().random().range(5, 8);
                const int up = engine().random().range(13, 17);
                b->set_velocity({-static_cast<float>(a), static_cast<float>(up)});
                b->set_angular_velocity(static_cast<float>(engine().random().range(400, 500)));
            }
        }
    }
    if (Animator* anim = object().get<Animator>()) {
        anim->set_float("Rps", animspeed);
        anim->play("Cannon");
    }
    // The count starts at 1: with rps at 3, shots go out at 1, 2 and 3, and reaching 4 stops
    // update() from firing.
    count += 1;
    // The next period runs from this shot's own time, so a long frame delays later shots instead
    // of bunching them.
    permission = engine().clock().time();
}

// ---- chain link ----

void Chain::describe(Describer<Chain>& d) {
    d.field("library", &Chain::library).field("hit", &Chain::hit).method("Active", &Chain::Active);
}

void Chain::on_contact(const Contact& contact) {
    if (!contact.other) return;
    const std::string& tag = contact.other->tag;
    // This branch neither reads nor sets `once`, so a weapon hit sounds even while a thud is
    // resting.
    if (is_weapon_tag(tag)) {
        if (HingeJoint* j = object().get<HingeJoint>()) engine().destroy(j);
        if (SoundSource* s = source_on(hit)) s->set_volume(0.5f);
        one_shot_on(hit, draw_clip(engine(), library, 0, size_of(library)));
        return;
    }
    if ((tag == "Ground" || tag == "Cannon") && !once) {
        // Set before the sequence starts, so another ground contact cannot start a second one
        // during the rest.
        once = true;
        start_sequence(Active());
    }
}

Sequence Chain::Active() {
    if (SoundSource* s = source_on(hit)) s->set_volume(0.15f);
    one_shot_on(hit, draw_clip(engine(), library, 0, size_of(library)));
    co_await wait(kRest);
    once = false;
}

// ---- chain whoosh ----

void Chainwhoosh::describe(Describer<Chainwhoosh>& d) { d.field("library", &Chainwhoosh::library); }

void Chainwhoosh::on_trigger_enter(Object& other) {
    // Either index can be drawn, so both clips must exist.
    if (other.tag != "Chain" || library.size() < 2) return;
    // The draw picks the other clip: 0 plays the second, 1 the first.
    a = engine().random().range(0, 2) == 0 ? 1 : 0;
    play_one_shot(object(), library[static_cast<std::size_t>(a)]);
}

// ---- plate ----

void Plate::describe(Describer<Plate>& d) { d.field("library", &Plate::library).method("Active", &Plate::Active); }

void Plate::on_contact(const Contact& contact) {
    if (!contact.other) return;
    const std::string& tag = contact.other->tag;
    SoundSource* s = object().get<SoundSource>();
    const int n = size_of(library);
    if (is_weapon_tag(tag)) {
        if (s) {
            s->set_volume(0.25f);
            // With five entries a weapon draws from 0 to 2, and anything else, below, from 3 to 4.
            if (const Sound* c = draw_clip(engine(), library, 0, n - 2)) s->set_clip(*c);
        }
    } else {
        float volume = 0.15f;
        // Tested first, so a "Gillotine" object struck by "Wood" gets 0.3, not 0.35. Struck by
        // fruit, it keeps 0.15.
        if (object().tag == "Gillotine" && tag != "Fruit")
            volume = 0.3f;
        else if (tag == "Wood" || tag == "Gillotine")
            volume = 0.35f;
        if (s) {
            s->set_volume(volume);
            if (const Sound* c = draw_clip(engine(), library, 3, n)) s->set_clip(*c);
        }
    }
    start_sequence(Active());
}

Sequence Plate::Active() {
    // Here `once` means ready, the reverse of Chain's flag: a contact within the rest ends at this
    // line without playing.
    if (!once) co_return;
    once = false;
    play_sound(object());
    co_await wait(kRest);
    once = true;
}

// ---- reacting piece ----

void RangerV::describe(Describer<RangerV>& d) { d.field("library", &RangerV::library).field("boom", &RangerV::boom); }

void RangerV::on_contact(const Contact& contact) {
    if (!contact.other || (contact.other->tag != "Fruit" && contact.other->tag != "Cannon")) return;
    const int n = size_of(library);
    // The last entry is kept for `boom`: with three entries the piece itself plays 0 or 1 and
    // `boom` plays 2.
    if (const Sound* c = draw_clip(engine(), library, 0, n - 1)) play_one_shot(object(), *c);
    if (n > 0) one_shot_on(boom, &library.back());
    play_state(object(), "Ranger(V)");
}

// ---- hanging chains ----

void Hangingchains::describe(Describer<Hangingchains>& d) { d.field("library", &Hangingchains::library); }

void Hangingchains::start() {
    if (const Sound* c = draw_clip(engine(), library, 0, size_of(library))) play_one_shot(object(), *c);
}

}  // namespace nk
