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
    Ref<GOD> god;                         // kept with the scene
    float slowdownfactor = 0.5f;          // time scale during the slow motion
    float slowdownlength = 2.0f;          // kept with the scene

private:
    bool once = true;

public:
    void update() override;
    // The physics step follows the slower time, so the slowed flight stays as smooth, and
    // gets its length back with the speed: a throw's spin is a torque over one step, so a
    // step left short would halve the spin of every later throw.
    void SlowDown();
    static void describe(Describer<FinalManager>& d);

    // A slow motion cut short (the object switched off, the scene left) still gives the
    // game back its normal speed and step.
    void on_disable() override;
    void on_destroy() override;

    static constexpr float kBaseStep = 0.02f;
    static constexpr double kRevertAfter = 0.25;  // game seconds

private:
    void Active();
    Sequence Revert();
    void restore_speed();

    bool m_slowed = false;
    float m_step_before = kBaseStep;  // the physics step the slow motion replaced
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

} // namespace nk
