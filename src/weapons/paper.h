#pragma once

#include "platform/engine.h"

#include <vector>

namespace nk {

class GOD;

// The paper target: a target that counts as hit when a weapon sticks next to it.
class Paper : public Behaviour {
public:
    Ref<Object> Point;  // points popup template
    Ref<GOD> god;
    std::vector<Sound> library;  // the first entry is the freeze sound

    void start() override;
    void Freeze();
    static void describe(Describer<Paper>& d);
};

// The trigger area around a paper target. A weapon that loses its body inside it (it
// stuck) freezes the paper.
class PRange : public Behaviour {
public:
    Ref<Paper> paper;

    void on_trigger_enter(Object& other) override;
    void on_trigger_exit(Object& other) override;
    void update() override;
    static void describe(Describer<PRange>& d);

private:
    Ref<Object> weapon;  // what entered last; cleared whenever anything leaves
    bool allow = true;  // the paper can still be frozen
};

}  // namespace nk
