/*
 * Turns the saved weapon id into the look and throw of a weapon. On start the shared base reads
 * the id, picks a sprite by its offset from the kind's first id and writes the matching tuning row
 * into the Pointer. Each kind supplies its first id and table through virtual methods, and the
 * counter icon reads the same setting on its own.
 */
#include "weapons/weapon_sets.h"

#include "core/progress_rules.h"
#include "core/scene_calls.h"
#include "core/throw.h"
#include "core/weapon_kinds.h"
#include "platform/graphics/sprite.h"
#include "platform/settings.h"

namespace nk {

const std::vector<WeaponTuning>& Katanatype::table() {
    // A static local lives until the program ends, so the spans that tuning() makes from it stay
    // valid.
    static const std::vector<WeaponTuning> t{{1, 2.25f, -3.85f}, {2, 2.5f, -4.75f}, {3, 3.25f, -7.5f}};
    return t;
}

const std::vector<WeaponTuning>& Shurikentype::table() {
    static const std::vector<WeaponTuning> t{
        {4, 2.65f, -10.0f}, {5, 3.0f, -15.0f}, {6, 3.15f, -20.0f}, {7, 3.25f, -25.0f}};
    return t;
}

const std::vector<WeaponTuning>& SunGodtype::table() {
    static const std::vector<WeaponTuning> t{
        {8, 3.15f, -20.0f}, {9, 3.25f, -25.0f}, {10, 3.45f, -30.0f}, {11, 3.55f, -35.0f}, {12, 3.75f, -45.0f}};
    return t;
}

const WeaponTuning* WeaponKind::row(std::span<const WeaponTuning> table, int id) {
    for (const WeaponTuning& r : table)
        if (r.id == id) return &r;
    return nullptr;
}

void WeaponKind::start() {
    const int id = engine().settings().get(keys::kWeapon);
    // An id of another kind names no look of this one: the scene's look stays. Widened,
    // so a damaged store's lowest id cannot overflow.
    const long long look = static_cast<long long>(id) - first_id();
    // For shurikens, whose first id is 4, a saved 6 gives look 2, the third entry; a saved 2 gives
    // -2 and is skipped.
    if (look >= 0 && look < static_cast<long long>(variations.size()))
        if (Sprite* s = object().get<Sprite>()) s->art = variations[static_cast<std::size_t>(look)];
    // An id of another kind finds no row, so the gesture keeps the values it had.
    if (const WeaponTuning* r = row(tuning(), id))
        if (Pointer* p = pointer.live()) {
            p->boost = r->boost;
            p->configuration = r->configuration;
        }
}

void WeaponKind::on_contact(const Contact&) {
    if (!once) return;
    // Active() arms this again after its wait: contacts at 0, 0.1 and 0.3 seconds sound at 0 and
    // 0.3.
    once = false;
    struck();
    start_sequence(Active());
}

Sequence WeaponKind::Active() {
    play_random(object(), library);
    co_await wait(0.25);
    once = true;
}

void Weaponicon::describe(Describer<Weaponicon>& d) {
    d.field("katana", &Weaponicon::katana)
        .field("shuriken", &Weaponicon::shuriken)
        .field("sungod", &Weaponicon::sungod)
        .field("variations", &Weaponicon::variations);
}

void Weaponicon::start() {
    const int id = engine().settings().get(keys::kWeapon);
    const ArmoryKind kind = kind_of(id);
    // This refers to one of the three fields, so the loop can compare addresses to pick the icon
    // to show.
    Ref<Object>& shown = kind == ArmoryKind::Katana ? katana : kind == ArmoryKind::Sungod ? sungod : shuriken;
    for (Ref<Object>* icon : {&katana, &shuriken, &sungod})
        if (Object* o = icon->live()) o->set_active(icon == &shown);
    Object* o = shown.get();
    // Ids count from 1 and the list from 0, so id 4 takes entry 3. An id outside the list keeps
    // the icon's own sprite.
    if (!o || id < 1 || id > static_cast<int>(variations.size())) return;
    if (Sprite* s = o->get<Sprite>()) s->art = variations[static_cast<std::size_t>(id - 1)];
}

void Katanatype::struck() {
    // The trail is for the flight only; later contacts find none.
    if (Trail* t = object().get<Trail>()) engine().destroy(t);
}

}  // namespace nk
