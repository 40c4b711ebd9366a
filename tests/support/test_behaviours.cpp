/*
 * Gives the engine tests behaviours that act on cue and leave a trace a test can compare. Probe
 * and Timeline append "label:what" entries to one shared log, so entries from several objects show
 * the order in which the engine ran them. The describe functions tie field and method names to
 * members, which lets content set the fields and call the methods by name. Registration gives each
 * type its content name and also brings in the animation and physics test behaviours.
 */
#include "support/test_behaviours.h"
#include "support/animation_behaviours.h"
#include "support/physics_behaviours.h"

namespace nk::test {

// The log lives as long as the process and nothing here empties it, so entries from an earlier
// test remain until a caller clears them through the returned reference.
std::vector<std::string>& hook_log() {
    static std::vector<std::string> log;
    return log;
}

void Probe::start() {
    // Logged before acting, so entries caused by switching on or destroying the other objects come
    // after this one.
    log("start");
    if (activate_on_start) activate_on_start->set_active(true);
    if (destroy_on_start) engine().destroy(destroy_on_start.get());
}

void Probe::update() {
    ++updates;
    if (log_updates) log("update");
}

void Probe::fixed_update() {
    ++fixed_updates;
    if (log_updates) log("fixed");
}

void Probe::describe(Describer<Probe>& d) {
    d.field("label", &Probe::label)
        .field("log_updates", &Probe::log_updates)
        .field("activate_on_start", &Probe::activate_on_start)
        .field("destroy_on_start", &Probe::destroy_on_start)
        .field("pings", &Probe::pings)
        .method("Ping", &Probe::Ping);
}

void AllFields::describe(Describer<AllFields>& d) {
    d.field("i", &AllFields::i)
        .field("f", &AllFields::f)
        .field("b", &AllFields::b)
        .field("s", &AllFields::s)
        .field("v2", &AllFields::v2)
        .field("v3", &AllFields::v3)
        .field("c", &AllFields::c)
        .field("obj", &AllFields::obj)
        .field("probe", &AllFields::probe)
        .field("ints", &AllFields::ints)
        .field("objs", &AllFields::objs)
        .field("clips", &AllFields::clips)
        .field("art", &AllFields::art)
        .field("tmpl", &AllFields::tmpl)
        .field("anim", &AllFields::anim);
}

Sequence Timeline::Run() {
    hook_log().push_back(label + ":begin");
    stage = 1;
    // Only this first wait can run on real time; the second uses wait whatever `real` says. While
    // suspended here, stage stays 1.
    co_await (real ? wait_real(first) : wait(first));
    hook_log().push_back(label + ":middle");
    stage = 2;
    co_await wait(second);
    hook_log().push_back(label + ":end");
    stage = 3;
}

Sequence Timeline::Once() {
    hook_log().push_back(label + ":once");
    co_await wait(0.5);
    hook_log().push_back(label + ":once done");
}

void Timeline::describe(Describer<Timeline>& d) {
    d.field("label", &Timeline::label)
        .field("first", &Timeline::first)
        .field("second", &Timeline::second)
        .field("real", &Timeline::real)
        .field("stage", &Timeline::stage)
        .method("Once", &Timeline::Once);
}

// A set `original` wins over `tmpl`. With neither, nothing is made and `last` keeps its earlier
// value.
void Spawner::Spawn() {
    if (original)
        last = engine().instantiate(*original, at);
    else if (!tmpl.name.empty())
        last = engine().instantiate(tmpl, at);
}

void Spawner::describe(Describer<Spawner>& d) {
    d.field("original", &Spawner::original)
        .field("tmpl", &Spawner::tmpl)
        .field("on_start", &Spawner::on_start)
        .field("at", &Spawner::at)
        .field("last", &Spawner::last)
        .method("Spawn", &Spawner::Spawn);
}

void register_test_behaviours(Registry& registry) {
    registry.add<Probe>("Probe");
    registry.add<AllFields>("AllFields");
    registry.add<Timeline>("Timeline");
    registry.add<Spawner>("Spawner");
    register_animation_test_behaviours(registry);
    register_physics_test_behaviours(registry);
}

}  // namespace nk::test
