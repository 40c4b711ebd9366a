#pragma once

#include "platform/describe.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace nk::test {

// Every hook call of a Probe, as "label:hook", in order.
std::vector<std::string>& hook_log();

// Logs its hooks; optionally acts in them to test the engine's ordering rules.
class Probe : public Behaviour {
public:
    std::string label;
    bool log_updates = false;
    Ref<Object> activate_on_start;  // switched on in start
    Ref<Object> destroy_on_start;  // destroyed in start
    int updates = 0;
    int fixed_updates = 0;
    int pings = 0;

    void awake() override { log("awake"); }
    void start() override;
    void update() override;
    void fixed_update() override;
    void on_enable() override { log("enable"); }
    void on_disable() override { log("disable"); }
    void on_destroy() override { log("destroy"); }
    void on_tap() override { log("tap"); }
    void on_tap_down() override { log("tap_down"); }
    void on_trigger_enter(Object& other) override { log("enter " + other.name); }
    void on_trigger_exit(Object& other) override { log("exit " + other.name); }
    void on_contact(const Contact& c) override { log("contact " + (c.other ? c.other->name : std::string("?"))); }
    void Ping() {
        ++pings;
        log("Ping");
    }

    static void describe(Describer<Probe>& d);

private:
    void log(const std::string& what) { hook_log().push_back(label + ":" + what); }
};

// One field of every kind the loader knows.
class AllFields : public Behaviour {
public:
    int i = 0;
    float f = 0.0f;
    bool b = false;
    std::string s;
    Vec2 v2;
    Vec3 v3;
    Color c;
    Ref<Object> obj;
    Ref<Probe> probe;
    std::vector<int> ints;
    std::vector<Ref<Object>> objs;
    std::vector<Sound> clips;
    Art art;
    TemplateName tmpl;
    AnimationName anim;

    static void describe(Describer<AllFields>& d);
};

// Runs a timed sequence from start: logs, waits `first`, logs, waits `second`, logs.
class Timeline : public Behaviour {
public:
    std::string label = "t";
    float first = 1.0f;
    float second = 0.0f;
    bool real = false;
    int stage = 0;

    void start() override { start_sequence(Run()); }
    Sequence Run();
    Sequence Once();  // by name: logs once, waits 0.5, logs again

    static void describe(Describer<Timeline>& d);
};

// Copies `original` (a scene object or a template) in start, or when Spawn is called.
class Spawner : public Behaviour {
public:
    Ref<Object> original;
    TemplateName tmpl;
    bool on_start = true;
    Vec2 at;
    Ref<Object> last;

    void start() override {
        if (on_start) Spawn();
    }
    void Spawn();
    static void describe(Describer<Spawner>& d);
};

void register_test_behaviours(Registry& registry);

}  // namespace nk::test
