#pragma once

#include "platform/engine.h"

namespace nk {

class Filter;
class GOD;

// The aim bar: follows the first touch and turns along the drag, like the throw's aim
// arrow but without throwing, and whether or not play is live.
class Bartest : public Behaviour {
public:
    Ref<Object> barmask;
    Ref<Object> ring;  // kept with the scene

    void update() override;
    static void describe(Describer<Bartest>& d);

private:
    Vec2 touchpos;
    Vec2 direction;
};

// A hint cursor that switches its look as play is held ("crs4") and goes live again ("crs3").
class Cursor2 : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> crs;

    void update() override;
    void Active();
    static void describe(Describer<Cursor2>& d);

private:
    bool exchange = false;  // the "crs4" look is showing
};

// Plays its "Topcursor" state on every press.
class Topcursor : public Behaviour {
public:
    void update() override;
    static void describe(Describer<Topcursor>&) {}
};

// The tutorial: play is live for one first press, then held until the scene calls
// Permission(); once a target is done it gives way to the skip button.
class Tutorial : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Filter> filter;  // may be empty
    Ref<Object> crs;
    Ref<Object> pointer;
    Ref<Object> skip;

    void start() override;
    void update() override;
    void DoIt();
    void Permission();
    static void describe(Describer<Tutorial>& d);

    // The tutorial scene's target count starts at least this high; the first target done
    // takes it below.
    static constexpr int kTargetBase = 1000;

private:
    bool go = false;  // the first press has come
};

}  // namespace nk
