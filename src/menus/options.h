#pragma once

#include "platform/engine.h"

namespace nk {

class GOD;

// The options of a level's menu: the options button, the sound toggle and the progress
// reset with its confirmation. A press only plays the button's animation and click; the
// panel switch follows when that animation calls back by name.

class Optionsbtn : public Behaviour {
public:
    Ref<Object> backshadowops;  // the options panel
    Ref<Object> backshadow;  // the menu panel that holds this button
    Ref<Object> go;  // its click sound plays on a press
    Ref<GOD> god;

    void ButtonActive();
    static void describe(Describer<Optionsbtn>& d);

private:
    void Exterminate();
};

// The sound toggle. The run's `mute` and the engine's global audio pause belong to the
// run, are never saved, and are only ever flipped together here.
class Mute : public Behaviour {
public:
    Ref<Object> muted;  // shown while the sound is on
    Ref<Object> unmuted;  // shown while it is off

    void start() override;
    void ButtonActive();
    static void describe(Describer<Mute>& d);

private:
    void show();
};

// The progress-reset button: opens the confirmation panel.
class Delete : public Behaviour {
public:
    static constexpr const char* kPressState = "Btn8";

    Ref<Object> backshadow;  // the panel that holds this button
    Ref<Object> backshadowi;  // the confirmation panel
    Ref<Object> go;

    void ButtonActive();
    static void describe(Describer<Delete>& d);

private:
    void Activate();
};

// The question on the confirmation panel: it only answers a press with its animation.
class Areyousure : public Behaviour {
public:
    Ref<Object> go;

    void ButtonActive();
    static void describe(Describer<Areyousure>& d);
};

// Confirms the reset: the curtain falls at once, the reset runs when the animation says.
class Yes : public Behaviour {
public:
    Ref<Object> blackin;
    Ref<GOD> God;
    Ref<Object> goback;

    void ButtonActive();
    void on_disable() override;
    static void describe(Describer<Yes>& d);

private:
    void Activate();

    bool confirmed = false;  // pressed, the reset not yet run
};

// Declines the reset: back to the panel that holds the reset button.
class No : public Behaviour {
public:
    Ref<Object> backshadow;
    Ref<Object> backshadowi;
    Ref<Object> go;

    void ButtonActive();
    static void describe(Describer<No>& d);

private:
    void Exterminate();
};

// Ends the program (the window closes after this frame). Nothing is saved here: the store
// keeps what the game's own rules saved.
class Quit : public Behaviour {
public:
    Ref<Object> go;  // its click sound plays on a press

    void ButtonActive();
    static void describe(Describer<Quit>& d);
};

}  // namespace nk
