#pragma once

#include "core/weapon_kinds.h"
#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;
class Wink;

// The shop's unlock buttons: each press buys the next upgrade tier of its kind, in tier
// order, until the last tier is owned. A locked kind's button gives way to its padlock.
class Plusbutton : public Behaviour {
public:
    Ref<GOD> god;
    std::vector<Ref<Object>> Achievement;  // the kind's upgrade marks, first tier first
    std::vector<Sound> library;  // bought sounds
    Ref<Object> ticket;  // price ticket, shown while a tier can be bought
    Ref<Object> lvs;  // full-upgrade badge
    Ref<Object> loock;  // the kind's padlock
    Ref<Object> vanity;  // the kind's unlock price label
    Ref<Object> marker1;  // first-upgrade hint, until "k2" is owned
    Ref<Object> marker2;
    bool k = false;
    bool s = false;
    bool g = false;
    int count = 0;  // weapon id of the kind's highest owned tier, worked out per press
    int price = 0;  // of every upgrade tier of the kind

    void start() override;
    void ButtonActive();
    static void describe(Describer<Plusbutton>& d);

private:
    Sequence Marker();
    void swap_markers();

    bool marker_due = false;  // the hint gives way a second after "k2" is bought
};

// An upgrade mark: lit when its tier is owned, with a short effect when it is bought.
class Achievement : public Behaviour {
public:
    std::vector<Ref<Object>> particles;  // ring, lit look, burst, cover
    Ref<nk::Wink> wink;
    bool k = false;
    bool s = false;
    bool g = false;
    int number = 0;  // tier within the kind, 1 for the first upgrade

    void start() override;
    void Bought();
    static void describe(Describer<Achievement>& d);
};

// Plays the marks' sounds.
class Wink : public Behaviour {
public:
    std::vector<Sound> library;

    void Active(int a);
    static void describe(Describer<Wink>& d);
};

// Decoration on an unlock button; gone once the kind is fully upgraded.
class Pluswhite : public Behaviour {
public:
    bool k = false;
    bool s = false;
    bool g = false;
    std::vector<Ref<Object>> components;

    void start() override;
    static void describe(Describer<Pluswhite>& d);
};

}  // namespace nk
