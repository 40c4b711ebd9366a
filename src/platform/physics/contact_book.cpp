/*
 * Counts the fixture contacts between two colliders and turns them into Contact, Enter and Exit
 * events for the components on both sides. begin and end only adjust a pair's count and list its
 * key in m_changed; collect later compares that count with the pair's entered flag, updates the
 * flag and emits the events. deliver hands an event to both sides, and takes the flag back through
 * cancel_enter when a side is already out of play. collect_leaving and forget erase pairs
 * directly, so m_changed may hold keys without a pair, which collect skips.
 */
#include "platform/physics/contact_book.h"

#include "platform/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"

namespace nk {

bool in_play(const Collider& c) { return c.m_enabled && !c.pending_destroy() && !c.object().pending_destroy(); }

// The lower id goes first, so (7, 3) and (3, 7) both give {3, 7} and share one pair.
ContactBook::Key ContactBook::key_of(const Collider& a, const Collider& b) {
    return a.m_id < b.m_id ? Key{a.m_id, b.m_id} : Key{b.m_id, a.m_id};
}

// The changed flag keeps a pair from being listed again before collect has looked at it.
void ContactBook::note_change(const Key& key, Pair& pair) {
    if (pair.changed) return;
    pair.changed = true;
    m_changed.push_back(key);
}

void ContactBook::begin(Collider& a, Collider& b, const TouchData& touch) {
    const Key key = key_of(a, b);
    Pair& p = m_pairs[key];
    const bool flipped = a.m_id > b.m_id;
    p.first = flipped ? &b : &a;
    p.second = flipped ? &a : &b;
    // entered outlives a count of 0 until the next collect, so a pair whose fixture is rebuilt
    // keeps the touch data of its first contact.
    if (p.touching++ == 0 && !p.entered) {
        p.touch = touch;
        if (flipped) {
            // The data arrives seen from a. With ids 7 and 3, b becomes the first of the pair, so
            // both directions turn around.
            p.touch.normal = -touch.normal;
            p.touch.relative_velocity = -touch.relative_velocity;
        }
    }
    p.began = true;
    note_change(key, p);
}

void ContactBook::end(Collider& a, Collider& b) {
    auto it = m_pairs.find(key_of(a, b));
    if (it == m_pairs.end()) return;
    if (it->second.touching > 0) --it->second.touching;
    note_change(it->first, it->second);
}

void ContactBook::collect(std::vector<Event>& out) {
    for (const Key& key : m_changed) {
        auto it = m_pairs.find(key);
        if (it == m_pairs.end()) continue;
        Pair& p = it->second;
        p.changed = false;
        // After an end and a new begin between two collects the count went 1, 0, 1: entered is set
        // and the pair still overlaps, so no event comes out.
        const bool overlapping = p.touching > 0;
        const bool trigger = p.first->m_trigger || p.second->m_trigger;
        if (!p.entered) {
            // A solid touch that began and ended within one step still counts as a contact.
            if (overlapping || (p.began && !trigger)) {
                // A touch that is already over does not count as entered, so it is reported once
                // and erased below.
                p.entered = overlapping;
                p.as_trigger = trigger;
                out.push_back(Event{trigger ? Kind::Enter : Kind::Contact, p.first, p.second, p.touch});
            }
        } else if (!overlapping) {
            p.entered = false;
            // as_trigger holds what the pair was when it entered: a trigger turned solid since
            // then still owes its Exit, while a solid pair parts silently.
            if (p.as_trigger) out.push_back(Event{Kind::Exit, p.first, p.second, p.touch});
        }
        p.began = false;
        if (!p.entered && p.touching == 0) m_pairs.erase(it);
    }
    m_changed.clear();
}

// Goes by entered and not by the count, which is already 0 if the collider's fixture was destroyed
// just before.
void ContactBook::collect_leaving(const Collider& c, std::vector<Event>& out) {
    for (auto it = m_pairs.begin(); it != m_pairs.end();) {
        Pair& p = it->second;
        if (p.first != &c && p.second != &c) {
            ++it;
            continue;
        }
        if (p.entered && p.as_trigger) out.push_back(Event{Kind::Exit, p.first, p.second, p.touch});
        it = m_pairs.erase(it);
    }
}

// With entered back at false, collect_leaving sends no Exit for an Enter that nobody heard.
void ContactBook::cancel_enter(const Collider& first, const Collider& second) {
    auto it = m_pairs.find(key_of(first, second));
    if (it != m_pairs.end()) it->second.entered = false;
}

// Pairs hold raw pointers, so this has to run before the collider is freed.
void ContactBook::forget(const Collider& c) {
    for (auto it = m_pairs.begin(); it != m_pairs.end();)
        it = (it->second.first == &c || it->second.second == &c) ? m_pairs.erase(it) : std::next(it);
}

namespace {

// Every live component of the side's own object and of its body's object, once each.
// The observer hears the side first.
template <class Hook>
void send(const Collider& side, const char* kind, const Object& other, const PhysicsObserver* observer, Hook hook) {
    Object* own = &side.object();
    if (observer) (*observer)(PhysicsEventSeen{kind, *own, other});
    Body* body = side.attached_body();
    Object* carrier = body ? &body->object() : nullptr;
    for (Object* o : {own, carrier == own ? nullptr : carrier}) {
        if (!o) continue;
        // A hook may destroy the object, so the reference is asked again before each look at its
        // components.
        Ref<Object> alive(o);
        // Index loop: a hook may add components.
        for (std::size_t i = 0; alive && i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c->awoken() && c->live()) hook(*c);
        }
    }
}

// A contact names the body's object as the other party; trigger events name the collider's own
// object.
Object& contact_party(const Collider& c) {
    Body* body = c.attached_body();
    return body ? body->object() : c.object();
}

void send_contact(Collider& own, Collider& other, Vec2 point, Vec2 normal, Vec2 relative_velocity,
                  const PhysicsObserver* observer) {
    Contact contact;
    contact.other = &contact_party(other);
    contact.other_collider = &other;
    contact.own_collider = &own;
    contact.point = point;
    contact.normal = normal;
    contact.relative_velocity = relative_velocity;
    send(own, "contact", *contact.other, observer, [&](Component& c) { c.on_contact(contact); });
}

}  // namespace

