// What the engine adds around Box2D: a frame of a scene with 20 dynamic bodies and 200
// behaviours, one physics step per frame, against a plain Box2D world holding the same
// bodies stepped alone. Both run side by side in one benchmark, so the ratio is measured
// on the same machine state; the engine should stay under 1.5 times the bare step.
//
// The bodies bounce inside a closed box without gravity, friction or damping, so they stay
// awake and the contacts keep coming: the cost of a busy level, not of a settled one.

#include "app/sim/session.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/register.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>

namespace {

using namespace nk;
using nlohmann::json;

constexpr int kBodies = 20;
constexpr int kBehaviours = 200;
constexpr double kStep = 0.02;  // one physics step per frame

// On each body: reads its velocity every step and answers contacts, as a thrown weapon does.
class Flight : public Behaviour {
public:
    Ref<Body> body;
    float top_speed = 0.0f;
    int hits = 0;
    void awake() override { body = object().get<Body>(); }
    void fixed_update() override {
        if (body) top_speed = std::max(top_speed, body->velocity().length());
    }
    void on_contact(const Contact&) override { ++hits; }
    static void describe(Describer<Flight>& d) {
        d.field("top_speed", &Flight::top_speed).field("hits", &Flight::hits);
    }
};

// Scenery and display: swings to and fro each frame and follows a body, as a counter or an
// aim aid reads the weapon.
class Sway : public Behaviour {
public:
    Ref<Object> watched;
    float speed = 6.0f;
    float seen = 0.0f;
    void update() override {
        float& r = object().local().rotation;
        r += speed * engine().clock().delta();
        if (std::fabs(r) > 3.0f) speed = -speed;
        if (watched) seen = watched->position().x;
    }
    static void describe(Describer<Sway>& d) { d.field("watched", &Sway::watched).field("speed", &Sway::speed); }
};

json wall(const std::string& name, Vec2 at, Vec2 size) {
    return {{"name", name},
            {"position", {at.x, at.y}},
            {"components",
             {{{"type", "Body"}, {"body_type", "static"}},
              {{"type", "BoxCollider"}, {"size", {size.x, size.y}}, {"friction", 0}, {"bounciness", 1}}}}};
}

struct World {
    Registry registry;
    std::shared_ptr<const Content> content;
    std::filesystem::path root;

    World() {
        register_platform(registry);
        registry.add<Flight>("Flight");
        registry.add<Sway>("Sway");
        root = std::filesystem::temp_directory_path() / "nagekiri-bench-physics" / "content";
        std::filesystem::create_directories(root / "scenes");
        json objects = json::array();
        objects.push_back(wall("Floor", {0, -5}, {20, 1}));
        objects.push_back(wall("Roof", {0, 5}, {20, 1}));
        objects.push_back(wall("Left", {-10, 0}, {1, 11}));
        objects.push_back(wall("Right", {10, 0}, {1, 11}));
        for (int i = 0; i < kBodies; ++i) {
            const float angle = static_cast<float>(i) * 2.4f;
            json shape = i % 2 ? json{{"type", "CircleCollider"}, {"radius", 0.3}}
                               : json{{"type", "BoxCollider"}, {"size", {0.8, 0.15}}};
            shape["friction"] = 0;
            shape["bounciness"] = 1;
            objects.push_back({{"id", "b" + std::to_string(i)},
                               {"name", "Body " + std::to_string(i)},
                               {"position", {-8 + (i % 5) * 4, -3 + (i / 5) * 2}},
                               {"components",
                                {{{"type", "Body"},
                                  {"gravity_scale", 0},
                                  {"angular_damping", 0},
                                  {"velocity", {6 * std::cos(angle), 6 * std::sin(angle)}},
                                  {"angular_velocity", 90 + 20 * i}},
                                 shape,
                                 {{"type", "Flight"}}}}});
        }
        for (int i = 0; i < kBehaviours - kBodies; ++i)
            objects.push_back({{"name", "Scenery " + std::to_string(i)},
                               {"position", {-9 + i % 18, 4}},
                               {"components", {{{"type", "Sway"}, {"watched", "b" + std::to_string(i % kBodies)}}}}});
        std::ofstream(root / "scenes" / "Bench.json") << json{{"objects", objects}}.dump();
        std::ofstream(root / "scenes.json") << R"({"scenes": ["Bench"]})";
        std::vector<std::string> errors;
        content = Content::load(root, errors);
    }
    ~World() { std::filesystem::remove_all(root.parent_path()); }
};

World& world() {
    static World w;
    return w;
}

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Dynamic bodies still going faster than 1 unit a second.
int moving_bodies(Engine& engine) {
    int moving = 0;
    for (const auto& o : engine.objects())
        if (const Body* b = o ? o->get<Body>() : nullptr;
            b && b->type() == BodyType::Dynamic && b->velocity().length() > 1.0f)
            ++moving;
    return moving;
}

// Each iteration: one engine frame (one step), then one bare step. The benchmark's own time
// is the engine frame; the bare step and the ratio are counters. Every few seconds of game
// time both worlds start again from the scene, untimed: bodies trade speed for spin and
// slow down, and a settled scene would measure a quiet level instead of a busy one.
void BM_PhysicsFrameAgainstBareStep(benchmark::State& state) {
    constexpr int kCycle = 250;  // frames, 5 s
    SessionConfig config;
    config.content = world().content;
    config.registry = &world().registry;
    Session session(config);
    Engine& engine = session.engine();
    std::unique_ptr<PhysicsWorld::Snapshot> bare;
    auto restart = [&] {
        engine.start_scene(0);
        engine.clock().set_fixed_step(static_cast<float>(kStep));
        for (int i = 0; i < 10; ++i) engine.frame(kStep);
        bare = engine.physics().snapshot();
        for (int i = 0; i < 10; ++i) bare->step(static_cast<float>(kStep));
    };
    restart();

    double engine_total = 0.0, bare_total = 0.0;
    int frame = 0, cycles = 0;
    long moving_total = 0;
    for (auto _ : state) {
        if (frame++ == kCycle) {
            moving_total += moving_bodies(engine);
            ++cycles;
            restart();
            frame = 1;
        }
        const auto t0 = Clock::now();
        engine.frame(kStep);
        const auto t1 = Clock::now();
        bare->step(static_cast<float>(kStep));
        const auto t2 = Clock::now();
        engine_total += seconds_of(t1 - t0);
        bare_total += seconds_of(t2 - t1);
        state.SetIterationTime(seconds_of(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bodies"] = static_cast<double>(kBodies);
    state.counters["behaviours"] = static_cast<double>(kBehaviours);
    state.counters["engine_us"] = engine_total / n * 1e6;
    state.counters["bare_us"] = bare_total / n * 1e6;
    state.counters["ratio"] = bare_total > 0 ? engine_total / bare_total : 0.0;
    // How busy the scene stayed: bodies still moving at the end of a cycle, on average.
    state.counters["moving"] = cycles ? static_cast<double>(moving_total) / cycles : moving_bodies(engine);
}
BENCHMARK(BM_PhysicsFrameAgainstBareStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
