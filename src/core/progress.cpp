/*
 * Turns the settings store into the scene and weapon set that play begins with. MainPref fills the
 * store on a first run, loads the saved level once per run, guarded by a flag in RunState, and
 * then lets Weapons switch on the chosen set.
 */
#include "core/progress.h"

#include "core/progress_rules.h"
#include "core/run_state.h"
#include "core/weapon_kinds.h"
#include "platform/content.h"
#include "platform/settings.h"

namespace nk {

// A saved -4 loads scene 0, but the stored value stays -4.
bool load_level_or_start(Engine& engine, int number) {
    if (!engine.content().scene(number)) number = 0;
    return engine.load_scene(number);
}

bool load_saved_level(Engine& engine) { return load_level_or_start(engine, engine.settings().get(keys::kLevel)); }

void Weapons::describe(Describer<Weapons>& d) {
    d.field("katana", &Weapons::katana)
        .field("shuriken", &Weapons::shuriken)
        .field("sungod", &Weapons::sungod)
        .method("Check", &Weapons::Check);
}

// Kinds other than katana and sungod get the shuriken set. The other sets are not switched off
// here.
void Weapons::Check() {
    const ArmoryKind kind = kind_of(engine().settings().get(keys::kWeapon));
    Ref<Object>& set = kind == ArmoryKind::Katana ? katana : kind == ArmoryKind::Sungod ? sungod : shuriken;
    if (Object* o = set.live()) o->set_active(true);
}

void MainPref::describe(Describer<MainPref>& d) {
    d.field("weapons", &MainPref::weapons).method("Begin", &MainPref::Begin).method("Reset", &MainPref::Reset);
}

void MainPref::start() {
    if (!engine().settings().has(keys::kBegun)) Begin();
    // Set before the load, so a MainPref in the loaded scene does not load again. On a first run
    // Begin has just saved level 0, so both loads ask for scene 0.
    if (bool& loaded = run_state(engine()).saved_level_loaded; !loaded) {
        loaded = true;
        Level();
    }
    if (Weapons* w = weapons.get()) w->Check();
}

// The wipe comes first, as it would take the new values with it.
void MainPref::Begin() {
    Settings& s = engine().settings();
    s.delete_all();
    s.set(keys::kPoints, 0);
    s.set(keys::kLevel, 0);
    s.set(keys::kWeapon, kind_info(ArmoryKind::Katana).base_id);
    s.set(keys::kBegun, 1);
    s.save();
    engine().load_scene(0);
}

void MainPref::Level() { load_saved_level(engine()); }

void MainPref::Reset() {
    Settings& s = engine().settings();
    const int wepid = s.get(keys::kWeapon);
    const int points = s.get(keys::kPoints);
    s.delete_all();
    s.set(keys::kPoints, points);
    s.set(keys::kWeapon, wepid);
    s.save();
    engine().load_scene(0);
}

}  // namespace nk
