#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;
class Text;

// The level timer: counts whole seconds once play is live, pauses while it is held, and
// fails the level at zero.
class Countdown : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Text> countdown;
    Ref<Object> countscale;  // pulses in the last seconds
    int seconds = 0;

    void update() override;
    static void describe(Describer<Countdown>& d);

private:
    Sequence Active();
    void Tune();
    Sequence Counter();
    void show_seconds();

    bool allow = true;  // the timer has not started yet
};

// The level title: "7/50".
class Currentlevel : public Behaviour {
public:
    Ref<Text> Curlevel;

    void start() override;
    static void describe(Describer<Currentlevel>& d);
};

// The level bonus: grows with the level number and goes straight onto the balance.
class Levelpoint : public Behaviour {
public:
    Ref<Text> levelpass;
    Ref<GOD> god;

    void start() override;
    void update() override;
    static void describe(Describer<Levelpoint>& d);
    // The bonus of a scene number; 0 for none.
    static int amount_for(int scene_number);

private:
    bool grant();
    bool m_due = false;
};

// The points popup a cut fruit leaves behind.
class Points : public Behaviour {
public:
    std::vector<Ref<Object>> variations;

    void start() override;
    static void describe(Describer<Points>& d);

private:
    Sequence Die();
};

// Places the progress dot at the level's place in its block of five.
class Progress : public Behaviour {
public:
    Ref<Object> Dot;

    void start() override;
    static void describe(Describer<Progress>& d);

private:
    void Begin();
};

// Picks the progress ring's look by the scene's time of day.
class Progresscircle : public Behaviour {
public:
    std::vector<Art> Options;  // 0: daytime, 1: the other look
    Ref<Object> Bg;  // the scene's Background

    void start() override;
    static void describe(Describer<Progresscircle>& d);
};

}  // namespace nk
