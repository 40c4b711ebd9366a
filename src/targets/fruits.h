#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class Collider;
class GOD;

// Plays one cut sound; it sits outside the fruit so the sound outlives the cut.
class Applecut : public Behaviour {
public:
    std::vector<Sound> library;

    void Cut();
    static void describe(Describer<Applecut>& d);
};

// The single-hit fruit: cut by the first cutting edge that enters it.
class Fruits : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Applecut> applecut;
    Ref<Object> Apple;  // detached and kept when the fruit goes
    Ref<Object> Applef;  // the halves, hidden until the cut
    Ref<Object> Applei;
    Ref<Object> Applewhite;  // its animation's "Rise" is drawn at start
    Ref<Object> Point10;  // points popup template
    int Amount = 0;

    void start() override;
    void on_trigger_enter(Object& other) override;
    void Chop();
    static void describe(Describer<Fruits>& d);
};

// The two-hit fruit: the first weapon sticks in it, the second frees that one and cuts it.
class Fruitsb : public Behaviour {
public:
    Ref<Object> Frfinside;  // the halves, hidden until the cut
    Ref<Object> Frinside;
    Ref<Object> Point1;  // points popup templates, one drawn per cut
    Ref<Object> Point2;
    Ref<Object> Point3;
    Ref<GOD> god;
    Ref<Object> Apple;  // detached and kept when the fruit goes
    Ref<Object> Dot;  // hidden once a weapon is stuck

private:
    friend class KatanaCatch;
    Ref<Object> ex;  // the stuck shuriken or disc, or the katana that touched last
    Ref<Object> exkatana;  // the stuck katana

public:
    bool permission = false;  // a weapon is stuck in the fruit
    int count = 2;  // kept with the scene

    void start() override;
    void on_contact(const Contact& contact) override;
    void Chop();
    // The katana's stick-then-cut; the scene decides what calls it (see KatanaCatch).
    void Katana();
    static void describe(Describer<Fruitsb>& d);

private:
    void hold_weapon(Object& weapon, Collider* collider);
    void release_weapon(Object& weapon, Collider* collider);
};

// Binds a two-hit fruit's Katana() for katanas: the first katana to strike the fruit
// stops in it as a blade stops in wood (its body goes), and the next one frees it and
// cuts the fruit. It sits on the fruit's object, before or after its Fruitsb.
class KatanaCatch : public Behaviour {
public:
    Ref<Fruitsb> fruit;  // empty: the Fruitsb of its own object

    void on_contact(const Contact& contact) override;
    static void describe(Describer<KatanaCatch>& d);
};

// A fruit half: its animation and its inside's run at a drawn pace.
class Fruitpieces : public Behaviour {
public:
    Ref<Object> finside;

    void start() override;
    static void describe(Describer<Fruitpieces>& d);
};

// The bump of falling fruit on the ground, a plate or other fruit.
class Appledrop : public Behaviour {
public:
    std::vector<Sound> library;

    void on_contact(const Contact& contact) override;
    static void describe(Describer<Appledrop>& d);

    static constexpr float kSpeed = 1.75f;
};

// Counts each "Fruit"-tagged body that enters as one target done, once: a fruit that
// bounces out and back in, or on into another collector, is still one target.
class Applecol : public Behaviour {
public:
    Ref<GOD> god;

    void on_trigger_enter(Object& other) override;
    static void describe(Describer<Applecol>& d);
};

}  // namespace nk
