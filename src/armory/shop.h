#pragma once

#include "core/weapon_kinds.h"
#include "platform/engine.h"

#include <vector>

namespace nk {

class Back;
class GOD;

// The armory shop: the player chooses the weapon kind the levels hand out and buys the
// locked kinds with points. Choosing a kind saves its highest owned tier as "wepid".

// One rim per weapon kind.
class Rim : public Behaviour {
public:
    static constexpr double kDeniedSeconds = 0.5;

    Ref<GOD> god;
    std::vector<Sound> library;  // denied sounds
    std::vector<Ref<Object>> components;  // upgrade marks, first upgrade tier first
    Ref<Object> lvs;  // full-upgrade badge
    Ref<Object> loock;  // the kind's padlock
    Ref<Object> cursor;
    Ref<Object> cash;  // the cash effect of a buy
    Ref<nk::Back> Back;
    int Vanity = 0;  // price of the kind
    bool k = false;
    bool s = false;
    bool g = false;

    void start() override;
    void ButtonActive();
    void Shuriken();
    void Executioner();
    static void describe(Describer<Rim>& d);

private:
    void Katana();
    // Buys the kind if it is locked and affordable, chooses it if owned, and leaves.
    void choose(ArmoryKind kind);
    void move_cursor_and_leave();
    Sequence Active();

    bool once = false;  // this press bought the kind
    bool allow = false;  // the pressed kind is owned
    bool locked = false;  // a denied sound is playing
};

// The padlock over a locked kind: it rattles now and then, and a tap on it is a press on
// its kind's rim.
class Lock : public Behaviour {
public:
    std::vector<Sound> library;  // rattles
    bool s = false;
    bool e = false;
    Ref<nk::Rim> rim;

    void start() override;
    void on_tap() override;
    static void describe(Describer<Lock>& d);

private:
    void rattle();
    Sequence Locko();

    unsigned idle_run = 0;  // a new idle loop makes the running one stop at its next wake
};

// The back button: saves the best owned weapon and leaves the shop.
class Back : public Behaviour {
public:
    static constexpr double kCurtainDelay = 0.15;
    static constexpr double kCurtainSeconds = 0.85;

    Ref<GOD> god;
    Ref<Object> blackin;
    Sound bt4;  // played when the shop is left after a kind was chosen

    void ButtonActive();
    void Outside();
    void Inside();
    static void describe(Describer<Back>& d);

private:
    void Wepid();
    Sequence Backk();
    Sequence Backinside();

    bool once = false;  // the leaving was started by this button
    bool perm = true;  // the button still works
    int wepid = 1;
};

// An object anywhere that opens the shop when tapped.
class Armory : public Behaviour {
public:
    Ref<Object> blackin;

    void on_tap() override;
    static void describe(Describer<Armory>& d);

private:
    Sequence Armoryy();
};

// The selection cursor: starts under the rim of the saved weapon's kind.
class Cursor : public Behaviour {
public:
    static constexpr float kKatanaX = -6.04f;
    static constexpr float kShurikenX = 0.0f;
    static constexpr float kSungodX = 6.04f;

    void start() override;
    static void describe(Describer<Cursor>& d);
};

}  // namespace nk
