#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// Carries the standing figure's velocity over to the fallen one.
class Kimonof : public Behaviour {
public:
    Ref<Object> kimono;  // kept with the scene
    Vec2 veloci;

    static void describe(Describer<Kimonof>& d);
};

// A bystander that must not be harmed. It falls, and the try is lost, when a weapon
// reaches it, when it is itself moving fast as something enters its area, when a
// guillotine blade strikes it, or (tagged "Cannon") when cannon fruit reaches it.
class Kimono : public Behaviour {
public:
    Ref<Kimonof> kimonof;
    Ref<Object> kimono;  // the standing figure
    Ref<Object> kimonos;  // the fallen figure, hidden until the fall
    bool invincible = false;  // no fall from its own speed
    std::vector<Sound> library;  // fall sounds; the first three are used
    Ref<GOD> god;

    void start() override;
    void fixed_update() override;
    void on_trigger_enter(Object& other) override;
    void on_contact(const Contact& contact) override;
    static void describe(Describer<Kimono>& d);

    static constexpr float kFallSpeed = 7.0f;

private:
    // The swap to the fallen figure; the caller names the failure.
    void fall();
    void raise_count();
    // The velocity a body struck with: events arrive after the step that found them, when
    // a landing has already stopped it, so the velocity it went into that step with counts
    // when it was the faster.
    static Vec2 striking(const Object* object, Vec2 before);

    Vec2 m_standing_before;  // the standing figure's velocity going into this step
    Vec2 m_own_before;  // and this object's
};

// The fallen figure: it starts moving as the standing one did.
class Kimonos : public Behaviour {
public:
    Ref<Kimonof> kimonof;

    void start() override;
    static void describe(Describer<Kimonos>& d);
};

}  // namespace nk