void deliver(const ContactBook::Event& e, ContactBook& book, const PhysicsObserver* observer) {
    Collider* first = e.first.get();
    Collider* second = e.second.get();
    // A collider freed since the event was queued leaves an empty reference, and the event is
    // dropped.
    if (!first || !second) return;
    switch (e.kind) {
    case ContactBook::Kind::Contact:
        if (!in_play(*first) || !in_play(*second)) {
            book.cancel_enter(*first, *second);
            return;
        }
        send_contact(*first, *second, e.touch.point, e.touch.normal, e.touch.relative_velocity, observer);
        // The first side's handlers may have disabled or destroyed either collider, so both are
        // checked again.
        if (in_play(*first) && in_play(*second))
            send_contact(*second, *first, e.touch.point, -e.touch.normal, -e.touch.relative_velocity, observer);
        return;
    case ContactBook::Kind::Enter:
        if (!in_play(*first) || !in_play(*second)) {
            book.cancel_enter(*first, *second);
            return;
        }
        send(*first, "enter", second->object(), observer, [&](Component& c) { c.on_trigger_enter(second->object()); });
        if (in_play(*first) && in_play(*second))
            send(*second, "enter", first->object(), observer,
                 [&](Component& c) { c.on_trigger_enter(first->object()); });
        return;
    case ContactBook::Kind::Exit:
        // The side that left (switched off, destroyed) hears nothing; the one that stays does.
        if (in_play(*first))
            send(*first, "exit", second->object(), observer,
                 [&](Component& c) { c.on_trigger_exit(second->object()); });
        if (in_play(*second))
            send(*second, "exit", first->object(), observer, [&](Component& c) { c.on_trigger_exit(first->object()); });
        return;
    }
}

}  // namespace nk
