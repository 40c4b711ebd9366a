/*
 * Changes objects in the middle of a physics callback, so tests can see how the engine copes. The
 * field on picks the callback that counts and action picks what is done, to target if one is set
 * and otherwise to the other object. Each reaction is counted and logged before it acts, so its
 * trace stays even when it destroys something.
 */
#include "support/physics_behaviours.h"

#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "support/test_behaviours.h"

#include <vector>

namespace nk::test {

// The contact's values are kept whatever on says, and the latest contact overwrites the one
// before. A contact without another object is recorded but causes no reaction.
void Reactor::on_contact(const Contact& contact) {
    point = contact.point;
    normal = contact.normal;
    relative_velocity = contact.relative_velocity;
    if (on == "contact" && contact.other) react(*contact.other);
}

void Reactor::on_trigger_enter(Object& other) {
    if (on == "enter") react(other);
}

void Reactor::on_trigger_exit(Object& other) {
    if (on == "exit") react(other);
}

void Reactor::react(Object& other) {
    // With once set, reactions stops at 1 and later events are not even logged.
    if (once && reactions > 0) return;
    ++reactions;
    hook_log().push_back(label + ":" + action + " " + other.name);
    Object* t = target ? target.get() : &other;
    auto set_triggers = [t](bool on) {
        // The colliders are gathered first and switched afterwards, so a change cannot disturb the
        // search.
        std::vector<Collider*> colliders;
        t->get_all(colliders);
        for (Collider* c : colliders) c->set_trigger(on);
    };
    if (action == "destroy") {
        engine().destroy(t);
    } else if (action == "destroy_body") {
        engine().destroy(t->get<Body>());
    } else if (action == "make_static") {
        if (Body* b = t->get<Body>()) b->set_type(BodyType::Static);
    } else if (action == "make_dynamic") {
        if (Body* b = t->get<Body>()) b->set_type(BodyType::Dynamic);
    } else if (action == "add_body") {
        t->add<Body>();
    } else if (action == "trigger_on") {
        set_triggers(true);
    } else if (action == "trigger_off") {
        set_triggers(false);
    } else if (action == "deactivate") {
        t->set_active(false);
    } else if (action == "spawn") {
        // Scene originals are kept switched off; the copy is switched on here, mid-event.
        spawned = engine().instantiate(*t, object().position() + Vec2{0, 2});
        if (spawned) spawned->set_active(true);
    } else if (action == "stick") {
        // Here it is this object's own Body that goes, not the target's, before the object is hung
        // under t.
        engine().destroy(object().get<Body>());
        object().set_parent(t);
    }
}

void Reactor::describe(Describer<Reactor>& d) {
    d.field("label", &Reactor::label)
        .field("on", &Reactor::on)
        .field("action", &Reactor::action)
        .field("target", &Reactor::target)
        .field("once", &Reactor::once)
        .field("reactions", &Reactor::reactions);
}

void register_physics_test_behaviours(Registry& registry) { registry.add<Reactor>("Reactor"); }

}  // namespace nk::test
