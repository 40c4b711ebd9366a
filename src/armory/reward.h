#pragma once

#include "core/progress_rules.h"
#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;
class SoundSource;
class auButton;

// The cash effect of a buy. It must outlive the shop's reload a second later, so the first
// of its class to wake lives on through scene loads and switches itself off after its
// time; a later one of the class removes itself while the first exists.
template <class Self>
class CashEffect : public Behaviour {
public:
    void awake() override;
    void start() override;
    static void describe(Describer<Self>&) {}

private:
    Sequence Passive();
};

class Cash;
class Cash1;
class Cash2;

extern template class CashEffect<Cash>;
extern template class CashEffect<Cash1>;
extern template class CashEffect<Cash2>;

class Cash final : public CashEffect<Cash> {
public:
    static constexpr double kSeconds = 1.0;
};

class Cash1 final : public CashEffect<Cash1> {
public:
    static constexpr double kSeconds = 1.25;
};

class Cash2 final : public CashEffect<Cash2> {
public:
    static constexpr double kSeconds = 1.25;
};

// The reward after a won level: rates it by the weapons left, shows one reward text of
// the band and plays a cheer of the band.
class Rewardd : public Behaviour {
public:
    Ref<GOD> god;
    Ref<SoundSource> final;  // the finale, in place of a cheer for a top rating in scene 50
    int vmax = 0;  // weapons left at or above which the rating is top
    int vmid = 0;  // weapons left below which the rating is low
    std::vector<Ref<Object>> variations;  // items 0-2 top, 3-8 middle, 9-12 low
    Ref<nk::auButton> aubutton;

    static constexpr int kFinaleScene = kLastLevel;

    void RewardText();
    static void describe(Describer<Rewardd>& d);

private:
    Sequence Active();
    Sequence Finale();
    void show_text(int from, int to);
};

// Plays the cheers.
class auButton : public Behaviour {
public:
    std::vector<Sound> celebrary;

    // Plays once a clip drawn from the indexes a up to, not including, the count minus b.
    void Celebration(int a, int b);
    static void describe(Describer<auButton>& d);
};

}  // namespace nk
