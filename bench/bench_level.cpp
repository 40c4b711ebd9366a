// Frame cost of level 1 in the simulator, against a bare Box2D world holding the same
// bodies and shapes, stepped as the engine steps it. Both are measured in the same run
// and reported as counters: frame_us, step_us and their ratio (a frame covers 5/6 of a
// 0.02 s physics step on average, so a ratio near 1 would mean the game costs nothing
// beyond its physics).

#include "app/sim/session.h"
#include "platform/content.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace nk;
using Clock = std::chrono::steady_clock;

std::unique_ptr<Session> level_one() {
    std::vector<std::string> errors;
    SessionConfig config;
    config.content = Content::load(std::filesystem::path(NK_SOURCE_DIR) / "content", errors);
    config.settings = {{"begin", 1}, {"level", 1}, {"wepid", 1}, {"points", 40}};
    auto session = std::make_unique<Session>(std::move(config));
    session->engine().start_scene(1);
    session->frames(30);
    session->tap("Filter");
    session->seconds(0.5);
    // One throw at the fruit, and the cannon's shot, so bodies are moving and resting.
    session->drag({-3, -2}, {2, 1.5f}, 6);
    session->seconds(2.5);
    return session;
}

b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }

// The level's bodies and shapes as Box2D sees them, with no engine around them.
class BareWorld {
public:
    explicit BareWorld(const Engine& engine) : m_world(b2Vec2(0.0f, -9.81f)) {
        b2BodyDef ground_def;
        m_ground = m_world.CreateBody(&ground_def);
        for (const auto& o : engine.objects()) {
            if (!o || !o->active() || o->pending_destroy()) continue;
            std::vector<Collider*> colliders;
            o->get_all(colliders);
            for (Collider* c : colliders) add(*c);
        }
    }

    void step() { m_world.Step(0.02f, 8, 3); }
    int bodies() const { return m_world.GetBodyCount(); }

private:
    b2Body* body_for(const Collider& c) {
        const Body* owner = c.attached_body();
        // Triggers without a body of their own ride a dynamic carrier with no gravity.
        if (!owner && c.trigger()) return carrier(c.object());
        if (!owner) return m_ground;
        auto it = m_bodies.find(owner);
        if (it != m_bodies.end()) return it->second;
        b2BodyDef d;
        d.type = owner->type() == BodyType::Dynamic     ? b2_dynamicBody
                 : owner->type() == BodyType::Kinematic ? b2_kinematicBody
                                                        : b2_staticBody;
        d.position = to_b2(owner->object().position());
        d.angle = owner->object().rotation() * kDegToRad;
        d.linearVelocity = to_b2(owner->velocity());
        d.angularVelocity = owner->angular_velocity() * kDegToRad;
        d.gravityScale = owner->gravity_scale();
        d.bullet = d.type == b2_dynamicBody;
        b2Body* b = m_world.CreateBody(&d);
        m_bodies[owner] = b;
        return b;
    }

    b2Body* carrier(const Object& o) {
        b2BodyDef d;
        d.type = b2_dynamicBody;
        d.gravityScale = 0.0f;
        d.allowSleep = false;
        d.position = to_b2(o.position());
        d.angle = o.rotation() * kDegToRad;
        return m_world.CreateBody(&d);
    }

    // A point of the collider's object, in the frame of the Box2D body that carries it.
    static b2Vec2 in_body(const b2Body* body, const Object& o, Vec2 local) {
        return body->GetLocalPoint(to_b2(o.to_world(local)));
    }

    void add(const Collider& c) {
        b2Body* body = body_for(c);
        const Object& o = c.object();
        b2FixtureDef f;
        f.isSensor = c.trigger();
        f.density = c.density();
        f.friction = c.friction();
        f.restitution = c.bounciness();
        if (const auto* circle = dynamic_cast<const CircleCollider*>(&c)) {
            b2CircleShape s;
            s.m_p = in_body(body, o, c.offset());
            const Vec2 scale = o.world_scale();
            s.m_radius = circle->radius() * std::max(std::abs(scale.x), std::abs(scale.y));
            f.shape = &s;
            body->CreateFixture(&f);
        } else if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
            const Vec2 h = box->size() * 0.5f;
            const float a = box->angle() * kDegToRad;
            const Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
            b2Vec2 points[4];
            for (int i = 0; i < 4; ++i) {
                const Vec2 p{corners[i].x * std::cos(a) - corners[i].y * std::sin(a),
                             corners[i].x * std::sin(a) + corners[i].y * std::cos(a)};
                points[i] = in_body(body, o, c.offset() + p);
            }
            b2PolygonShape s;
            s.Set(points, 4);
            f.shape = &s;
            body->CreateFixture(&f);
        } else if (const auto* polygon = dynamic_cast<const PolygonCollider*>(&c)) {
            std::vector<b2Vec2> points;
            for (Vec2 p : polygon->points()) points.push_back(in_body(body, o, c.offset() + p));
            b2PolygonShape s;
            s.Set(points.data(), static_cast<int32>(points.size()));
            f.shape = &s;
            body->CreateFixture(&f);
        }
    }

    b2World m_world;
    b2Body* m_ground = nullptr;
    std::map<const Body*, b2Body*> m_bodies;
};

void BM_Level1FrameAgainstBareStep(benchmark::State& state) {
    auto session = level_one();
    BareWorld bare(session->engine());
    double frame_s = 0.0, step_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        session->engine().frame(Session::kFrame);
        const auto t1 = Clock::now();
        bare.step();
        const auto t2 = Clock::now();
        const double frame = std::chrono::duration<double>(t1 - t0).count();
        frame_s += frame;
        step_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(frame);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frame_s / n * 1e6;
    state.counters["step_us"] = step_s / n * 1e6;
    state.counters["ratio"] = step_s > 0.0 ? frame_s / step_s : 0.0;
    state.counters["bodies"] = bare.bodies();
}
BENCHMARK(BM_Level1FrameAgainstBareStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
