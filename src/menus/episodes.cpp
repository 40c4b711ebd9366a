#include "menus/episodes.h"

#include "core/god.h"
#include "core/progress.h"
#include "core/progress_rules.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/graphics/sprite.h"
#include "platform/input/tap_area.h"
#include "platform/settings.h"

namespace nk {

namespace {

void click(const Ref<Object>& source) {
    if (Object* o = source.get()) play_sound(*o);
}

void set_draw(Object* object, const char* layer, int order) {
    if (!usable(object)) return;
    if (Sprite* sprite = object->get<Sprite>()) {
        sprite->layer = layer;
        sprite->order = order;
    }
}

}  // namespace

void Episodes::describe(Describer<Episodes>& d) {
    d.field("blackin", &Episodes::blackin)
        .field("completed", &Episodes::completed)
        .field("episode", &Episodes::episode)
        .method("ButtonActive", &Episodes::ButtonActive);
}

void Episodes::start() {
    if (engine().settings().get(keys::kEpisodeDone) == 1 && completed) set_active(completed, true);
}

void Episodes::on_tap() { ButtonActive(); }

void Episodes::ButtonActive() {
    if (episode == 1) {
        start_sequence(Episodess());
        play_sound(object());
    } else if (episode == 2) {
        start_sequence(Active());
    }
}

Sequence Episodes::Episodess() {
    play_state(object(), "EnvI");
    co_await wait(0.15);
    set_active(blackin, true);
    co_await wait(0.75);
    // Play resumes at the first level of the saved block, so the block is played again
    // from there: what its levels won in the unfinished pass must not count twice.
    run_state(engine()).temp2point = 0;
    // A saved level that names no level resumes at the start scene: a screen's number (a
    // damaged store) would otherwise lead away from play, or back here for good.
    const int level = engine().settings().get(keys::kLevel);
    load_level_or_start(engine(), is_level(level) ? level : 0);
}

Sequence Episodes::Active() {
    if (!once) co_return;
    once = false;
    play_state(object(), "EnvI");
    play_sound(object());
    co_await wait(0.25);
    once = true;
}

void Episodebtn::describe(Describer<Episodebtn>& d) {
    d.field("blackin", &Episodebtn::blackin)
        .field("go", &Episodebtn::go)
        .field("god", &Episodebtn::god)
        .method("ButtonActive", &Episodebtn::ButtonActive);
}

void Episodebtn::ButtonActive() {
    play_state(object(), "Btn3");
    start_sequence(Armoryy());
    click(go);
}

// Another press on the menu can switch this button's sheet off while the curtain falls,
// which ends the wait: leave at once rather than stay behind a shut curtain.
void Episodebtn::on_disable() {
    if (!leaving || object().pending_destroy()) return;
    leaving = false;
    engine().load_scene("Episodes");
}

Sequence Episodebtn::Armoryy() {
    leaving = true;
    set_active(blackin, true);
    co_await wait(0.35);
    leaving = false;
    engine().load_scene("Episodes");
}

void PageArrow::on_tap() { ButtonActive(); }

void PageArrow::ButtonActive() {
    if (!once) return;
    once = false;
    const Turn t = turn();
    play_state(object(), t.own_state);
    start_sequence(Active());
    play_state(Episodes, t.strip_state);
    play_sound(object());
}

Sequence PageArrow::Active() {
    co_await wait(kTurnSeconds);
    set_draw(Oneffective.get(), "Default", -20);
    set_draw(Ineffective.get(), "Trigger", 5);
    if (Object* other = opposite(); usable(other)) {
        // The tap area only catches taps; it takes no part in collisions.
        if (!other->get<TapArea>()) {
            TapArea* area = other->add<TapArea>();
            area->shape = TapShape::Circle;
            area->radius = kTapRadius;
        }
        set_draw(other, "Trigger", 5);
    }
    play_state(Oanimator, turn().opposite_state);
    if (TapArea* own = object().get<TapArea>()) engine().destroy(own);
    set_draw(&object(), "Default", -20);
    play_state(Manimator, "Default");
    once = true;
}

void Nextmini::describe(Describer<Nextmini>& d) {
    d.field("Episodes", &Nextmini::Episodes)
        .field("Manimator", &Nextmini::Manimator)
        .field("Oanimator", &Nextmini::Oanimator)
        .field("Oneffective", &Nextmini::Oneffective)
        .field("Ineffective", &Nextmini::Ineffective)
        .field("Prev", &Nextmini::Prev)
        .method("ButtonActive", &Nextmini::ButtonActive);
}

void Prevmini::describe(Describer<Prevmini>& d) {
    d.field("Episodes", &Prevmini::Episodes)
        .field("Manimator", &Prevmini::Manimator)
        .field("Oanimator", &Prevmini::Oanimator)
        .field("Oneffective", &Prevmini::Oneffective)
        .field("Ineffective", &Prevmini::Ineffective)
        .field("Next", &Prevmini::Next)
        .method("ButtonActive", &Prevmini::ButtonActive);
}

}  // namespace nk
