#pragma once

#include "platform/engine.h"

#include <string>

namespace nk {

class GOD;
class Menu;

// The rate prompt that holds the win of levels 21 and 43 until the player answers. Either
// answer lets the win go on.
class RateScreen : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> rate1;  // rate now
    Ref<Object> nothx;  // not now
    Ref<Object> rplay;  // its button is blocked while the prompt is up
    Ref<Menu> mnu;
    Ref<Object> thanks;  // shown instead of the buttons when there is no store page to open

    void start() override;
    void Rateus();
    void Maybelater();
    static void describe(Describer<RateScreen>& d);

private:
    void resume_win(bool close);
};

// Only a plain https address is handed to the platform to open.
bool is_store_link(const std::string& link);

}  // namespace nk
