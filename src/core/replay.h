#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// The replay button: gives up the current try. Its look warns when the next failure
// sends the player back a block.
class Replay : public Behaviour {
public:
    std::vector<Art> Options;  // 0: replay, 1: back a block
    Ref<GOD> god;
    std::vector<Sound> library;  // 0: replay press, 1: back-a-block press

    void start() override;
    void update() override;
    void ButtonActive();
    static void describe(Describer<Replay>& d);

private:
    Sequence Jetlag();
    // The look and press of the current try: 1 when it is the block's last, else 0.
    std::size_t warning() const;

    bool once = true;
};

// Makes the replay icon wiggle every few seconds.
class Replayicon : public Behaviour {
public:
    void start() override;
    static void describe(Describer<Replayicon>& d);

private:
    Sequence Active();
    bool once = false;
};

// The introduction's skip button: starts the game proper at level 1.
class Skip : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> blackin;
    Ref<Object> skip;  // the button's look

    void ButtonActive();
    static void describe(Describer<Skip>& d);

private:
    Sequence New();
    bool once = true;
};

// A tap object that leads to the scene "s1".
class Restart : public Behaviour {
public:
    Ref<Object> Knife;

    void on_tap() override;
    static void describe(Describer<Restart>& d);

private:
    Sequence Hi();
};

// The greeting on arriving where play resumes.
class Welcome : public Behaviour {
public:
    void start() override;
    static void describe(Describer<Welcome>& d);
};

// The banner shown for two seconds at the first level of the resumed block.
class Pure : public Behaviour {
public:
    void update() override;
    void on_disable() override { m_hiding = false; }
    static void describe(Describer<Pure>& d);

private:
    Sequence Showb();
    bool m_hiding = false;  // a Showb is already counting down
};

}  // namespace nk
