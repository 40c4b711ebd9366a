/*
 * Moves the level between held and live, and brings the level display in and out by playing named
 * states on other objects. Filter makes the level live on the first release, Menu holds it, and
 * Backshadow gives it back when the menu panel closes. Backshadowo and Backshadowi hold and
 * release it in the same way around an overlay that a tap dismisses. Timed steps run as sequences,
 * so the method that starts one returns before the step is done.
 */
#include "core/overlay.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/input/button.h"
#include "platform/input/input.h"
#include "platform/input/tap_area.h"

namespace nk {

namespace {
// Without a level manager the call does nothing, so the display still moves in a scene that has
// none.
void set_allow(const Ref<GOD>& god, bool on) {
    GOD* g = god.get();
    if (!g) return;
    if (on)
        g->release_play();
    else
        g->hold_play();
}
}  // namespace

// ---- opening curtain ----

void Blackqout::describe(Describer<Blackqout>&) {}

void Blackqout::start() {
    // The shop's curtain waits for the shop to lay itself out.
    if (engine().scene_name() == "Armor Shop") {
        start_sequence(Armshop());
        return;
    }
    play_state(object(), "Play(q-out)");
    start_sequence(Blackq());
}

// The same opening a quarter second later: the curtain goes off about 0.70 s after start, against
// 0.45 s in other scenes.
Sequence Blackqout::Armshop() {
    co_await wait(0.25);
    play_state(object(), "Play(q-out)");
    start_sequence(Blackq());
}

Sequence Blackqout::Blackq() {
    co_await wait(0.45);
    object().set_active(false);
}

// ---- tap to start ----

void Filter::describe(Describer<Filter>& d) {
    d.field("god", &Filter::god)
        .field("Scenenews", &Filter::Scenenews)
        .field("Taptostart", &Filter::Taptostart)
        .field("Knifeamount", &Filter::Knifeamount)
        .field("ValiantPoint", &Filter::ValiantPoint)
        .field("Menu", &Filter::Menu)
        .field("Progress", &Filter::Progress)
        .field("Lives", &Filter::Lives)
        .method("Starting", &Filter::Starting)
        .method("Exterminate", &Filter::Exterminate);
}

void Filter::update() {
    // Space or Enter answers "Tap to start" as a release does.
    const Input& input = engine().input();
    if (!input.released() && !input.key_pressed(Key::Space) && !input.key_pressed(Key::Enter)) return;
    // The tutorial scene ends the filter itself, through Starting.
    if (engine().scene_name() == "Starting") return;
    // Cleared before the reveal, so later releases leave the display alone and waiting() turns
    // false.
    if (!once) return;
    once = false;
    reveal();
}

// Removes the first box tap area that is not already queued for removal. With two of them, one
// call takes the first and a second call the other. The break also ends the walk over the
// components straight after the destroy.
void Filter::Starting() {
    for (const auto& c : object().components())
        if (auto* area = dynamic_cast<TapArea*>(c.get());
            area && area->shape == TapShape::Box && !area->pending_destroy()) {
            engine().destroy(area);
            break;
        }
    reveal();
}

// Shared by update and Starting. The filter object itself stays until Exterminate removes it.
void Filter::reveal() {
    play_state(object(), "Filter");
    play_state(Taptostart, "Play");
    play_state(Menu, "Menushow");
    play_state(Knifeamount, "Knifeshow");
    play_state(Lives, "Lives");
    play_state(Progress, "Progressin");
    play_state(ValiantPoint, "VP");
    play_state(Scenenews, "Play");
    set_allow(god, true);
}

void Filter::Exterminate() { engine().destroy(&object()); }

// ---- back to the start scene ----

void FilterBack::describe(Describer<FilterBack>& d) { d.field("blackin", &FilterBack::blackin); }

void FilterBack::update() {
    if (engine().input().pressed()) start_sequence(Backk());
}

void FilterBack::on_tap_down() { start_sequence(Backk()); }

// blackin is switched on first and has 0.35 s to show before scene 0 replaces everything.
Sequence FilterBack::Backk() {
    set_active(blackin, true);
    co_await wait(0.35);
    engine().load_scene(0);
}

// ---- menu button ----

void Menu::describe(Describer<Menu>& d) {
    d.field("god", &Menu::god)
        .field("Backshadow", &Menu::Backshadow)
        .field("Knifeamount", &Menu::Knifeamount)
        .field("ValiantPoint", &Menu::ValiantPoint)
        .field("Leveltext", &Menu::Leveltext)
        .field("Progress", &Menu::Progress)
        .field("Lives", &Menu::Lives)
        .field("allow", &Menu::allow)
        .method("ButtonActive", &Menu::ButtonActive);
}

// Set on each update in both directions, so the button works again if count leaves 0. Without a
// level manager it keeps the setting it has.
void Menu::update() {
    // Inert once the last target is done, so the win cannot be held up.
    if (Button* b = object().get<Button>(); b && god) b->interactable = god->count != 0;
}

void Menu::ButtonActive() {
    GOD* g = god.get();
    // Refuses by itself, whatever the button's look: with count at 0 or below, or after
    // shut_for_rating, nothing is held and no panel opens.
    if (!g || g->count < 1 || !allow) return;
    g->hold_play();
    play_sound(object());
    play_state(object(), "Menuhide");
    play_state(Knifeamount, "Knifehide");
    play_state(ValiantPoint, "VPHide");
    play_state(Leveltext, "Levelshow");
    play_state(Progress, "Progressout");
    play_state(Lives, "LivesHide");
    set_active(Backshadow, true);
}

// ---- closing the menu panels ----

void Backshadow::describe(Describer<Backshadow>& d) {
    d.field("god", &Backshadow::god)
        .field("Knifeamount", &Backshadow::Knifeamount)
        .field("ValiantPoint", &Backshadow::ValiantPoint)
        .field("Menu", &Backshadow::Menu)
        .field("Leveltext", &Backshadow::Leveltext)
        .field("Goback", &Backshadow::Goback)
        .field("Progress", &Backshadow::Progress)
        .field("Lives", &Backshadow::Lives)
        .field("MainImg", &Backshadow::MainImg)
        .method("ButtonActive", &Backshadow::ButtonActive);
}

void Backshadow::ButtonActive() {
    // Back to their resting state first, so "VP" and "Lives" play from the start.
    play_state(ValiantPoint, "Default");
    play_state(Lives, "Default");
    show_display();
    start_sequence(Backshadoow());
}

// Undoes Menu::ButtonActive state by state: Knifeshow answers Knifehide, Levelhide answers
// Levelshow, and so on. A state added to one needs its counterpart in the other.
void Backshadow::show_display() {
    play_state(Knifeamount, "Knifeshow");
    play_state(Menu, "Menushow");
    play_state(ValiantPoint, "VP");
    play_state(Leveltext, "Levelhide");
    play_state(Progress, "Progressin");
    play_state(Lives, "Lives");
    if (Object* o = Goback.get()) play_sound(*o);
}

// The level stays held for 0.05 s after the display starts coming back, and only then goes live.
Sequence Backshadow::Backshadoow() {
    co_await wait(0.05);
    set_allow(god, true);
    set_active(MainImg, false);
}

// ButtonActive is not virtual, so this class takes over the base's fields but registers its own
// version under that name.
void Backshadow3::describe(Describer<Backshadow3>& d) {
    d.fields_of<Backshadow>().method("ButtonActive", &Backshadow3::ButtonActive);
}

void Backshadow3::ButtonActive() {
    show_display();
    start_sequence(Jetlag());
}

// A plain function, not a sequence of its own: it hands back the base's, so both panels share one
// wait and release.
Sequence Backshadow3::Jetlag() { return Backshadoow(); }

// ---- tap-to-dismiss overlay ----

void Backshadowo::describe(Describer<Backshadowo>& d) {
    d.field("god", &Backshadowo::god)
        .field("Knifeamount", &Backshadowo::Knifeamount)
        .field("Progresswar", &Backshadowo::Progresswar)
        .field("ValiantPoint", &Backshadowo::ValiantPoint)
        .field("Menu", &Backshadowo::Menu);
}

// Holds the level just once. Backshadowi::update repeats the hold, so a release from elsewhere,
// such as Filter's, is taken back at its next update.
void Backshadowo::start() {
    play_state(Knifeamount, "Knifehide");
    play_state(Menu, "Menuhide");
    play_state(ValiantPoint, "VPHide");
    set_allow(god, false);
}

void Backshadowi::describe(Describer<Backshadowi>& d) {
    d.field("god", &Backshadowi::god)
        .field("Knifeamount", &Backshadowi::Knifeamount)
        .field("Progresswar", &Backshadowi::Progresswar)
        .field("ValiantPoint", &Backshadowi::ValiantPoint)
        .field("Menu", &Backshadowi::Menu);
}

// Nothing else may make the level live while the overlay is up.
void Backshadowi::update() { set_allow(god, false); }

void Backshadowi::on_tap() { start_sequence(Backshadoowi()); }

// During the wait update still holds the level. Release and switch-off must stay in one step: were
// the object left active, its next update would hold the level again.
Sequence Backshadowi::Backshadoowi() {
    co_await wait(0.05);
    play_state(Knifeamount, "Knifeshow");
    play_state(Progresswar, "Progresshow");
    play_state(Menu, "Menushow");
    play_state(ValiantPoint, "VP");
    set_allow(god, true);
    object().set_active(false);
}

}  // namespace nk
