/*
 * Runs small JSON scenes through the engine's physics and compares positions, velocities, reported
 * errors and logged hook lines with worked-out values. The helpers build component JSON, object()
 * wraps it under a name, and the fixture's scene() or TestGame::with_scene() turns the list into a
 * running game. Probe and Reactor components write to one hook log shared between games, so it is
 * cleared before each test and again for each case in the loops that depend on it. A frame lasts
 * 1/60 s and a physics step 0.02 s by default, so the first frame holds no step and two frames
 * hold one.
 */
#include "app/sim/simulator.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics.h"
#include "support/fixture.h"
#include "support/physics_behaviours.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
using Log = std::vector<std::string>;

namespace {

// The name also serves as the id, so find(), a joint's connected_body and a reactor's target can
// all use one string. The extra keys (position, scale, active, children) are merged last, so a key
// given there replaces the one set here.
json object(const std::string& name, json components, json extra = json::object()) {
    json o = {{"id", name}, {"name", name}, {"components", std::move(components)}};
    o.update(extra);
    return o;
}

// Takes the base by value and merges into that copy; where both have a key, the extra wins. Fields
// that a test leaves out stay absent from the JSON, so the component's own defaults apply.
json with(json base, json extra) {
    base.update(extra);
    return base;
}

// An object leaves hook lines under this label, so an object without a probe takes part in the
// physics but is missing from the expected logs.
json probe(const std::string& label) { return {{"type", "Probe"}, {"label", label}}; }
json body(json extra = json::object()) { return with({{"type", "Body"}}, extra); }
json box(json extra = json::object()) { return with({{"type", "BoxCollider"}}, extra); }
json circle(json extra = json::object()) { return with({{"type", "CircleCollider"}}, extra); }
// A body that flies straight: no gravity, no spin-down.
json flying(Vec2 velocity) {
    return body({{"gravity_scale", 0}, {"velocity", {velocity.x, velocity.y}}, {"angular_damping", 0}});
}

// The physics events of the hook log (and Reactor lines), without lifecycle hooks.
Log events() {
    // A lifecycle line is the label, a colon and the bare hook name, while a physics line goes on
    // with the other party. "Ball:enable" gives "enable" and is dropped; "Ball:enter Gate" gives
    // "enter Gate", matches none of the names and is kept. Without a colon, find returns npos,
    // npos + 1 wraps to 0 and the whole line is compared.
    Log out;
    for (const auto& line : hook_log()) {
        const auto colon = line.find(':');
        const std::string hook = line.substr(colon + 1);
        if (hook == "awake" || hook == "enable" || hook == "start" || hook == "disable" || hook == "destroy") continue;
        out.push_back(line);
    }
    return out;
}

// Gives each test its own content and an empty log. Tests that loop over cases build their own
// FixtureContent per case instead, because SetUp runs once per test and not once per case.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { hook_log().clear(); }
    // Loading errors fail the test here, before any step runs, so a later mismatch is not the
    // result of a badly written scene. The expectation does not stop the test; the game is
    // returned either way.
    std::unique_ptr<TestGame> scene(json objects) {
        auto game = TestGame::with_scene(fixture, {{"objects", std::move(objects)}});
        EXPECT_EQ(fixture.errors(), std::vector<std::string>{});
        return game;
    }
    FixtureContent fixture;
};

// The expected motion is computed from these two, so they have to agree with the engine's default
// step and gravity.
constexpr float kStep = 0.02f;
constexpr float kGravity = 9.81f;

}  // namespace

// ---- motion ----

TEST_F(PhysicsTest, ThrowMovesByTheNumbersAndTorqueActsForOneStepOnly) {
    // A katana-like blade, held static until the throw, with its mass set by the scene.
    auto game = scene({object("Knife", {body({{"body_type", "static"}, {"mass", 2}, {"angular_damping", 0}}),
                                        box({{"size", {1.0, 0.25}}})})});
    Body* b = game->get<Body>("Knife");
    ASSERT_TRUE(b);
    // Negative torque turns clockwise. With inertia 2 * (1 + 0.0625) / 12 = 0.17708, one step
    // gives -16.5336 * 0.02 / 0.17708 = -1.867 rad/s, about -107 degrees per second.
    const float torque = -16.5336f;
    const Vec2 launch{4.5f, 2.25f};
    // The type is changed before the velocity and torque are given, since a static body does not
    // move under either.
    b->set_type(BodyType::Dynamic);
    b->set_gravity_scale(1.15f);
    b->set_velocity(launch);
    b->add_torque(torque);

    game->frames(1);  // 1/60 s: no physics step yet, the torque waits
    EXPECT_EQ(b->angular_velocity(), 0.0f);
    EXPECT_EQ(game->find("Knife")->position(), (Vec2{0, 0}));

    game->frames(1);  // the first 0.02 s step
    const float inertia = 2.0f * (1.0f * 1.0f + 0.25f * 0.25f) / 12.0f;
    EXPECT_NEAR(b->mass(), 2.0f, 1e-6);
    EXPECT_NEAR(b->inertia(), inertia, 1e-6);
    const float w = torque * kStep / inertia * kRadToDeg;  // degrees per second
    EXPECT_NEAR(b->angular_velocity(), w, std::fabs(w) * 1e-5);
    // Gravity is applied to the velocity first and the position then moves by the new velocity.
    // Here vy = 2.25 - 9.81 * 1.15 * 0.02 = 2.0244, so the first step lifts the knife by 0.0405
    // and not by the 0.045 that the launch speed would give.
    const Vec2 v{launch.x, launch.y - kGravity * 1.15f * kStep};
    EXPECT_NEAR(b->velocity().x, v.x, 1e-5);
    EXPECT_NEAR(b->velocity().y, v.y, 1e-5);
    const Object* knife = game->find("Knife");
    EXPECT_NEAR(knife->position().x, v.x * kStep, 1e-5);
    EXPECT_NEAR(knife->position().y, v.y * kStep, 1e-5);
    EXPECT_NEAR(knife->rotation(), w * kStep, 1e-3);

    // Eight frames in all make 0.1333 s, which holds six steps of 0.02. The angular velocity must
    // still equal w: torque kept from the first step would raise it with every further one, and
    // angular damping is 0 in the scene so that nothing lowers it.
    game->frames(6);  // five more steps: the spin keeps, gravity goes on
    EXPECT_FLOAT_EQ(b->angular_velocity(), w);
    EXPECT_NEAR(b->velocity().y, launch.y - 6 * kGravity * 1.15f * kStep, 1e-4);
    EXPECT_NEAR(knife->rotation(), 6 * w * kStep, 1e-2);
}

