#pragma once

#include "platform/engine.h"

namespace nk {

class GOD;

// The overlay above the play field: it decides when the level is live (GOD.allow) and
// moves the level display in and out by playing named states on its objects.

// The opening curtain; the level manager switches it on when the scene starts.
class Blackqout : public Behaviour {
public:
    void start() override;
    static void describe(Describer<Blackqout>& d);

private:
    Sequence Armshop();
    Sequence Blackq();
};

// Holds a freshly started level until the player's first release anywhere.
class Filter : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> Scenenews;  // may be empty, or gone
    Ref<Object> Taptostart;
    Ref<Object> Knifeamount;
    Ref<Object> ValiantPoint;
    Ref<Object> Menu;
    Ref<Object> Progress;  // may be empty
    Ref<Object> Lives;

    void update() override;
    // The tutorial's way to end the filter: taps must reach what lies behind it.
    void Starting();
    // Still waiting for the first release: the level's buttons have not come in yet.
    bool waiting() const { return once; }
    static void describe(Describer<Filter>& d);

private:
    void reveal();
    // Called by name from the filter's own animation.
    void Exterminate();

    bool once = true;
};

// Back to the start scene on the first press anywhere.
class FilterBack : public Behaviour {
public:
    Ref<Object> blackin;

    void update() override;
    void on_tap_down() override;
    static void describe(Describer<FilterBack>& d);

private:
    Sequence Backk();
};

// The menu button: holds the level and opens the menu panel.
class Menu : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> Backshadow;  // the menu panel
    Ref<Object> Knifeamount;
    Ref<Object> ValiantPoint;
    Ref<Object> Leveltext;
    Ref<Object> Progress;
    Ref<Object> Lives;
    // Cleared for good while the rate prompt is up.
    bool allow = true;

    // The rate prompt is up: the menu stays shut for the rest of the level.
    void shut_for_rating() { allow = false; }
    void update() override;
    void ButtonActive();
    static void describe(Describer<Menu>& d);
};

// The menu panel's close action. Backshadow3 closes a second panel the same way but
// leaves the counters' states as they are.
class Backshadow : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> Knifeamount;
    Ref<Object> ValiantPoint;
    Ref<Object> Menu;
    Ref<Object> Leveltext;
    Ref<Object> Goback;  // its click sound plays on close
    Ref<Object> Progress;
    Ref<Object> Lives;
    Ref<Object> MainImg;  // switched off once the panel has closed

    void ButtonActive();
    static void describe(Describer<Backshadow>& d);

protected:
    void show_display();
    Sequence Backshadoow();
};

class Backshadow3 : public Backshadow {
public:
    void ButtonActive();
    static void describe(Describer<Backshadow3>& d);

private:
    Sequence Jetlag();
};

// The two halves of the tap-to-dismiss overlay: Backshadowo hides the display when the
// overlay comes up, Backshadowi keeps the level held while it is up and gives it back on a tap.
class Backshadowo : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> Knifeamount;
    Ref<Object> Progresswar;
    Ref<Object> ValiantPoint;
    Ref<Object> Menu;

    void start() override;
    static void describe(Describer<Backshadowo>& d);
};

class Backshadowi : public Behaviour {
public:
    Ref<GOD> god;
    Ref<Object> Knifeamount;
    Ref<Object> Progresswar;
    Ref<Object> ValiantPoint;
    Ref<Object> Menu;

    void update() override;
    void on_tap() override;
    static void describe(Describer<Backshadowi>& d);

private:
    Sequence Backshadoowi();
};

}  // namespace nk
