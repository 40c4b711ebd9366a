#pragma once

#include "platform/engine.h"

namespace nk {

class GOD;

// One choice of the ending screen. The object's own name says which: "Rim" plays again
// from the first level, "Armory Shop" visits the shop, "Levels" goes to the episodes.
class Ending : public Behaviour {
public:
    static constexpr double kReadySeconds = 0.25;
    static constexpr double kCurtainSeconds = 0.35;

    Ref<GOD> god;
    Ref<Object> blackin;
    Ref<Object> M1;
    Ref<Object> M2;
    Ref<Object> M3;

    void start() override;
    void on_tap_down() override;
    static void describe(Describer<Ending>& d);

private:
    Sequence Waiter();
    Sequence Deleteee();
    Sequence ArmoryShoppp();
    Sequence Levelsss();
    void keep_last_block_points();

    bool allow = false;
};

}  // namespace nk