TEST_F(PhysicsTest, StepLengthFollowsTheClockAtRunTime) {
    auto game = scene({object("Stone", {body(), circle()})});
    // Set after the scene is loaded and before the first frame, so all 50 steps use the new
    // length: 50 * 0.01 * 9.81 = 4.905 units per second downwards.
    game->engine().clock().set_fixed_step(0.01f);
    game->frames(30);  // 0.5 s in 50 steps of 0.01
    EXPECT_NEAR(game->get<Body>("Stone")->velocity().y, -kGravity * 0.5f, 1e-3);
}

TEST_F(PhysicsTest, KinematicBodiesMoveTheirObjectsAndStaticOnesFollowTheirObjects) {
    auto game =
        scene({object("Lift", {body({{"body_type", "kinematic"}, {"velocity", {0, 1}}}), box()}),
               object("Door", {body({{"body_type", "static"}}), box({{"trigger", true}})}, {{"position", {5, 0}}}),
               object("Ball", {flying({0, 0}), circle({{"radius", 0.2}}), probe("Ball")}, {{"position", {-5, 0}}})});
    game->frames(60);
    // One second at 1 unit per second. The tolerance equals one step's travel, 0.02, so a step
    // falling just before or after the last frame does not matter.
    EXPECT_NEAR(game->find("Lift")->position().y, 1.0f, 0.02f);
    // The door's trigger is still ten units from the ball, so nothing may have been logged yet.
    // The door has no probe, which is why the later log holds the ball's line alone.
    EXPECT_TRUE(events().empty());
    game->find("Door")->set_position({-5, 0});  // a script moves the static door over the ball
    game->frames(3);
    EXPECT_EQ(events(), (Log{"Ball:enter Door"}));
}

// ---- events ----

TEST_F(PhysicsTest, ContactAndTriggerEventsArriveOnceInOrder) {
    // The ball touches the gate when its centre is at -0.25 - 0.25 = -0.5, after 0.5 s, and leaves
    // it at 0.5, after 0.7 s. It meets the wall at 3 - 0.25 - 0.25 = 2.5, after 1.1 s, so two
    // seconds cover all three events.
    auto game =
        scene({object("Ball", {flying({5, 0}), circle({{"radius", 0.25}}), probe("Ball")}, {{"position", {-3, 0}}}),
               object("Gate", {box({{"size", {0.5, 2}}, {"trigger", true}}), probe("Gate")}),
               object("Wall", {box({{"size", {0.5, 4}}}), probe("Wall")}, {{"position", {3, 0}}})});
    game->seconds(2);
    // Each event is logged once per side, and the mover's line comes first here. The comparison
    // covers the whole log, so a repeated enter while the ball is still inside the gate would fail
    // it.
    EXPECT_EQ(events(), (Log{"Ball:enter Gate", "Gate:enter Ball", "Ball:exit Gate", "Gate:exit Ball",
                             "Ball:contact Wall", "Wall:contact Ball"}));
}

