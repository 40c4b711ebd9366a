/*
 * Runs the weapon shop on values kept in the settings. A press on a Rim, or on a Lock that passes
 * it on, buys or selects a weapon kind, moves the cursor and asks Back to leave. Back draws the
 * curtain, banks the points, saves, and then loads either the next scene or the shop again. After
 * a reload, Rim and Cursor rebuild what they show from the saved settings.
 */
#include "armory/shop.h"

#include "core/god.h"
#include "core/progress.h"
#include "core/progress_rules.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/settings.h"

namespace nk {

namespace {

// Starts the state over even while it plays.
void replay_state(const Ref<Object>& object, const std::string& state) {
    Object* o = object.get();
    if (!usable(o)) return;
    if (Animator* a = o->get<Animator>()) a->replay(state);
}

}  // namespace

// ---- Rim ----

void Rim::describe(Describer<Rim>& d) {
    d.field("god", &Rim::god)
        .field("library", &Rim::library)
        .field("components", &Rim::components)
        .field("lvs", &Rim::lvs)
        .field("loock", &Rim::loock)
        .field("cursor", &Rim::cursor)
        .field("cash", &Rim::cash)
        .field("Back", &Rim::Back)
        .field("Vanity", &Rim::Vanity)
        .field("k", &Rim::k)
        .field("s", &Rim::s)
        .field("g", &Rim::g)
        .method("ButtonActive", &Rim::ButtonActive)
        .method("Shuriken", &Rim::Shuriken)
        .method("Executioner", &Rim::Executioner);
}

void Rim::start() {
    ArmoryKind kind;
    if (!kind_from_flags(k, s, g, kind)) return;
    const Settings& settings = engine().settings();
    const auto& upgrades = kind_info(kind).upgrades;
    // Upgrade i belongs to component i, and owning the last one also shows lvs. With three
    // upgrades of which the first and third are owned, components 0 and 2 and lvs go on.
    for (std::size_t i = 0; i < upgrades.size(); ++i) {
        if (!settings.has(upgrades[i])) continue;
        if (i < components.size()) set_active(components[i], true);
        if (i + 1 == upgrades.size()) set_active(lvs, true);
    }
}

void Rim::ButtonActive() {
    if (k)
        Katana();
    else if (s)
        Shuriken();
    else if (g)
        Executioner();
}

// The katana needs no unlock check, so it is selected and saved at once.
void Rim::Katana() {
    allow = true;
    Settings& settings = engine().settings();
    settings.set(keys::kWeapon, best_tier(settings, ArmoryKind::Katana));
    settings.save();
    play_state(object(), "Rim");
    move_cursor_and_leave();
}

void Rim::Shuriken() { choose(ArmoryKind::Shuriken); }

void Rim::Executioner() { choose(ArmoryKind::Sungod); }

// A press can buy and select in one go: the first block sets the unlock key, so the second finds
// the kind owned. With Vanity 300, 350 points buy it and 299 lead to the denied branch. An owned
// kind skips the first block and is never charged again.
void Rim::choose(ArmoryKind kind) {
    Settings& settings = engine().settings();
    const KindInfo& info = kind_info(kind);
    GOD* manager = god.get();
    if (!settings.has(info.unlock_key) && manager && manager->points >= Vanity) {
        set_active(cash, true);
        settings.set(info.unlock_key, 1);
        manager->spend(Vanity);
        // The kind and its price go into the same save: quitting now must not keep both.
        manager->bank_points();
        settings.save();
        once = true;
    }
    if (settings.has(info.unlock_key)) {
        allow = true;
        settings.set(keys::kWeapon, best_tier(settings, kind));  // saved when the shop is left or reloaded
    } else {
        start_sequence(Active());
        // A press within the denied sound's half second shakes the padlock again.
        replay_state(loock, "Lock");
    }
    play_state(object(), "Rim");
    move_cursor_and_leave();
}

// Does nothing when the press neither bought nor selected. A purchase sets allow as well as once,
// so once has to be tested first below; otherwise a purchase would leave the shop instead of
// reloading it.
void Rim::move_cursor_and_leave() {
    if (!once && !allow) return;
    if (Object* c = cursor.get(); usable(c)) {
        // Only x follows the pressed object; the cursor keeps its own y.
        c->set_position({object().position().x, c->position().y});
        c->set_z(0.0f);
    }
    nk::Back* back = Back.get();
    if (!usable(back)) return;
    if (once)
        back->Inside();
    else
        back->Outside();
}

// While locked is set, further presses return at once, so denied sounds do not pile up.
Sequence Rim::Active() {
    if (locked) co_return;
    locked = true;
    if (Object* lock = loock.live()) play_random(*lock, library);
    co_await wait(kDeniedSeconds);
    locked = false;
}

// ---- Lock ----

void Lock::describe(Describer<Lock>& d) {
    d.field("library", &Lock::library).field("s", &Lock::s).field("e", &Lock::e).field("rim", &Lock::rim);
}

void Lock::start() { start_sequence(Locko()); }

void Lock::rattle() {
    if (usable(&object())) play_random(object(), library);
    play_state(object(), "Lock");
}

void Lock::on_tap() {
    rattle();
    if (Rim* r = rim.live()) {
        if (s)
            r->Shuriken();
        else if (e)
            r->Executioner();
    }
    // Restarts the idle pause, so the next rattle on its own is counted from this tap.
    start_sequence(Locko());
}

Sequence Lock::Locko() {
    // Each start takes a new number, which retires the loop before it. If a tap moves idle_run
    // from 4 to 5, the loop holding 4 sees the difference when it wakes and ends without a rattle.
    // Without this check every tap would add one more endless loop.
    const unsigned run = ++idle_run;
    for (;;) {
        const double pause = engine().random().range(10, 25);
        co_await wait(pause);
        if (run != idle_run) co_return;
        rattle();
    }
}

// ---- Back ----

void Back::describe(Describer<Back>& d) {
    d.field("god", &Back::god)
        .field("blackin", &Back::blackin)
        .field("bt4", &Back::bt4)
        .method("ButtonActive", &Back::ButtonActive)
        .method("Outside", &Back::Outside)
        .method("Inside", &Back::Inside);
}

void Back::ButtonActive() {
    if (!perm) return;
    Wepid();
    perm = false;
}

// Replaces the stored weapon with the best tier of the highest kind owned, whatever was selected
// before.
void Back::Wepid() {
    const Settings& settings = engine().settings();
    // Later kinds win: any sun-god tier beats any shuriken tier, which beats any katana tier.
    wepid = best_tier(settings, ArmoryKind::Katana);
    for (ArmoryKind kind : {ArmoryKind::Shuriken, ArmoryKind::Sungod})
        if (owns_kind(settings, kind)) wepid = best_tier(settings, kind);
    engine().settings().set(keys::kWeapon, wepid);
    play_state(object(), "Back");
    // Must be set before Backk starts, which uses it to choose the object's own sound over bt4.
    once = true;
    start_sequence(Backk());
}

void Back::Outside() { start_sequence(Backk()); }

void Back::Inside() { start_sequence(Backinside()); }

Sequence Back::Backk() {
    if (once)
        play_sound(object());
    else
        play_one_shot(object(), bt4);
    co_await wait(kCurtainDelay);
    set_active(blackin, true);
    co_await wait(kCurtainSeconds);
    Engine& e = engine();
    Settings& settings = e.settings();
    const int level = settings.get(keys::kLevel);
    if (GOD* manager = god.get()) manager->bank_points();
    // Saved on both ways out, so the weapon chosen here outlasts quitting on the episode screen.
    settings.save();
    // If the saved level is this very scene, loading it would only bring the scene back, so the
    // episode screen opens instead.
    if (e.scene_number() == level)
        e.load_scene("Episodes");
    else
        load_level_or_start(e, level);
}

// Reloads the current scene after a purchase. Clearing perm first makes the back button ignore
// presses while the curtain closes.
Sequence Back::Backinside() {
    perm = false;
    co_await wait(kCurtainDelay);
    set_active(blackin, true);
    co_await wait(kCurtainSeconds);
    Engine& e = engine();
    if (GOD* manager = god.get()) manager->bank_points();
    // Also stores the weapon that choose set after its own save.
    e.settings().save();
    e.load_scene(e.scene_number());
}

// ---- Armory ----

void Armory::describe(Describer<Armory>& d) { d.field("blackin", &Armory::blackin); }

void Armory::on_tap() {
    play_state(object(), "Btn");
    start_sequence(Armoryy());
}

Sequence Armory::Armoryy() {
    set_active(blackin, true);
    co_await wait(0.35);
    engine().load_scene("Armor Shop");
}

// ---- Cursor ----

void Cursor::describe(Describer<Cursor>&) {}

// Puts the cursor at the column of the stored weapon's kind. An id above the last sun-god tier
// leaves it where the scene placed it.
void Cursor::start() {
    const int id = engine().settings().get(keys::kWeapon);
    if (id > top_id(ArmoryKind::Sungod)) return;
    const ArmoryKind kind = kind_of(id);
    const float x = kind == ArmoryKind::Katana ? kKatanaX : kind == ArmoryKind::Shuriken ? kShurikenX : kSungodX;
    object().set_position({x, object().position().y});
}

}  // namespace nk
