#include "core/replay.h"

#include "core/god.h"
#include "core/progress_rules.h"
#include "core/run_state.h"
#include "core/scene_calls.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/body.h"
#include "platform/settings.h"

namespace nk {

// ---- replay button ----

void Replay::describe(Describer<Replay>& d) {
    d.field("Options", &Replay::Options)
        .field("god", &Replay::god)
        .field("library", &Replay::library)
        .method("ButtonActive", &Replay::ButtonActive);
}

std::size_t Replay::warning() const {
    if (engine().scene_number() == 1) return 0;  // level 1 never sends anyone back
    return god && god->strivetemp >= kTriesPerBlock - 1 ? 1 : 0;
}

void Replay::start() { start_sequence(Jetlag()); }

Sequence Replay::Jetlag() {
    // The level manager has read the tries by now.
    co_await wait(0.025);
    const std::size_t k = warning();
    if (Sprite* sprite = object().get<Sprite>(); sprite && k < Options.size()) sprite->art = Options[k];
}

void Replay::update() {
    if (Sprite* sprite = object().get<Sprite>(); sprite && god && god->count == 0)
        sprite->color = {0.0f, 0.0f, 0.0f, 0.5f};
}

void Replay::ButtonActive() {
    GOD* g = god.get();
    if (!g || g->count <= 0) return;
    g->hold_play();
    const std::size_t k = warning();
    if (engine().scene_number() == 1 || once) {
        if (k < library.size()) play_one_shot(object(), library[k]);
        play_state(object(), k == 1 ? "Prev" : "Replay");
        once = false;
    }
    if (Sprite* sprite = object().get<Sprite>()) sprite->color = {0.0f, 0.0f, 0.0f, 0.5f};
    g->failed_by(GOD::Failure::GaveUp);
    g->No();
}

// ---- replay icon ----

void Replayicon::describe(Describer<Replayicon>&) {}

void Replayicon::start() { start_sequence(Active()); }

Sequence Replayicon::Active() {
    for (;;) {
        if (once)
            play_state(object(), "Replayicon");
        else
            once = true;
        // 3, 4 or 5 seconds: whole-number draws leave out their upper end.
        co_await wait(static_cast<double>(engine().random().range(3, 6)));
    }
}

// ---- skip button ----

void Skip::describe(Describer<Skip>& d) {
    d.field("god", &Skip::god)
        .field("blackin", &Skip::blackin)
        .field("skip", &Skip::skip)
        .method("ButtonActive", &Skip::ButtonActive);
}

void Skip::ButtonActive() {
    play_state(skip, "Skip2");
    start_sequence(New());
}

Sequence Skip::New() {
    if (!once) co_return;
    once = false;
    play_sound(object());
    if (GOD* g = god.get()) g->hold_play();
    co_await wait(0.15);
    set_active(blackin, true);
    co_await wait(0.35);
    Settings& s = engine().settings();
    // Skipping the introduction starts at level 1 with the gift of 10 points. A balance
    // the player still holds (the third failure of the first block leads here) is kept.
    give_first_level_gift(s);
    s.set(keys::kLevel, 1);
    s.save();
    engine().load_scene("1");
}

// ---- restart ----

void Restart::describe(Describer<Restart>& d) { d.field("Knife", &Restart::Knife); }

void Restart::on_tap() { start_sequence(Hi()); }

Sequence Restart::Hi() {
    co_await wait(0.25);
    engine().load_scene("s1");
    if (Object* k = Knife.get())
        if (Body* b = k->get<Body>()) b->set_gravity_scale(0.0f);
}

// ---- greeting ----

void Welcome::describe(Describer<Welcome>&) {}

void Welcome::start() {
    const int level = engine().settings().get(keys::kLevel);
    bool& due = run_state(engine()).welcome_due;
    if ((due && engine().scene_number() == level) || level == 0) {
        play_sound(object());
        due = false;
    }
}

// ---- block-start banner ----

void Pure::describe(Describer<Pure>&) {}

void Pure::update() {
    if (engine().scene_number() != engine().settings().get(keys::kLevel)) return;
    play_state(object(), "Showbegins");
    // One countdown is enough: the first to end switches the banner off and ends the rest.
    if (!m_hiding) {
        m_hiding = true;
        start_sequence(Showb());
    }
}

Sequence Pure::Showb() {
    co_await wait(2.0);
    object().set_active(false);
}

}  // namespace nk