TEST_F(PhysicsTest, ContactsNameTheBodyAndTriggersNameTheCollidersObject) {
    // Range and Default do not meet, so the fruit's trigger ignores the weapon's own box and the
    // tip, and sees the Blade edge alone. The pairs are spelled with json::array because a braced
    // list of pairs that start with a string would be read as a JSON object.
    fixture.file("project.json", json{{"tags", {"Untagged"}},
                                      {"collision_layers", {"Default", "Blade", "Range"}},
                                      {"no_collisions", json::array({json::array({"Range", "Default"})})}});
    // A weapon: blade on the body's object, a stab tip and a cutting edge as children.
    json weapon =
        object("Weapon", {flying({6, 0}), box({{"size", {0.6, 0.1}}}), probe("Weapon")},
               {{"position", {-3, 0}},
                {"children",
                 {object("Tip", {circle({{"radius", 0.05}}), probe("Tip")}, {{"position", {0.4, 0}}}),
                  object("Edge", {box({{"size", {0.5, 0.05}}, {"trigger", true}, {"layer", "Blade"}}), probe("Edge")},
                         {{"position", {0, 0.1}}})}}});
    auto game =
        scene({weapon,
               object("Fruit", {circle({{"radius", 0.3}, {"trigger", true}, {"layer", "Range"}}), probe("Fruit")},
                      {{"position", {0, 0.1}}}),
               object("Plate", {box({{"size", {0.2, 2}}}), probe("Plate"), {{"type", "Reactor"}, {"action", "none"}}},
                      {{"position", {2, 0}}})});
    // The action "none" changes nothing; this reactor is there to record the contact's velocity,
    // normal and point from the plate's side.
    Reactor* r = game->get<Reactor>("Plate");
    game->seconds(1);
    // The edge has no body of its own, so its events also go to Weapon, which holds the body. In
    // return the fruit is told of the collider's object, Edge, while the plate is told of the
    // body's object, Weapon, although it was the tip that touched.
    EXPECT_EQ(events(),
              (Log{"Edge:enter Fruit", "Weapon:enter Fruit", "Fruit:enter Edge",  //
                   "Edge:exit Fruit", "Weapon:exit Fruit", "Fruit:exit Edge",  //
                   "Tip:contact Plate", "Weapon:contact Plate", "Plate:contact Weapon", "reactor:none Weapon"}));
    // Seen from the plate: the weapon came from the left at 6 units a second.
    EXPECT_NEAR(r->relative_velocity.x, 6.0f, 1e-3);
    EXPECT_NEAR(r->relative_velocity.y, 0.0f, 1e-3);
    // From the plate's side the normal points towards the weapon, so it is negative in x. The
    // touch point is the plate's left face, 2 - 0.1 = 1.9, which the tip reaches when the weapon
    // is at 1.9 - 0.45 = 1.45.
    EXPECT_NEAR(r->normal.x, -1.0f, 1e-3);
    EXPECT_NEAR(r->point.x, 1.9f, 0.02f);
}

TEST_F(PhysicsTest, CollisionLayersThatDoNotMeetNeverCollideOrTrigger) {
    fixture.file("project.json", json{{"tags", {"Untagged"}},
                                      {"collision_layers", {"Default", "Blade", "Range"}},
                                      {"no_collisions", json::array({json::array({"Range", "Default"})})}});
    auto game =
        scene({object("Zone", {box({{"size", {4, 4}}, {"trigger", true}, {"layer", "Range"}}), probe("Zone")}),
               object("Plain", {body({{"gravity_scale", 0}}), circle({{"radius", 0.2}})}, {{"position", {-1, 0}}}),
               object("Sharp", {body({{"gravity_scale", 0}}), circle({{"radius", 0.2}, {"layer", "Blade"}})},
                      {{"position", {1, 0}}}),
               object("Floor", {body({{"body_type", "static"}}), box({{"size", {10, 1}}, {"layer", "Range"}})},
                      {{"position", {0, -5}}}),
               object("Rock", {body(), circle({{"radius", 0.2}})}, {{"position", {-2, -3}}}),
               object("Stud", {body(), circle({{"radius", 0.2}, {"layer", "Blade"}})}, {{"position", {2, -3}}})});
    game->seconds(1.5);
    // Plain overlaps the zone from the start just as Sharp does, but its Default layer does not
    // meet Range. The same layer table governs solid shapes, which the rock and the stud check
    // against the floor.
    EXPECT_EQ(events(), (Log{"Zone:enter Sharp"}));
    EXPECT_LT(game->find("Rock")->position().y, -6.0f);  // fell through the floor
    // The floor's top is at -5 + 0.5 = -4.5, and the stud's radius of 0.2 puts its centre at -4.3.
    EXPECT_NEAR(game->find("Stud")->position().y, -4.3f, 0.05f);  // rests on it
}

