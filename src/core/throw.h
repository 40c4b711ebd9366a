#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// A screen point on the play plane: through the main camera at depth 0, then 10 further,
// so it lands at the depth of the play field.
Vec3 finger_world(Engine& engine, Vec2 px);

// Plays a throw sound on its own sound source.
class Whoosh : public Behaviour {
public:
    std::vector<Sound> library;  // ordinary throws; the first seven are used
    std::vector<Sound> shuriken;  // spinning weapons; the first two are used

    void Active();
    void Active2();
    static void describe(Describer<Whoosh>& d);

private:
    void play_one_of(const std::vector<Sound>& clips, int used);
};

// The throw gesture: a finger goes down, drags to aim, lifts to throw. One per weapon set;
// the launched weapon flies on while the used gesture removes itself and a fresh set
// takes its place.
class Pointer : public Behaviour {
public:
    Ref<Object> points;  // the aim arrow; stays where the touch began
    Ref<Object> pointmask;  // the arrow mask; follows the finger
    Ref<Object> weapon;
    Ref<Object> fullset;  // the whole weapon set, copied in after a throw
    Ref<GOD> god;
    Ref<Whoosh> whs;

private:
    Vec2 firstpos;
    Vec2 direction;

public:
    float boost = 0.0f;
    float configuration = 0.0f;
    bool s = false;  // spinning weapon: the shuriken throw sounds

    void start() override;
    void update() override;
    static void describe(Describer<Pointer>& d);

    // The spin a throw along `direction` gets: applied as a torque over one physics step.
    static float torque_for(Vec2 direction, float boost, float configuration);

private:
    void Action();
    void release();
    void hand_on(Object& copy);
    void show_aim(bool on);

    bool endperm = false;
};

}  // namespace nk
