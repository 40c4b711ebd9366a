// Engine cost without physics: a frame of a scene with 300 objects carrying 3 behaviours
// each, and loading that scene.

#include "app/sim/session.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/register.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace nk;

// Typical behaviour work: read a field of another object, move, count time.
class Spin : public Behaviour {
public:
    float speed = 30.0f;
    // Scaling by the frame's delta makes speed a rate per second: at 30, a 0.02 s frame adds 0.6
    // to the rotation.
    void update() override { object().local().rotation += speed * engine().clock().delta(); }
    static void describe(Describer<Spin>& d) { d.field("speed", &Spin::speed); }
};

class Follow : public Behaviour {
public:
    Ref<Object> target;
    void update() override {
        // Closes a tenth of the gap each frame, whatever the frame's length: 10 units from a still
        // target leaves 9, then 8.1. An empty target leaves the object where it is.
        if (target) object().set_position(lerp(object().position(), target->position(), 0.1f));
    }
    static void describe(Describer<Follow>& d) { d.field("target", &Follow::target); }
};

class Tick : public Behaviour {
public:
    int ticks = 0;
    void fixed_update() override { ++ticks; }
    static void describe(Describer<Tick>& d) { d.field("ticks", &Tick::ticks); }
};

struct World {
    Registry registry;
    std::shared_ptr<const Content> content;
    std::filesystem::path root;

    World() {
        register_platform(registry);
        registry.add<Spin>("Spin");
        registry.add<Follow>("Follow");
        registry.add<Tick>("Tick");
        root = std::filesystem::temp_directory_path() / "nagekiri-bench-engine" / "content";
        std::filesystem::create_directories(root / "scenes");
        nlohmann::json objects = nlohmann::json::array();
        for (int i = 0; i < 300; ++i) {
            // Objects fill a grid 20 wide, so i = 45 sits at (5, 2). Targets form a ring: o0
            // follows o1, a later entry in the array, and o299 wraps round to o0.
            objects.push_back({{"id", "o" + std::to_string(i)},
                               {"name", "Object " + std::to_string(i)},
                               {"position", {i % 20, i / 20}},
                               {"components",
                                {{{"type", "Spin"}, {"speed", 10 + i % 7}},
                                 {{"type", "Follow"}, {"target", "o" + std::to_string((i + 1) % 300)}},
                                 {{"type", "Tick"}}}}});
        }
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Content::load reads it.
        std::ofstream(root / "scenes" / "Bench.json") << nlohmann::json{{"objects", objects}}.dump();
        std::ofstream(root / "scenes.json") << R"({"scenes": ["Bench"]})";
        std::vector<std::string> errors;
        content = Content::load(root, errors);
    }
    // Removes the parent of root, so the benchmark's own temp directory goes along with content.
    ~World() { std::filesystem::remove_all(root.parent_path()); }
};

World& world() {
    // Built on the first call and shared by both benchmarks; being static, it outlives each
    // Session holding a pointer to its registry.
    static World w;
    return w;
}

void BM_Frame300x3(benchmark::State& state) {
    SessionConfig config;
    config.content = world().content;
    config.registry = &world().registry;
    Session session(config);
    session.engine().start_scene(0);
    // Two untimed frames run first, keeping the scene's start out of the measurement.
    session.frames(2);
    for (auto _ : state) session.engine().frame(Session::kFrame);
}
BENCHMARK(BM_Frame300x3)->Unit(benchmark::kMicrosecond);

void BM_Load300x3(benchmark::State& state) {
    SessionConfig config;
    config.content = world().content;
    config.registry = &world().registry;
    Session session(config);
    // The content is already in memory and the session is reused, so neither reading files nor
    // building a Session is timed.
    for (auto _ : state) session.engine().start_scene(0);
}
BENCHMARK(BM_Load300x3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
