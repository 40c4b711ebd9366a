#pragma once

#include "platform/engine.h"

namespace nk {

class GOD;

// Glides in steps to random goal points, pausing between steps: up and down inside a
// fixed height band, or (horizontal) one unit to the left per step as well.
class Circletree : public Behaviour {
private:
    Vec3 Goal;
    bool allow = false;  // gliding toward Goal

public:
    float periodmin = 0.0f;
    float periodmax = 0.0f;
    float step = 0.0f;  // units per second
    bool horizontal = false;

    void start() override;
    void update() override;
    static void describe(Describer<Circletree>& d);

    // Goal heights always lie inside this band of world heights.
    static constexpr float kLow = -5.0f;
    static constexpr float kHigh = -2.0f;
    static constexpr float kRedrawLow = -4.0f;
    static constexpr float kRedrawHigh = -2.5f;
    static constexpr double kHorizontalDelay = 0.75;
    // Heights closer than this are the same: a level step along x keeps its height only to
    // within rounding once a parent's offset is in the sum.
    static constexpr float kSameHeight = 1e-4f;

private:
    Sequence Starting();
    Sequence Startingh();
    Sequence Move();
    Sequence Moveh();
    void pick_goal(float dx);
};

// A saw blade turning 150 degrees per second of game time, counter-clockwise.
class Circlesaw : public Behaviour {
public:
    void fixed_update() override;
    static void describe(Describer<Circlesaw>&) {}

    static constexpr float kDegreesPerSecond = 150.0f;
};

// Turns a wheel, always or from the player's first press on; a semimanual one stops once
// the level is won.
class Grinder : public Behaviour {
public:
    float torque = 1.0f;  // the animation's "Torque"
    int velocity = 0;  // degrees per second, positive clockwise
    bool manual = false;
    bool semimanual = false;

private:
    bool auto_ = false;  // "auto": the first press came

public:
    Ref<Object> Grinding;
    Ref<GOD> god;

    void start() override;
    void update() override;
    static void describe(Describer<Grinder>& d);
};

// Puts its second part behind everything else in its draw layer.
class Barreer : public Behaviour {
public:
    Ref<Object> Barreer1;

    void start() override;
    static void describe(Describer<Barreer>& d);
};

}  // namespace nk
