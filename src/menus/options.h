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

// One row of the settings sheet: a press changes the player's preference `setting`
// ("music" or "effects" by `step`, "fullscreen" and "aim_aid" flip), applies it, saves the
// preferences file and shows the new value on `value`. Volumes take effect at once; the
// window follows fullscreen after the frame.
class Preference : public Behaviour {
public:
    std::string setting;
    int step = 0;
    Ref<Object> value;  // a Text showing the current value; may be empty
    Ref<Object> go;  // its click sound plays on a press

    void start() override;
    void ButtonActive();
    static void describe(Describer<Preference>& d);

private:
    void show();
};

// Shows its object's children only while the player's aim aid is on (the first steps'
// hand and drag marks); follows a change made on the settings sheet at once.
class AimAid : public Behaviour {
public:
    void awake() override { follow(); }
    void update() override { follow(); }
    static void describe(Describer<AimAid>&) {}

private:
    void follow();
};

}  // namespace nk
