#include "menus/options.h"

#include "core/god.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/audio/audio.h"

namespace nk {

namespace {

void click(const Ref<Object>& source) {
    if (Object* o = source.get()) play_sound(*o);
}

}  // namespace

void Optionsbtn::describe(Describer<Optionsbtn>& d) {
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

void Optionsbtn::Exterminate() {
    set_active(backshadowops, true);
    set_active(backshadow, false);
}

void Mute::describe(Describer<Mute>& d) {
    d.field("muted", &Mute::muted).field("unmuted", &Mute::unmuted).method("ButtonActive", &Mute::ButtonActive);
}

void Mute::start() { show(); }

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
    confirmed = true;
}

void Yes::Activate() {
    confirmed = false;
    if (GOD* god = God.live()) god->Delete();
}

// A press on the decline button can switch the sheet off before the animation calls
// Activate; the curtain is already shut, so the confirmed reset still runs.
void Yes::on_disable() {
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

void No::Exterminate() {
    set_active(backshadow, true);
    set_active(backshadowi, false);
}

void Quit::describe(Describer<Quit>& d) { d.field("go", &Quit::go).method("ButtonActive", &Quit::ButtonActive); }

void Quit::ButtonActive() {
    click(go);
    engine().request_quit();
}

}  // namespace nk