// A weapon flies into a paper target's range, sticks in a target (losing its body, becoming
// the target's child) and is carried out of the range by the moving target: one enter, one exit.
TEST_F(PhysicsTest, StuckWeaponCarriedByAMovingObjectKeepsItsTriggerPair) {
    // The cases differ in what carries the stuck weapon: a kinematic body, a dynamic body or an
    // object without one. move_out has to take the target up out of the range without changing x,
    // because the x of the weapon is compared afterwards.
    struct Case {
        const char* name;
        json target_components;
        std::function<void(TestGame&)> move_out;
    };
    const std::vector<Case> cases = {
        {"kinematic target",
         {body({{"body_type", "kinematic"}}), box({{"size", {0.4, 0.4}}})},
         [](TestGame& g) {
             g.get<Body>("Target")->set_velocity({0, 4});
         }},
        // Heavy, so the strike barely pushes it; the weapon's shape joins its body.
        {"dynamic target",
         {body({{"gravity_scale", 0}, {"mass", 1000}}), box({{"size", {0.4, 0.4}}})},
         [](TestGame& g) {
             g.get<Body>("Target")->set_velocity({0, 4});
         }},
        {"bodiless target moved by script",
         {box({{"size", {0.4, 0.4}}})},
         [](TestGame& g) {
             g.find("Target")->set_position({0.5, 5});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp cleared the log for the first case only; without this, lines from the previous
        // case would stand in front of the expected ones.
        hook_log().clear();
        FixtureContent content;
        // As a paper target's range: it sees blades, not the target it stands around.
        content.file("project.json", json{{"tags", {"Untagged"}},
                                          {"collision_layers", {"Default", "Blade", "Range"}},
                                          {"no_collisions", json::array({json::array({"Range", "Default"})})}});
        auto game = TestGame::with_scene(
            content,
            {{"objects",
              {object("Range", {box({{"size", {3, 3}}, {"trigger", true}, {"layer", "Range"}}), probe("Range")}),
               object("Target", c.target_components, {{"position", {0.5, 0}}}),
               object("Weapon",
                      {flying({5, 0}),
                       box({{"size", {0.5, 0.1}}, {"layer", "Blade"}}),
                       {{"type", "Reactor"}, {"label", "weapon"}, {"action", "stick"}}},
                      {{"position", {-3, 0}}})}}});
        // The weapon's front reaches the range's left edge at -1.5 after 0.25 s and the target's
        // left face at 0.3 after 0.61 s, so it is stuck well before this time is up.
        game->seconds(1.5);
        // The strike removes the weapon's body while its shape is inside the range. No exit and
        // second enter may appear, although the shape has changed bodies.
        EXPECT_EQ(events(), (Log{"Range:enter Weapon", "weapon:stick Target"}));
        Object* weapon = game->find("Weapon");
        ASSERT_TRUE(weapon);
        EXPECT_EQ(weapon->parent(), game->find("Target"));
        EXPECT_FALSE(weapon->get<Body>());
        // It rides the target's body, or a carrier of its own when the target has none.
        EXPECT_EQ(weapon->get<BoxCollider>()->attached_body(), game->get<Body>("Target"));
        const Vec2 stuck_at = weapon->position();
        c.move_out(*game);
        // At 4 units per second the target rises 6 units in this time, while the range ends at y =
        // 1.5, so the weapon has left it in the two cases that move by velocity.
        game->seconds(1.5);
        EXPECT_EQ(events(), (Log{"Range:enter Weapon", "weapon:stick Target", "Range:exit Weapon"}));
        EXPECT_GT(weapon->position().y, stuck_at.y + 3.0f);  // it went along
        EXPECT_NEAR(weapon->position().x, stuck_at.x, 1e-4);
    }
}

TEST_F(PhysicsTest, FlippingSolidAndTriggerOrChangingBodiesReportsNothingWhileOverlapping) {
    auto game = scene({object("Zone", {box({{"size", {4, 4}}, {"trigger", true}}), probe("Zone")}),
                       object("Ball", {flying({0, 0}), circle({{"radius", 0.3}}), probe("Ball")})});
    game->frames(3);
    const Log entered{"Zone:enter Ball", "Ball:enter Zone"};
    // An assertion and not an expectation, because the later comparisons mean nothing unless the
    // pair has been entered first.
    ASSERT_EQ(events(), entered);
    Object* ball = game->find("Ball");
    auto* collider = ball->get<CircleCollider>();
    collider->set_trigger(true);  // trigger against trigger
    game->frames(3);
    // Each change is followed by frames of its own, so the world takes it in separately. Changes
    // made within the same frame could cancel out before a step sees them.
    collider->set_trigger(false);
    game->frames(3);
    game->engine().destroy(ball->get<Body>());  // the collider moves to a carrier
    game->frames(3);
    ball->add<Body>()->set_gravity_scale(0.0f);  // and back onto a body
    game->frames(3);
    EXPECT_EQ(events(), entered);
    EXPECT_EQ(collider->attached_body(), ball->get<Body>());
    // The zone reaches 2 units from the origin, so this is a real departure. It also shows that
    // the pair survived the changes above, since an exit is reported to both sides exactly once.
    ball->set_position({10, 0});
    game->frames(3);
    EXPECT_EQ(events(), (Log{"Zone:enter Ball", "Ball:enter Zone", "Zone:exit Ball", "Ball:exit Zone"}));
}

TEST_F(PhysicsTest, LeavingTheWorldInsideATriggerGivesTheAreaAnExit) {
    // Each way of leaving gives the remaining side one exit and the side that left none. That
    // holds for the removed collider too, though the ball itself is still active with its probe.
    struct Case {
        const char* name;
        std::function<void(TestGame&)> leave;
        Log after;
    };
    const std::vector<Case> cases = {
        {"destroyed between frames", [](TestGame& g) { g.engine().destroy(g.find("Ball")); }, {"Zone:exit Ball"}},
        {"switched off", [](TestGame& g) { g.find("Ball")->set_active(false); }, {"Zone:exit Ball"}},
        {"collider removed",
         [](TestGame& g) { g.engine().destroy(g.find("Ball")->get<CircleCollider>()); },
         {"Zone:exit Ball"}},
        {"zone switched off", [](TestGame& g) { g.find("Zone")->set_active(false); }, {"Ball:exit Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hook_log().clear();
        FixtureContent content;
        auto game = TestGame::with_scene(content,
                                         {{"objects",
                                           {object("Zone", {box({{"size", {4, 4}}, {"trigger", true}}), probe("Zone")}),
                                            object("Ball", {flying({0, 0}), circle(), probe("Ball")})}}});
        game->frames(3);
        c.leave(*game);
        game->frames(3);
        Log expected{"Zone:enter Ball", "Ball:enter Zone"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(events(), expected);
    }
}

TEST_F(PhysicsTest, ObjectSwitchedOffInsideATriggerEntersAgainWhenSwitchedOn) {
    auto game = scene({object("Zone", {box({{"size", {4, 4}}, {"trigger", true}}), probe("Zone")}),
                       object("Ball", {flying({0, 0}), circle()})});
    game->frames(3);
    // Switching off ends the pair, so the return counts as a new entry even though the ball never
    // moved. The ball has no probe; the log holds the zone's side.
    game->find("Ball")->set_active(false);
    game->frames(3);
    game->find("Ball")->set_active(true);
    game->frames(3);
    EXPECT_EQ(events(), (Log{"Zone:enter Ball", "Zone:exit Ball", "Zone:enter Ball"}));
}

TEST_F(PhysicsTest, DestroyedFromItsOwnEnterTheOtherSideStillGetsTheExit) {
    auto game =
        scene({object("Zone", {box({{"size", {4, 4}}, {"trigger", true}}),
                               probe("Zone"),
                               {{"type", "Reactor"}, {"label", "zone"}, {"on", "enter"}, {"action", "destroy"}}}),
               object("Ball", {flying({0, 0}), circle(), probe("Ball")})});
    game->frames(3);
    // The ball is marked in the zone's handler: it hears nothing more, the zone hears it leave.
    EXPECT_EQ(events(), (Log{"Zone:enter Ball", "zone:destroy Ball", "Zone:exit Ball"}));
    EXPECT_FALSE(game->find("Ball"));
}

// Box2D aborts on structural changes during its step; handlers make them all the time.
TEST_F(PhysicsTest, ChangesMadeInsideHandlersApplyAfterTheStep) {
    // A row is one reaction by the ball to its first contact, the object it acts on, and a check
    // that runs after one second of play. Some checks run more frames to show that the changed
    // world goes on working.
    struct Case {
        const char* action;
        const char* target;  // "" for the other party
        json wall;  // the wall's components besides its probe
        std::function<void(TestGame&)> check;
    };
    // Made with json::array because a probe is appended to a copy for each case, which needs an
    // array. The second wall has a static Body, as make_dynamic needs one to change.
    const json solid_wall = json::array({box({{"size", {0.5, 3}}})});
    const json body_wall = json::array({body({{"body_type", "static"}}), box({{"size", {0.5, 3}}})});
    const std::vector<Case> cases = {
        {"destroy", "", solid_wall, [](TestGame& g) { EXPECT_FALSE(g.find("Wall")); }},
        {"destroy_body", "Ball", solid_wall,
         [](TestGame& g) {
             EXPECT_FALSE(g.find("Ball")->get<Body>());
             const Vec2 p = g.find("Ball")->position();
             g.frames(30);
             EXPECT_EQ(g.find("Ball")->position(), p);
         }},
        {"make_static", "Ball", solid_wall,
         [](TestGame& g) {
             EXPECT_EQ(g.get<Body>("Ball")->type(), BodyType::Static);
             // Turning static also clears the velocity; the ball was flying at 4 units per second.
             EXPECT_EQ(g.get<Body>("Ball")->velocity(), (Vec2{0, 0}));
         }},
        {"make_dynamic", "", body_wall,
         [](TestGame& g) {
             g.frames(30);
             EXPECT_LT(g.find("Wall")->position().y, -0.5f);  // it falls now
         }},
        {"add_body", "", solid_wall,
         [](TestGame& g) {
             // An assertion inside a lambda returns from the lambda alone, which here protects the
             // lines below it from a null pointer; the loop over the cases goes on.
             ASSERT_TRUE(g.get<Body>("Wall"));
             g.frames(30);
             EXPECT_LT(g.find("Wall")->position().y, -0.5f);
         }},
        {"trigger_on", "", solid_wall,
         [](TestGame& g) {
             EXPECT_TRUE(g.get<BoxCollider>("Wall")->trigger());
             // The strike on the solid wall used up the ball's flight, so it is sent again.
             // Reaching x = 2 means it passed the wall, whose right face is at 0.25.
             g.get<Body>("Ball")->set_velocity({4, 0});
             g.frames(60);
             EXPECT_GT(g.find("Ball")->position().x, 2.0f);  // straight through
         }},
        {"deactivate", "Ball", solid_wall,
         [](TestGame& g) {
             EXPECT_FALSE(g.find("Ball")->active());
             const Vec2 p = g.find("Ball")->position();
             g.frames(30);
             EXPECT_EQ(g.find("Ball")->position(), p);
         }},
        {"spawn", "Spare", solid_wall,
         [](TestGame& g) {
             Object* copy = g.get<Reactor>("Ball")->spawned.get();
             ASSERT_TRUE(copy);
             const float y = copy->position().y;
             g.frames(30);
             EXPECT_LT(copy->position().y, y - 0.5f);  // the copy's body fell
         }},
        {"stick", "", solid_wall,
         [](TestGame& g) {
             EXPECT_EQ(g.find("Ball")->parent(), g.find("Wall"));
             // The wall has no Body, so the stuck ball's collider has none to report.
             EXPECT_EQ(g.get<CircleCollider>("Ball")->attached_body(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        hook_log().clear();
        FixtureContent content;
        json wall = c.wall;
        wall.push_back(probe("Wall"));
        json reactor = {{"type", "Reactor"}, {"label", "ball"}, {"action", c.action}};
        // The key is left out for an empty target, and the reactor then acts on the object it
        // touched.
        if (*c.target) reactor["target"] = c.target;
        auto game = TestGame::with_scene(
            content,
            {{"objects",
              {object("Ball", {flying({4, 0}), circle({{"radius", 0.25}}), reactor}, {{"position", {-2, 0}}}),
               object("Wall", wall), object("Spare", {body(), circle()}, {{"active", false}, {"position", {0, 5}}})}}});
        // The ball meets the wall at x = -0.5 after 1.5 / 4 = 0.375 s, which leaves about 0.6 s
        // for the change to take effect before the check.
        game->seconds(1);
        // One reaction per case: the handler must have run, and must not run again for the same
        // touch.
        EXPECT_EQ(game->get<Reactor>("Ball")->reactions, 1);
        EXPECT_EQ(game->errors(), std::vector<std::string>{});
        c.check(*game);
    }
}

// ---- bodies and joints at run time ----

TEST_F(PhysicsTest, BodiesAddedAndRemovedAtRunTime) {
    auto game = scene({object("Floor", {box({{"size", {10, 0.5}}})}), object("Crate", {box()}, {{"position", {0, 2}}}),
                       object("Ball", {circle({{"radius", 0.25}})}, {{"position", {0, 4}}})});
    game->frames(10);
    EXPECT_EQ(game->find("Crate")->position(), (Vec2{0, 2}));  // no body: it stays
    // Taken while no object has a Body, so it counts the three carriers of the bodiless colliders:
    // floor, crate and ball. It is compared at the end, next to the final count.
    const std::size_t bodies = game->engine().physics().box2d_body_count();
    game->find("Crate")->add<Body>();
    game->seconds(2);
    // The floor's half height of 0.25 plus the crate's half height of 0.5 gives 0.75. The ball
    // later rests on the crate's top at 1.25 with its radius of 0.25, so at 1.5.
    EXPECT_NEAR(game->find("Crate")->position().y, 0.75f, 0.03f);  // landed on the floor
    game->engine().destroy(game->get<Body>("Crate"));
    game->find("Ball")->add<Body>();
    game->seconds(2);
    // The crate stays where it was and the ball lands on it.
    EXPECT_NEAR(game->find("Crate")->position().y, 0.75f, 0.03f);
    EXPECT_NEAR(game->find("Ball")->position().y, 1.5f, 0.03f);
    game->engine().destroy(game->find("Ball"));
    game->frames(1);
    // Left: the floor's and the crate's carriers; nothing of the ball or the crate's body.
    EXPECT_EQ(bodies, 3u);
    EXPECT_EQ(game->engine().physics().box2d_body_count(), 2u);
}

TEST_F(PhysicsTest, BodiesPastTheLimitWaitWithoutOneUntilThereIsRoom) {
    // Spawned at run time, as halves and cannon balls are; a scene's file is held to 256.
    auto game = scene({object("Floor", {box({{"size", {10, 0.5}}})}), object("Ball", {body()}, {{"active", false}})});
    // The template has a Body but no collider, so the copies cannot push each other or land on the
    // floor. The integer division lays them out in rows of ten: number 1029 goes to x = 9, y = 1 +
    // 102 = 103.
    std::vector<Object*> spawned;
    for (int i = 0; i < 1030; ++i) {
        Object* o = game->engine().instantiate(*game->find("Ball"),
                                               Vec2{static_cast<float>(i % 10), 1.0f + static_cast<float>(i / 10)});
        // Named before it is switched on, so the error about the limit carries this copy's own
        // name and not the template's.
        o->name = "Ball" + std::to_string(i);
        o->set_active(true);
        spawned.push_back(o);
    }
    game->frames(2);
    EXPECT_EQ(game->engine().physics().box2d_body_count(), 1u + 1024u);  // the floor's carrier and 1024
    // Six copies, 1024 to 1029, are left without a body, but a single error is reported, for the
    // first of them.
    ASSERT_EQ(game->errors().size(), 1u);
    EXPECT_EQ(game->errors()[0], "object \"Ball1024\": more than 1024 bodies at once; it waits without one until "
                                 "others go");
    EXPECT_EQ(spawned[1029]->position(), (Vec2{9, 103}));  // no body, so no fall
    // Ten places are freed for six waiting copies, so the last one must get its body as well.
    for (int i = 0; i < 10; ++i) game->engine().destroy(spawned[static_cast<std::size_t>(i)]);
    game->frames(2);
    EXPECT_LT(spawned[1029]->position().y, 103.0f);  // room made: it has a body and falls
    EXPECT_EQ(game->errors().size(), 1u);
}

TEST_F(PhysicsTest, HingeHoldsUntilRemoved) {
    // Both cases hinge at the same spot, once against the world and once against a static body, so
    // one set of checks serves both.
    struct Case {
        const char* name;
        json extra;  // besides the pendulum
        json hinge;
    };
    const std::vector<Case> cases = {
        {"anchored to the world", json::array(), {{"type", "HingeJoint"}, {"anchor", {-1, 0}}}},
        {"connected to a body",
         json::array({object("Post", {body({{"body_type", "static"}})})}),
         {{"type", "HingeJoint"}, {"anchor", {-1, 0}}, {"connected_body", "Post"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureContent content;
        json objects = c.extra;
        // The anchor is given relative to the bob, so (1, 0) + (-1, 0) puts the pivot at the world
        // origin. The bob's distance from the pivot is then the length of its position, 1 for as
        // long as the hinge holds.
        objects.push_back(object("Bob", {body(), circle({{"radius", 0.1}}), c.hinge}, {{"position", {1, 0}}}));
        auto game = TestGame::with_scene(content, {{"objects", objects}});
        game->seconds(1);
        Object* bob = game->find("Bob");
        EXPECT_TRUE(game->get<HingeJoint>("Bob")->holding());
        EXPECT_NEAR(bob->position().length(), 1.0f, 0.01f);
        EXPECT_LT(bob->position().y, -0.1f);  // it swung down
        game->engine().destroy(game->get<HingeJoint>("Bob"));
        game->seconds(1);
        EXPECT_GT(bob->position().length(), 3.0f);  // let go, it fell
        EXPECT_EQ(game->errors(), std::vector<std::string>{});
    }
}

// ---- shapes and drawing ----

TEST_F(PhysicsTest, ScaleAppliesToShapesAndAShapeScaledToNothingIsLeftOut) {
    // A scale can be a pair or one number for both axes. The floor becomes 10 wide and 0.5 high,
    // and the ball's radius 0.25 * 2 = 0.5.
    auto game = scene({object("Floor", {box({{"size", {1, 1}}})}, {{"scale", {10, 0.5}}}),
                       object("Ball", {body(), circle({{"radius", 0.25}})}, {{"position", {0, 3}}, {"scale", 2}}),
                       object("Dust", {body(), box()}, {{"position", {3, 3}}, {"scale", 0}})});
    game->seconds(2);
    EXPECT_NEAR(game->find("Ball")->position().y, 0.75f, 0.03f);  // 0.25 floor half height + 0.5 radius
    EXPECT_LT(game->find("Dust")->position().y, -10.0f);  // no shape: it fell through
    // The scale is written straight into the local transform with no call to the collider, so the
    // world has to notice the new scale by itself and build the shape that was left out.
    game->find("Dust")->local().scale = {1, 1};
    game->find("Dust")->set_position({3, 3});
    // Two seconds of falling have left the body at nearly 20 units per second downwards, which
    // setting the position does not clear.
    game->get<Body>("Dust")->set_velocity({0, 0});
    game->find("Floor")->local().scale = {20, 0.5};
    game->seconds(2);
    EXPECT_NEAR(game->find("Dust")->position().y, 0.75f, 0.03f);  // rebuilt at full size, lands on the wider floor
}

TEST_F(PhysicsTest, DrawPoseInterpolatesDynamicBodiesBetweenSteps) {
    auto game = scene({object("Ball", {flying({1, 0}), circle()},
                              {{"children", {object("Flag", json::array(), {{"position", {0, 1}}})}}}),
                       object("Rock", {body({{"body_type", "static"}}), box()}, {{"position", {5, 0}}})});
    const PhysicsWorld& physics = game->engine().physics();
    // draw_pose writes the position and rotation through these. They are read after a true result
    // alone.
    Vec2 p;
    float r = 0;
    game->frames(2);  // t = 1/30: one step at 0.02, two thirds of the way to the next
    ASSERT_TRUE(physics.draw_pose(*game->find("Ball"), p, r));
    // The drawn position lies between the last two steps, not ahead of them. At t = 0.0333 the
    // time since the step is 0.0133, or 2/3 of a step, so the ball is drawn 2/3 of the way from 0
    // to 0.02.
    EXPECT_NEAR(p.x, 0.02f * 2.0f / 3.0f, 1e-5);
    // The flag has no body but is a child of the ball, so it follows the ball's interpolated pose
    // with its own offset of 1 in y.
    ASSERT_TRUE(physics.draw_pose(*game->find("Flag"), p, r));
    EXPECT_NEAR(p.x, 0.02f * 2.0f / 3.0f, 1e-5);
    EXPECT_NEAR(p.y, 1.0f, 1e-5);
    EXPECT_FALSE(physics.draw_pose(*game->find("Rock"), p, r));
    game->frames(1);  // t = 0.05: steps at 0.02 and 0.04, half way on
    ASSERT_TRUE(physics.draw_pose(*game->find("Ball"), p, r));
    // Half way from 0.02 to 0.04, the positions after the first and second step.
    EXPECT_NEAR(p.x, 0.03f, 1e-5);
}

// ---- content checks ----

TEST_F(PhysicsTest, BadShapesLayersAndHingesAreReportedOnceAndNeverReachBox2D) {
    // One faulty component and the exact text reported for it. The nine-point outline also has
    // three points on one line, yet the count is the error expected. In the dented outline,
    // points[0] and points[3] lie on opposite sides of the edge from (2, 0) to (1, 0.5), with
    // cross products 1 and -2.
    struct Case {
        json component;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"type", "PolygonCollider"}, {"points", {{0, 0}, {1, 0}}}},
         "PolygonCollider.points: expected 3 to 8 points, got 2"},
        {{{"type", "PolygonCollider"},
          {"points", {{0, 0}, {1, 0}, {2, 0.5}, {2, 1}, {1.5, 1.5}, {1, 2}, {0, 2}, {-1, 1}, {-0.5, 0.2}}}},
         "PolygonCollider.points: expected 3 to 8 points, got 9"},
        {{{"type", "PolygonCollider"}, {"points", {{0, 0}, {2, 0}, {1, 0.5}, {2, 2}, {0, 2}}}},
         "PolygonCollider.points: expected a convex outline with its points in order around it, but points[3] lies on "
         "the other side of the edge from points[1] to points[2]"},
        {{{"type", "PolygonCollider"}, {"points", {{0, 0}, {2, 0}, {0, 2}, {2, 2}}}},
         "PolygonCollider.points: expected a convex outline with its points in order around it, but points[3] lies on "
         "the other side of the edge from points[1] to points[2]"},
        {{{"type", "PolygonCollider"}, {"points", {{0, 0}, {1, 0}, {2, 0}}}},
         "PolygonCollider.points: expected a convex outline, but points[2] lies on the line from points[0] to "
         "points[1]"},
        {{{"type", "PolygonCollider"}, {"points", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}}},
         "PolygonCollider.points: expected different points, but points[1] and points[2] are the same"},
        {{{"type", "PolygonCollider"}}, "PolygonCollider.points: expected 3 to 8 points, got 0"},
        {{{"type", "BoxCollider"}, {"size", {0, 1}}},
         "BoxCollider.size: expected a width and a height above 0, got [0, 1]"},
        {{{"type", "CircleCollider"}, {"radius", -1}}, "CircleCollider.radius: expected a number above 0, got -1"},
        {{{"type", "CircleCollider"}, {"layer", "Nope"}},
         "CircleCollider.layer: unknown collision layer \"Nope\" (content/project.json lists \"Default\", \"Blade\", "
         "\"Range\")"},
        {{{"type", "HingeJoint"}}, "HingeJoint: needs a Body on the same object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FixtureContent content;
        json components = {c.component};
        // Colliders get a Body so that the shape itself is the one fault; the hinge goes without
        // because the missing Body is its fault.
        if (c.component["type"] != "HingeJoint") components.push_back(body());
        auto game = TestGame::with_scene(
            content, {{"objects", {object("Holder", json::array(), {{"children", {object("Piece", components)}}})}}});
        game->frames(10);  // a bad shape handed to Box2D would abort here
        // Ten frames hold several steps, so an error repeated at each attempt to build the shape
        // would show up here as extra entries. The child object is named by its path from the
        // root.
        EXPECT_EQ(game->errors(), std::vector<std::string>{"object \"Holder/Piece\": " + c.error});
        std::vector<std::string> checked;
        // Called on the parent, so it must go down into the children to find the fault. It puts
        // the file name it is given in front of the same message.
        validate_physics(*game->find("Holder"), game->engine().content().project(), "content/scenes/Main.json",
                         checked);
        EXPECT_EQ(checked, std::vector<std::string>{"content/scenes/Main.json: object \"Holder/Piece\": " + c.error});
        // The content check finds it too, though it never lets anything join the world.
        const auto problems = check_content(content.root(), test_registry());
        ASSERT_EQ(problems.size(), 1u);
        // Compared by its ending, since the text in front depends on where the fixture keeps its
        // content.
        EXPECT_TRUE(problems[0].ends_with("scenes/Main.json: object \"Holder/Piece\": " + c.error)) << problems[0];
    }
}

TEST_F(PhysicsTest, ConvexPolygonsInEitherOrderAreAccepted) {
    // The second outline is the first one in reverse, so both directions round the shape are
    // covered. The third is a thin blade with a pointed tip, 0.1 high, whose corners are close
    // together but still distinct.
    for (const std::vector<Vec2>& points :
         {std::vector<Vec2>{{0, 0}, {1, 0}, {0.5f, 1}}, std::vector<Vec2>{{0.5f, 1}, {1, 0}, {0, 0}},
          std::vector<Vec2>{{-0.5f, -0.05f}, {0.4f, -0.05f}, {0.5f, 0}, {0.4f, 0.05f}, {-0.5f, 0.05f}}})
        EXPECT_EQ(PolygonCollider::validate(points), "");
    auto game =
        scene({object("Floor", {box({{"size", {10, 1}}})}),
               object("Wedge", {body(), {{"type", "PolygonCollider"}, {"points", {{-0.5, 0}, {0.5, 0}, {0, 1}}}}},
                      {{"position", {0, 2}}})});
    game->seconds(2);
    // The wedge's base is at y = 0 in its own coordinates, so the object comes to rest at the
    // height of the floor's top, 0.5.
    EXPECT_NEAR(game->find("Wedge")->position().y, 0.5f, 0.03f);
    EXPECT_TRUE(game->errors().empty());
}

TEST_F(PhysicsTest, PolygonSetAtRunTimeIsCheckedAndReported) {
    auto game = scene({object("Piece", {body(), {{"type", "PolygonCollider"}, {"points", {{0, 0}, {1, 0}, {0, 1}}}}})});
    game->frames(2);
    // A valid outline is replaced with two points while the game runs, which the checks made at
    // loading cannot catch.
    game->get<PolygonCollider>("Piece")->set_points({{0, 0}, {1, 1}});
    game->frames(2);
    EXPECT_EQ(game->errors(),
              std::vector<std::string>{"object \"Piece\": PolygonCollider.points: expected 3 to 8 points, got 2"});
}

// Box2D aborts the process on a non-finite value: whatever game code asks for, a body is
// never handed one, and keeps moving by the values it had.
TEST_F(PhysicsTest, NonFiniteOrRunawayValuesNeverReachTheWorld) {
    auto game = scene({object("Ball", {body(), box()}),
                       object("Wall", {body({{"body_type", "static"}}), box()}, {{"position", {5, 0}}})});
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity, NaN and a huge finite number go in through the velocity, spin, force, torque,
    // impulse and position calls, so no single entry point can be left unguarded.
    Body* b = game->get<Body>("Ball");
    b->set_velocity({inf, 1e30f});
    b->set_angular_velocity(std::nanf(""));
    b->add_force({-inf, 0});
    b->add_torque(inf);
    b->add_impulse({0, std::nanf("")});
    game->find("Wall")->set_position({-inf, 0});
    game->frames(3);
    const Vec2 p = game->find("Ball")->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Exactly 0, since no part of the refused values may leak in. The velocity is refused as a
    // whole: had the 1e30 in y been kept, the ball would not be below its start.
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_LT(p.y, 0.0f);  // gravity still acts
}
