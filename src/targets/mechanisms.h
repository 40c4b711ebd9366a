#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// Fires `rps` fruits into the level, one every `period` seconds of live play, up and to
// the left. Its fruits are targets from the start.
class Cannon : public Behaviour {
public:
    Ref<Object> Apple;  // the fired fruit: its first child holds the body, tagged "Fruit"
    Ref<Object> Gunbarrel;  // the muzzle
    Ref<Object> Boom;  // the blast's sound source
    std::vector<Sound> library;  // own sounds first, then blasts; the last is never played
    Ref<GOD> god;

private:
    Ref<Object> Cannonapple;  // the latest copy

public:
    int rps = 0;
    float period = 0.0f;
    float animspeed = 0.0f;

private:
    bool perm = true;
    int count = 1;
    double permission = 0.0;

public:
    void start() override;
    void update() override;
    static void describe(Describer<Cannon>& d);

    // Entries from here on are the blast sounds.
    static constexpr int kFirstBlast = 6;

private:
    void Shoot();
};

// A hanging chain link: a weapon breaks it loose; lying on the ground it thuds, at most
// once per rest.
class Chain : public Behaviour {
public:
    std::vector<Sound> library;
    Ref<Object> hit;  // the sound source the chain plays on

private:
    bool once = false;  // a thud is resting

public:
    void on_contact(const Contact& contact) override;
    static void describe(Describer<Chain>& d);

    static constexpr double kRest = 1.5;

private:
    Sequence Active();
};

// Whooshes when a chain link swings through it.
class Chainwhoosh : public Behaviour {
public:
    std::vector<Sound> library;

private:
    int a = 0;  // the clip played last

public:
    void on_trigger_enter(Object& other) override;
    static void describe(Describer<Chainwhoosh>& d);
};

// A metal plate: clangs on every contact, its volume and clip set by what touched it.
class Plate : public Behaviour {
public:
    std::vector<Sound> library;

private:
    bool once = true;  // the clang is armed

public:
    void on_contact(const Contact& contact) override;
    static void describe(Describer<Plate>& d);

    static constexpr double kRest = 0.12;

private:
    Sequence Active();
};

// A piece that sounds and plays "Ranger(V)" when fruit or a cannon strikes it.
class RangerV : public Behaviour {
public:
    std::vector<Sound> library;  // the last entry plays on `boom`
    Ref<Object> boom;

    void on_contact(const Contact& contact) override;
    static void describe(Describer<RangerV>& d);
};

// One chain sound as the level starts.
class Hangingchains : public Behaviour {
public:
    std::vector<Sound> library;

    void start() override;
    static void describe(Describer<Hangingchains>& d);
};

}  // namespace nk
