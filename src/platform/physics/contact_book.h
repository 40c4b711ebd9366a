#pragma once

// Internal to the physics world: which pairs of colliders touch, and what they owe the game.

#include "platform/math.h"
#include "platform/physics/physics.h"
#include "platform/ref.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nk {

class Collider;

// Where two colliders first touched, seen from the first of the pair toward the second.
struct TouchData {
    Vec2 point;
    Vec2 normal;
    Vec2 relative_velocity;  // the second's body velocity minus the first's
};

// Box2D reports contacts per fixture; the game sees them per pair of colliders. A fixture
// that is rebuilt on another body ends its contacts and begins new ones a step later, so
// the book counts touching contacts per pair and decides on events only after a step,
// comparing with what the pair last reported.
class ContactBook {
public:
    enum class Kind { Contact, Enter, Exit };
    struct Event {
        Kind kind;
        Ref<Collider> first;  // the collider with the lower id
        Ref<Collider> second;
        TouchData touch;
    };

    // From Box2D's listener; `touch` is seen from `a` toward `b`.
    void begin(Collider& a, Collider& b, const TouchData& touch);
    void end(Collider& a, Collider& b);
    // After a step: the events of every pair whose contacts changed.
    void collect(std::vector<Event>& out);
    // A collider left the world: its trigger pairs exit now and its pairs are dropped.
    void collect_leaving(const Collider& collider, std::vector<Event>& out);
    // An enter that could not be delivered (a side left first) does not count as entered.
    void cancel_enter(const Collider& first, const Collider& second);
    // The collider is going away for good: its pairs are dropped without events.
    void forget(const Collider& collider);
    std::size_t pair_count() const { return m_pairs.size(); }

private:
    struct Key {
        std::uint64_t first;
        std::uint64_t second;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.first * 0x9e3779b97f4a7c15ULL ^ k.second);
        }
    };
    struct Pair {
        Collider* first = nullptr;
        Collider* second = nullptr;
        int touching = 0;
        bool entered = false;
        bool as_trigger = false;
        bool began = false;  // a contact began since the last collect
        bool changed = false;  // listed in m_changed
        TouchData touch;
    };

    static Key key_of(const Collider& a, const Collider& b);
    void note_change(const Key& key, Pair& pair);

    std::unordered_map<Key, Pair, KeyHash> m_pairs;
    std::vector<Key> m_changed;  // in the order the changes happened
};

// Whether a collider takes part in the world: enabled and not marked for destruction.
bool in_play(const Collider& collider);

// Hands events to the components of both sides; see PhysicsWorld for the rules. The
// observer, when given, hears each side just before its components do.
void deliver(const ContactBook::Event& event, ContactBook& book, const PhysicsObserver* observer);

}  // namespace nk
