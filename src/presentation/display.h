#pragma once

#include "platform/engine.h"

#include <string>

namespace nk {

// Fits the camera of its object to the device when the scene wakes: elongated and small
// screens see more of the scene, large known devices keep the scene's own framing.
class DeviceCheck : public Behaviour {
public:
    void awake() override;

    // The screen diagonal in inches, in single precision; infinite with a density of 0.
    static float DeviceDiagonalSizeInInches(const Screen& screen);
    static void describe(Describer<DeviceCheck>& d);

    static constexpr float kSmallSize = 5.346794f;
    static constexpr float kLargeSize = 7.25f;

private:
    void Check();

    bool allow = false;
};

// A diagonal written the way the device table holds it: seven significant digits,
// trailing zeros dropped, a comma for the decimal point and never an exponent.
std::string comma_decimal_text(float value);

// Fixes the frame rate when its object wakes.
class ApplicationSet : public Behaviour {
public:
    void awake() override;
    static void describe(Describer<ApplicationSet>& d);
};

// The ambient music object: the first to wake lives on through every scene load so the
// music never breaks; later ones remove themselves.
class Ambient : public Behaviour {
public:
    void awake() override;
    static void describe(Describer<Ambient>& d);
};

// Picks one of the two ambient music objects at random.
class Ambientctrl : public Behaviour {
public:
    Ref<Object> Ambient1;
    Ref<Object> Ambient2;

    void start() override;
    static void describe(Describer<Ambientctrl>& d);
};

}  // namespace nk
