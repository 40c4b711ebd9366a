#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// The stab tip, a direct child of every weapon: a hard enough touch of wood, bamboo, a
// tree or the ground makes the weapon stick in it, once.
class Stab : public Behaviour {
public:
    Ref<Object> Knife;  // the weapon
    Ref<Object> stab;  // effect copied when it sticks in wood, bamboo or a tree
    Ref<Object> stabgr;  // effect copied when it sticks in the ground

    void on_contact(const Contact& contact) override;
    static void describe(Describer<Stab>& d);

    // Slowest touch that sticks, in units per second.
    static constexpr float kWoodSpeed = 0.15f;
    static constexpr float kGroundSpeed = 0.1f;

private:
    void stick(Object& knife, Object& into, const Ref<Object>& effect);

    Vec2 veloci;
};

// What is left of a counted fruit's opacity: the edge does not split it, so it fades instead.
inline constexpr float kCountedFruitAlpha = 0.45f;

// The cutting edge: a "Fruit"-tagged collider that enters counts as one target done, once
// for each fruit whatever edge meets it, sounds its cut on the fruit's sound source and
// fades the fruit's sprite.
class Chop : public Behaviour {
public:
    Ref<Object> Knife;  // kept with the scene
    Ref<GOD> god;  // may be empty: then the edge counts nothing
    std::vector<Sound> library;  // cut sounds, one drawn per counted fruit

    void on_trigger_enter(Object& other) override;
    static void describe(Describer<Chop>& d);
};

// Freezes a guillotine blade that falls into it.
class Stabilizer : public Behaviour {
public:
    void on_trigger_enter(Object& other) override;
    static void describe(Describer<Stabilizer>&) {}
};

// Removes katanas that fly into it; other weapons pass.
class Destroy : public Behaviour {
public:
    void on_trigger_enter(Object& other) override;
    static void describe(Describer<Destroy>&) {}
};

// Disappears once no weapons are left to throw.
class Spotter : public Behaviour {
public:
    Ref<GOD> god;

    void update() override;
    static void describe(Describer<Spotter>& d);
};

}  // namespace nk
