#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// Slows the game down for a moment when the level's final fruit is cut, and shows the
// level's extra looks at the player's first press.
class FinalManager : public Behaviour {
public:
    std::vector<Ref<Object>> variations;  // shown together at the first press
    Ref<GOD> god;  // kept with the scene
    float slowdownfactor = 0.5f;  // time scale during the slow motion
    float slowdownlength = 2.0f;  // kept with the scene

private:
    bool once = true;

public:
    void update() override;
    // The physics step follows the slower time, so the slowed flight stays as smooth; it
    // keeps that length afterwards.
    void SlowDown();
    static void describe(Describer<FinalManager>& d);

    // A slow motion cut short (the object switched off, the scene left) still gives the
    // game back its normal speed.
    void on_disable() override;
    void on_destroy() override;

    static constexpr float kBaseStep = 0.02f;
    static constexpr double kRevertAfter = 0.25;  // game seconds

private:
    void Active();
    Sequence Revert();
    void restore_speed();

    bool m_slowed = false;
};

// On the level's final fruit: the first cutting edge to reach it starts the slow motion.
class FinalApple : public Behaviour {
public:
    Ref<FinalManager> finma;

private:
    bool once = true;

public:
    void on_trigger_enter(Object& other) override;
    static void describe(Describer<FinalApple>& d);
};

}  // namespace nk
