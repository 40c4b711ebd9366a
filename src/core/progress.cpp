#include "core/progress.h"

#include "platform/content.h"
#include "platform/settings.h"

namespace nk {

bool load_level_or_start(Engine& engine, int number) {
    if (!engine.content().scene(number)) number = 0;
    return engine.load_scene(number);
}

bool load_saved_level(Engine& engine) { return load_level_or_start(engine, engine.settings().get("level")); }

void Weapons::describe(Describer<Weapons>& d) {
    d.field("katana", &Weapons::katana)
        .field("shuriken", &Weapons::shuriken)
        .field("sungod", &Weapons::sungod)
        .method("Check", &Weapons::Check);
}

void Weapons::Check() {
    const int id = engine().settings().get("wepid");
    Ref<Object>& set = id <= 3 ? katana : id > 7 ? sungod : shuriken;
    if (Object* o = set.get(); o && !o->pending_destroy()) o->set_active(true);
}

void MainPref::describe(Describer<MainPref>& d) {
    d.field("weapons", &MainPref::weapons).method("Begin", &MainPref::Begin).method("Reset", &MainPref::Reset);
}

void MainPref::start() {
    if (!engine().settings().has("begin")) Begin();
    if (!begin) {
        begin = true;
        Level();
    }
    if (Weapons* w = weapons.get()) w->Check();
}

void MainPref::Begin() {
    Settings& s = engine().settings();
    s.delete_all();
    s.set("points", 0);
    s.set("level", 0);
    s.set("wepid", 1);
    s.set("begin", 1);
    s.save();
    engine().load_scene(0);
}

void MainPref::Level() { load_saved_level(engine()); }

void MainPref::Reset() {
    Settings& s = engine().settings();
    const int wepid = s.get("wepid");
    const int points = s.get("points");
    s.delete_all();
    s.set("points", points);
    s.set("wepid", wepid);
    s.save();
    engine().load_scene(0);
}

}  // namespace nk
