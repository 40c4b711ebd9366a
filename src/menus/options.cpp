/*
 * Runs the options menu's buttons: swapping sheets, muting, confirming a reset, quitting and
 * changing preferences. A press usually gives its click and animation at once, while the sheet
 * swap or reset sits in a separate method published by name, to be called later. Mute keeps its
 * flag in the run state, whereas the preference rows write to the engine's preferences, save them
 * and then refresh each live row of the same setting.
 */
#include "menus/options.h"

#include "core/god.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/audio/audio.h"
#include "platform/graphics/sprite.h"
#include "platform/preferences.h"

namespace nk {

namespace {

void click(const Ref<Object>& source) {
    if (Object* o = source.get()) play_sound(*o);
}

}  // namespace

void Optionsbtn::describe(Describer<Optionsbtn>& d) {
    // The strings are the names by which these members are looked up, so they must stay in step
    // with whatever refers to them by name.
    d.field("backshadowops", &Optionsbtn::backshadowops)
        .field("backshadow", &Optionsbtn::backshadow)
        .field("go", &Optionsbtn::go)
        .field("god", &Optionsbtn::god)
        .method("ButtonActive", &Optionsbtn::ButtonActive)
        .method("Exterminate", &Optionsbtn::Exterminate);
}

void Optionsbtn::ButtonActive() {
    play_state(object(), "Btn8");
    click(go);
}

// Kept apart from ButtonActive so that the press animation can play before this sheet is replaced.
void Optionsbtn::Exterminate() {
    set_active(backshadowops, true);
    set_active(backshadow, false);
}

void Mute::describe(Describer<Mute>& d) {
    d.field("muted", &Mute::muted).field("unmuted", &Mute::unmuted).method("ButtonActive", &Mute::ButtonActive);
}

void Mute::start() { show(); }

// Exactly one of the two icons is left on: with mute set, unmuted goes off and muted comes on. The
// flag is read anew each time, so a freshly started button shows the current state.
void Mute::show() {
    const bool mute = run_state(engine()).mute;
    set_active(mute ? muted : unmuted, false);
    set_active(mute ? unmuted : muted, true);
}

void Mute::ButtonActive() {
    play_state(object(), "Btn8");
    AudioSystem& audio = engine().audio();
    audio.set_paused(!audio.paused());
    bool& mute = run_state(engine()).mute;
    mute = !mute;
    // Must follow the flip above, as show() reads the flag and not the audio system.
    show();
}

void Delete::describe(Describer<Delete>& d) {
    d.field("backshadow", &Delete::backshadow)
        .field("backshadowi", &Delete::backshadowi)
        .field("go", &Delete::go)
        .method("ButtonActive", &Delete::ButtonActive)
        .method("Activate", &Delete::Activate);
}

void Delete::ButtonActive() {
    play_state(object(), kPressState);
    click(go);
}

// Only brings up the next sheet; no saved data is touched until Yes::Activate runs.
void Delete::Activate() {
    set_active(backshadowi, true);
    set_active(backshadow, false);
}

void Areyousure::describe(Describer<Areyousure>& d) {
    d.field("go", &Areyousure::go).method("ButtonActive", &Areyousure::ButtonActive);
}

void Areyousure::ButtonActive() {
    play_state(object(), "Btn4");
    click(go);
}

void Yes::describe(Describer<Yes>& d) {
    d.field("blackin", &Yes::blackin)
        .field("God", &Yes::God)
        .field("goback", &Yes::goback)
        .method("ButtonActive", &Yes::ButtonActive)
        .method("Activate", &Yes::Activate);
}

void Yes::ButtonActive() {
    click(goback);
    play_state(object(), "Btn2");
    set_active(blackin, true);
    // Marks the reset as owed until Activate runs, so that on_disable can tell a confirmed press
    // from a sheet that was merely closed.
    confirmed = true;
}

void Yes::Activate() {
    // Cleared before the reset, so that a switch-off during or after it finds nothing owed and
    // does not run Delete a second time.
    confirmed = false;
    if (GOD* god = God.live()) god->Delete();
}

// A press on the decline button can switch the sheet off before the animation calls
// Activate; the curtain is already shut, so the confirmed reset still runs.
void Yes::on_disable() {
    // An object being destroyed is left alone: only a sheet that is switched off while its object
    // lives on completes the reset here.
    if (confirmed && !object().pending_destroy()) Activate();
}

void No::describe(Describer<No>& d) {
    d.field("backshadow", &No::backshadow)
        .field("backshadowi", &No::backshadowi)
        .field("go", &No::go)
        .method("ButtonActive", &No::ButtonActive)
        .method("Exterminate", &No::Exterminate);
}

void No::ButtonActive() {
    click(go);
    play_state(object(), "Btn8");
}

// Undoes the swap made by Delete::Activate, bringing the earlier sheet back.
void No::Exterminate() {
    set_active(backshadow, true);
    set_active(backshadowi, false);
}

void Quit::describe(Describer<Quit>& d) { d.field("go", &Quit::go).method("ButtonActive", &Quit::ButtonActive); }

void Quit::ButtonActive() {
    click(go);
    engine().request_quit();
}

// Switches the children and not the object itself, and touches only those whose own state differs,
// so repeated calls with an unchanged preference do nothing.
void AimAid::follow() {
    const bool on = engine().preferences().aim_aid();
    for (Object* child : object().children())
        if (child->active_self() != on) child->set_active(on);
}

void Preference::describe(Describer<Preference>& d) {
    d.field("setting", &Preference::setting)
        .field("step", &Preference::step)
        .field("value", &Preference::value)
        .field("go", &Preference::go)
        .method("ButtonActive", &Preference::ButtonActive);
}

void Preference::start() { show(); }

// For the two volumes, step is added to the current value, so a negative step makes a "down"
// button: 7 with a step of -1 asks for 6. The on/off settings ignore step and flip. An unknown
// setting name still clicks but changes and saves nothing.
void Preference::ButtonActive() {
    click(go);
    Preferences& p = engine().preferences();
    if (setting == "music")
        p.set_music_volume(p.music_volume() + step);
    else if (setting == "effects")
        p.set_effects_volume(p.effects_volume() + step);
    else if (setting == "fullscreen")
        p.set_fullscreen(!p.fullscreen());
    else if (setting == "aim_aid")
        p.set_aim_aid(!p.aim_aid());
    else
        return;
    // The audio groups take the gains, not the volume numbers that are stepped and shown, so they
    // are passed on after each change. This also runs for the on/off settings, where the gains are
    // simply set again.
    engine().audio().set_group_volumes(p.music_gain(), p.effects_gain());
    p.save();
    // The row's other button shows the same value.
    std::vector<Preference*> rows;
    // The scan reaches this button as well, which is why its own label needs no separate show().
    for (const auto& o : engine().objects()) {
        rows.clear();
        o->get_all(rows);
        for (Preference* r : rows)
            if (r->setting == setting && r->live()) r->show();
    }
}

// Does nothing when the row has no label or the label has no Text. The setting names must match
// those in ButtonActive; an unknown one leaves the text as it was.
void Preference::show() {
    Object* o = value.get();
    Text* text = o ? o->get<Text>() : nullptr;
    if (!text) return;
    const Preferences& p = engine().preferences();
    if (setting == "music")
        text->text = std::to_string(p.music_volume());
    else if (setting == "effects")
        text->text = std::to_string(p.effects_volume());
    else if (setting == "fullscreen")
        text->text = p.fullscreen() ? "Fullscreen" : "Window";
    else if (setting == "aim_aid")
        text->text = p.aim_aid() ? "On" : "Off";
}

}  // namespace nk
