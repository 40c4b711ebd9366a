/*
 * Sells upgrade tiers in the shop and shows which ones are owned. The settings keys are the
 * lasting record: each start() reads them to choose its opening look, and a press counts them to
 * find the next tier. A purchase then runs from the button through the mark's Bought() and the GOD
 * balance to one save. Buttons, marks and decorations work out their kind from the k, s and g
 * flags and stop early when these give none.
 */
#include "armory/unlocks.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/animation/animator.h"
#include "platform/settings.h"

namespace nk {

namespace {

// A list shorter than expected and an entry that is not usable both come back as null, so the
// caller drops that one effect and carries on.
Object* item(const std::vector<Ref<Object>>& list, std::size_t index) {
    if (index >= list.size()) return nullptr;
    Object* o = list[index].get();
    return usable(o) ? o : nullptr;
}

void destroy(Engine& engine, Object* o) {
    if (usable(o)) engine.destroy(o);
}

}  // namespace

// ---- Plusbutton ----

void Plusbutton::describe(Describer<Plusbutton>& d) {
    d.field("god", &Plusbutton::god)
        .field("Achievement", &Plusbutton::Achievement)
        .field("library", &Plusbutton::library)
        .field("ticket", &Plusbutton::ticket)
        .field("lvs", &Plusbutton::lvs)
        .field("loock", &Plusbutton::loock)
        .field("vanity", &Plusbutton::vanity)
        .field("marker1", &Plusbutton::marker1)
        .field("marker2", &Plusbutton::marker2)
        .field("k", &Plusbutton::k)
        .field("s", &Plusbutton::s)
        .field("g", &Plusbutton::g)
        .field("count", &Plusbutton::count)
        .field("price", &Plusbutton::price)
        .method("ButtonActive", &Plusbutton::ButtonActive);
}

void Plusbutton::start() {
    const Settings& settings = engine().settings();
    // This comes before the kind is worked out, so a button of any kind that has a marker1 shows
    // the hint while the first Katana upgrade is not owned.
    if (!settings.has(upgrade_key(ArmoryKind::Katana, 1))) set_active(marker1, true);
    ArmoryKind kind;
    if (!kind_from_flags(k, s, g, kind)) return;
    const KindInfo& info = kind_info(kind);
    if (!owns_kind(settings, kind)) {
        // A locked kind shows its padlock and price instead of upgrades.
        for (const Ref<Object>& mark : Achievement) destroy(engine(), mark.get());
        set_active(loock, true);
        set_active(vanity, true);
        engine().destroy(&object());
        return;
    }
    // The last key stands for the whole set, because presses buy the tiers in order.
    if (!settings.has(info.upgrades.back())) {
        set_active(ticket, true);
    } else if (kind == ArmoryKind::Katana) {
        engine().destroy(&object());
    }
}

void Plusbutton::ButtonActive() {
    play_state(object(), "Plusbutton");
    ArmoryKind kind;
    if (!kind_from_flags(k, s, g, kind)) return;
    Settings& settings = engine().settings();
    const KindInfo& info = kind_info(kind);
    // The tier is counted afresh on each press: with one of the kind's keys set, count is base_id
    // + 1, tier is 1, and the press goes for the second entry of upgrades.
    count = info.base_id;
    for (const char* key : info.upgrades)
        if (settings.has(key)) ++count;
    const std::size_t tier = static_cast<std::size_t>(count - info.base_id);
    if (tier >= info.upgrades.size()) return;  // fully upgraded
    const char* key = info.upgrades[tier];
    GOD* manager = god.get();
    // The key test matters if keys were set out of order: with only the second one set, tier is 1,
    // which points at that owned key, and the press ends without a charge. A balance equal to the
    // price is enough.
    if (settings.has(key) || !manager || manager->points < price) return;

    if (Object* mark = item(Achievement, tier))
        if (nk::Achievement* a = mark->get<nk::Achievement>()) a->Bought();
    settings.set(key, 1);
    // This must come before bank_points(), which stores the balance as it stands; the other way
    // round, the tier would be saved with the price unpaid.
    manager->spend(price);  // the points display counts down to it
    // The tier and its price go into the same save: quitting now must not keep both.
    manager->bank_points();
    settings.save();
    play_random(object(), library);
    if (tier == 0 && kind == ArmoryKind::Katana) start_sequence(Marker());
    if (tier + 1 == info.upgrades.size()) {
        // The wait for the hint ends with this button: give way now.
        if (marker_due) swap_markers();
        set_active(lvs, true);
        play_state(lvs, "lvs");
        destroy(engine(), ticket.get());
        engine().destroy(&object());
    }
}

// While marker_due is set a swap is pending, so ButtonActive can do it at once if the last tier is
// bought within this second.
Sequence Plusbutton::Marker() {
    marker_due = true;
    co_await wait(1.0);
    swap_markers();
}

void Plusbutton::swap_markers() {
    marker_due = false;
    set_active(marker1, false);
    set_active(marker2, true);
}

// ---- Achievement ----

void Achievement::describe(Describer<Achievement>& d) {
    d.field("particles", &Achievement::particles)
        .field("wink", &Achievement::wink)
        .field("k", &Achievement::k)
        .field("s", &Achievement::s)
        .field("g", &Achievement::g)
        .field("number", &Achievement::number)
        .method("Bought", &Achievement::Bought);
}

void Achievement::start() {
    ArmoryKind kind;
    if (!kind_from_flags(k, s, g, kind)) return;
    const char* key = upgrade_key(kind, number);
    // A number without a key and a tier not yet owned both leave the mark unlit.
    if (!key || !engine().settings().has(key)) return;
    if (Object* lit = item(particles, 1)) lit->set_active(true);
}

// Changes only what is seen and heard; the caller writes the key. Entry 1 is the one start()
// lights on later visits, so the bought look carries over.
void Achievement::Bought() {
    if (Wink* w = wink.live()) w->Active(0);
    if (Object* lit = item(particles, 1)) lit->set_active(true);
    if (Object* burst = item(particles, 2)) burst->set_active(true);
    if (Object* cover = item(particles, 3)) play_state(*cover, "cover");
    if (Object* ring = item(particles, 0)) play_state(*ring, "cvrround");
}

// ---- Wink ----

void Wink::describe(Describer<Wink>& d) { d.field("library", &Wink::library); }

void Wink::Active(int a) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (a < 0 || a >= static_cast<int>(library.size())) return;
    play_one_shot(object(), library[static_cast<std::size_t>(a)]);
}

// ---- Pluswhite ----

void Pluswhite::describe(Describer<Pluswhite>& d) {
    d.field("k", &Pluswhite::k)
        .field("s", &Pluswhite::s)
        .field("g", &Pluswhite::g)
        .field("components", &Pluswhite::components);
}

void Pluswhite::start() {
    ArmoryKind kind;
    if (!kind_from_flags(k, s, g, kind)) return;
    if (fully_upgraded(engine().settings(), kind)) {
        destroy(engine(), item(components, 0));
        destroy(engine(), item(components, 1));
        return;
    }
    // Each decoration draws its own value, so several of them need not move in step.
    if (Animator* a = object().get<Animator>()) a->set_float("Rise", engine().random().range(0.5f, 1.0f));
}

}  // namespace nk
