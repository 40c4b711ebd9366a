#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class Body;

// Decorative behaviours that vary the backdrop of a scene from one visit to the next.
// None of them touches the game's state or the settings store.

// Shows the backdrop of the scene's time of day.
class Background : public Behaviour {
public:
    Ref<Object> Bg1;  // morning
    Ref<Object> Bg2;  // noon
    Ref<Object> Bg3;  // sunset
    bool Morning = false;
    bool Noon = false;

    void start() override;
    static void describe(Describer<Background>& d);
};

// Shifts the background trees a little sideways.
class Backtrees : public Behaviour {
public:
    void start() override;
    static void describe(Describer<Backtrees>& d);
};

// Gives the blossom animation its own pace.
class Blossoms : public Behaviour {
public:
    void start() override;
    static void describe(Describer<Blossoms>& d);
};

// A cover that switches itself off once the scene has settled.
class Fadeo : public Behaviour {
public:
    void start() override;
    static void describe(Describer<Fadeo>& d);

private:
    Sequence Hide();
};

// Scatters copies of ground plants along the ground; the template's name picks how high
// it stands.
class Habitat : public Behaviour {
public:
    static constexpr int kMaxCopies = 10;

    std::vector<Ref<Object>> biomes;

    void start() override;
    static void describe(Describer<Habitat>& d);

private:
    int count = 0;
};

// Picks one of the bush looks.
class Randombush : public Behaviour {
public:
    std::vector<Art> library;

    void start() override;
    static void describe(Describer<Randombush>& d);
};

// Reveals its stars one by one; the animation calls Shine for each.
class Stars : public Behaviour {
public:
    std::vector<Ref<Object>> library;

    static void describe(Describer<Stars>& d);

private:
    void Shine();

    int x = 0;
};

// Sends a cloud across the sky now and then.
class CloudCreator : public Behaviour {
public:
    Ref<Object> cloud1;
    Ref<Object> cloud2;

    void start() override;
    static void describe(Describer<CloudCreator>& d);

private:
    void copy_cloud(float x);
    Sequence Cloud();
};

// A cloud drifting to the right until an area tagged "CldDest" takes it away.
class Clouds : public Behaviour {
public:
    static constexpr float kDrift = 0.15f;

    void start() override;
    void update() override;
    void on_trigger_enter(Object& other) override;
    static void describe(Describer<Clouds>& d);

private:
    Ref<Body> rb;
};

}  // namespace nk
