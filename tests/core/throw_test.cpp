// The throw gesture: aiming with a drag, the launch numbers, the fresh weapon set and
// the throw sounds.

#include "core/god.h"
#include "core/throw.h"
#include "level_fixture.h"
#include "platform/animation/animator.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"

#include <gtest/gtest.h>

#include <set>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// A weapon set as the levels hold one: the gesture, its arrow and mask, and the weapon,
// side by side under the set's root so the weapon outlives the gesture. Weapons sit on a
// collision layer that does not meet itself: the fresh set's weapon hangs exactly where
// the thrown one sets off, and would knock it otherwise.
const char* kSetTemplate = R"({"object": {"name": "Katana Set", "children": [
    {"id": "pointer", "name": "Pointer", "components": [
        {"type": "Pointer", "points": "arrow", "pointmask": "mask", "weapon": "weapon", "boost": 2.25, "configuration": -3.85}]},
    {"id": "arrow", "name": "Arrow", "active": false},
    {"id": "mask", "name": "Mask", "active": false},
    {"id": "weapon", "name": "Weapon", "components": [
        {"type": "Body", "angular_damping": 0, "mass": 1},
        {"type": "BoxCollider", "size": [1.2, 0.2], "layer": "Blade"},
        {"type": "Animator", "animations": "display"}]}
]}})";

// w7 and s2 sit at the ends of their lists and are not among the clips that the evenness test
// expects to hear, so each list is one longer than the set of names drawn from it.
json whoosh_object() {
    return {{"id", "whoosh"},
            {"name", "Whoosh"},
            {"components",
             {{{"type", "Whoosh"},
               {"library", {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7"}},
               {"shuriken", {"s0", "s1", "s2"}}},
              {{"type", "SoundSource"}}}}};
}

// The scene's set; its fresh copies come from the content template, or from `pattern`,
// a wired copy kept switched off in the scene.
json set_instance(float boost, float configuration, bool spinning = false, const char* pattern = nullptr) {
    // The "set" keys reach into the template as child/Component.field. The template leaves god and
    // whs unwired, so they are supplied here, along with the tuning. The fresh set's source is
    // either a template reference or the id of an object in the scene.
    return {{"template", "katana_set"},
            {"name", "Katana Set"},
            {"position", {-6, -1}},
            {"set",
             {{"Pointer/Pointer.god", "god"},
              {"Pointer/Pointer.whs", "whoosh"},
              {"Pointer/Pointer.fullset", pattern ? json(pattern) : json{{"template", "katana_set"}}},
              {"Pointer/Pointer.boost", boost},
              {"Pointer/Pointer.configuration", configuration},
              {"Pointer/Pointer.s", spinning}}}};
}

// The pattern names itself as its own fullset, so a copy of it can leave a further copy. It has no
// boost, configuration or whs of its own, and it stands at (20, 20), so whatever a fresh set shows
// of these must have come from the used gesture.
json pattern_instance() {
    return {
        {"template", "katana_set"}, {"id", "pattern"},
        {"name", "Set Pattern"},    {"position", {20, 20}},
        {"active", false},          {"set", {{"Pointer/Pointer.god", "god"}, {"Pointer/Pointer.fullset", "pattern"}}}};
}

// Each test calls play() to build its level, and may call it again in a loop to start over with
// other tuning. Tests that look at the thrown blade go through `weapon`, because after a throw the
// name "Weapon" fits more than one object.
class ThrowTest : public ::testing::Test {
protected:
    void play(int knives = 3, float boost = 2.25f, float configuration = -3.85f, bool spinning = false,
              bool from_pattern = false) {
        // On a repeated play() the old game has to go before the content it was started on is
        // replaced.
        game.reset();
        fixture = std::make_unique<FixtureContent>();
        fixture->file("templates/katana_set.json", kSetTemplate);
        // The template's collider names the layer "Blade", so the project must declare it, and the
        // pair Blade/Blade is listed as not colliding. The pair is wrapped in json::array because
        // plain nested braces of two strings would turn into an object {"Blade": "Blade"}.
        fixture->file("project.json", json{{"tags", {"Untagged", "Player", "Fruit", "Katana"}},
                                           {"draw_layers", {"Background", "Default", "Katana", "Trigger", "UI"}},
                                           {"collision_layers", {"Default", "Blade", "Range"}},
                                           {"no_collisions", json::array({json::array({"Blade", "Blade"})})}});
        json objects = json::array(
            {whoosh_object(), set_instance(boost, configuration, spinning, from_pattern ? "pattern" : nullptr)});
        if (from_pattern) objects.push_back(pattern_instance());
        game = start_level(*fixture, 7, {{"level", 6}}, {{"knifecount", knives}}, objects);
        // Taken before any throw, while the blade of the set in play is still the one the name
        // finds.
        weapon = game->get<Body>("Weapon");
        god_of(*game).allow = true;
    }
    // Counts gestures that can still be used: a switched-off pattern and an object already marked
    // for destruction are left out, so after a throw the result is 1 with a fresh set and 0
    // without.
    int gestures() const {
        int n = 0;
        for (const auto& o : game->engine().objects())
            if (o && !o->pending_destroy() && o->get<Pointer>() && o->active()) ++n;
        return n;
    }
    // The torque of the throw, from the spin one physics step gave the weapon.
    float torque_seen() {
        // Two frames let the physics step that applies the torque run. The spin is converted to
        // radians per second, and torque = inertia * spin / step length. This works because the
        // template's angular damping is 0: any damping would shrink the spin and the torque
        // computed from it.
        game->frames(2);
        return weapon->angular_velocity() * kDegToRad * weapon->inertia() / game->engine().clock().fixed_step();
    }

    // Members are destroyed in reverse order, so the game goes before the content it runs on. Keep
    // the fixture declared first.
    std::unique_ptr<FixtureContent> fixture;
    std::unique_ptr<TestGame> game;
    Ref<Body> weapon;
};

}  // namespace

TEST_F(ThrowTest, TheWeaponHangsStillUntilTheThrow) {
    play();
    EXPECT_EQ(weapon->type(), BodyType::Static);
    game->seconds(1.0);
    EXPECT_FLOAT_EQ(weapon->object().position().y, -1.0f);
}

TEST_F(ThrowTest, DragAimsAndTheReleaseLaunchesWithVelocityAndOneStepOfTorque) {
    struct Case {
        Vec2 to;
        float boost, configuration;
        Vec2 velocity;
        float torque;
    };
    // The velocity is the drag offset times boost: (2, 1) * 2.25 = (4.5, 2.25), and (2, 1) * 3.75
    // = (7.5, 3.75). The second case mirrors the drag, which turns the spin the other way, though
    // not by the same amount.
    const Case cases[] = {
        {{2, 1}, 2.25f, -3.85f, {4.5f, 2.25f}, -16.5336f},
        {{-2, 1}, 2.25f, -3.85f, {-4.5f, 2.25f}, 10.7275f},
        {{2, 1}, 3.75f, -45.0f, {7.5f, 3.75f}, -174.2767f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to.x) + " " + std::to_string(c.boost));
        play(3, c.boost, c.configuration);
        game->session().drag({0, 0}, c.to, 4);
        ASSERT_TRUE(weapon);
        EXPECT_EQ(weapon->type(), BodyType::Dynamic);
        EXPECT_FLOAT_EQ(weapon->gravity_scale(), 1.15f);
        // Velocity is compared before torque_seen() is called, since that runs frames in which
        // gravity changes the y part.
        EXPECT_NEAR(weapon->velocity().x, c.velocity.x, 5e-5);
        EXPECT_NEAR(weapon->velocity().y, c.velocity.y, 5e-5);
        // Two separate checks: the formula by itself, then the spin the body really received. A
        // torque applied for two steps would pass the first and come out double in the second.
        EXPECT_NEAR(Pointer::torque_for(c.to, c.boost, c.configuration), c.torque, 5e-5);
        EXPECT_NEAR(torque_seen(), c.torque, 2e-5 * std::abs(c.torque));
        EXPECT_EQ(weapon->object().get<Animator>(), nullptr);  // its idle sway is gone for good
    }
}

TEST_F(ThrowTest, ArrowStaysWhereTheTouchBeganAndTheMaskFollowsBothTurningAlongTheAim) {
    play();
    game->session().down({1, 1});
    game->frames(1);
    Object* arrow = game->find("Arrow");
    Object* mask = game->find("Mask");
    EXPECT_TRUE(arrow->active());
    EXPECT_TRUE(mask->active());
    game->session().move({3, 2});
    game->frames(1);
    EXPECT_NEAR(arrow->position().x, 1.0f, 1e-4);
    EXPECT_NEAR(arrow->position().y, 1.0f, 1e-4);
    EXPECT_NEAR(mask->position().x, 3.0f, 1e-4);
    EXPECT_NEAR(mask->position().y, 2.0f, 1e-4);
    EXPECT_NEAR(arrow->z(), 0.0f, 1e-4);
    // The aim is the direction from the touch at (1, 1) to the finger at (3, 2), an offset of (2,
    // 1), or about 26.6 degrees.
    const float aim = std::atan2(1.0f, 2.0f) * kRadToDeg;
    EXPECT_NEAR(arrow->rotation(), aim, 1e-3);
    EXPECT_NEAR(mask->rotation(), aim, 1e-3);
    god_of(*game).allow = false;  // the menu opens mid-drag
    game->frames(1);
    EXPECT_FALSE(arrow->active());
    game->session().up();
    game->frames(2);
    EXPECT_EQ(weapon->type(), BodyType::Static);  // a release while play is held is ignored
    // The ignored release costs no weapon either.
    EXPECT_EQ(god_of(*game).knifecount, 3);
}

TEST_F(ThrowTest, ATouchWithoutAMoveDropsTheWeaponWithoutSpeedOrSpin) {
    play();
    game->session().down({1, 1});
    game->frames(1);
    game->session().up();
    game->frames(1);
    EXPECT_EQ(weapon->type(), BodyType::Dynamic);
    EXPECT_EQ(weapon->velocity(), (Vec2{0, 0}));
    // A zero offset gives zero launch speed and zero spin. The frames run inside torque_seen()
    // also give gravity time to act, which the check after it relies on.
    EXPECT_FLOAT_EQ(torque_seen(), 0.0f);
    EXPECT_LT(weapon->velocity().y, 0.0f);  // it falls
}

TEST_F(ThrowTest, EachThrowLeavesAFreshSetAtTheGesturesPlaceUntilTheLastWeapon) {
    for (bool from_pattern : {false, true}) {
        SCOPED_TRACE(from_pattern ? "pattern in the scene" : "content template");
        play(3, 3.25f, -7.5f, false, from_pattern);
        game->session().drag({0, 0}, {2, 1}, 3);
        game->frames(1);
        EXPECT_EQ(god_of(*game).knifecount, 2);
        EXPECT_EQ(text_of(*game, "Knives Text"), "2");
        EXPECT_EQ(gestures(), 1);
        // The fresh set stands where the used gesture stood, its weapon hanging still.
        Pointer* fresh = nullptr;
        // Looked up by component and not by name, since the used set and the pattern have the same
        // parts.
        for (const auto& o : game->engine().objects())
            if (o && o->active() && !o->pending_destroy() && o->get<Pointer>()) fresh = o->get<Pointer>();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NEAR(fresh->object().position().x, -6.0f, 1e-5);
        EXPECT_NEAR(fresh->object().position().y, -1.0f, 1e-5);
        // Both the template and the pattern hold 2.25, so 3.25 shows that the tuning was carried
        // over from the used gesture.
        EXPECT_FLOAT_EQ(fresh->boost, 3.25f);
        EXPECT_EQ(weapon->type(), BodyType::Dynamic);
        // Each fresh set throws in its turn, and the one before the last leaves another.
        std::vector<Ref<Body>> weapons{weapon};
        // The first throw took the count from 3 to 2; these two take it to 1 and then 0.
        for (int left = 1; left >= 0; --left) {
            Ref<Body> next;
            // Thrown blades are Dynamic by now, so the Static one belongs to the set that is
            // waiting.
            for (const auto& o : game->engine().objects())
                if (o && o->active() && o->name == "Weapon" && o->get<Body>()->type() == BodyType::Static)
                    next = o->get<Body>();
            ASSERT_TRUE(next);
            game->session().drag({0, 0}, {-2, 1}, 3);
            game->frames(2);
            EXPECT_EQ(god_of(*game).knifecount, left);
            EXPECT_EQ(next->type(), BodyType::Dynamic);
            EXPECT_NEAR(next->velocity().x, -6.5f, 5e-5);  // tuned, and not knocked by the next set
            // -2 * 3.25 = -6.5 above confirms the carried boost in flight. A new gesture appears
            // while weapons remain, and the throw that brings the count to 0 leaves none.
            EXPECT_EQ(gestures(), left > 0 ? 1 : 0);
            // One sound per throw: 3 - 1 = 2 after the second and 3 after the third, so the fresh
            // sets are wired to the whoosh object too.
            EXPECT_EQ(game->sounds().size(), static_cast<std::size_t>(3 - left));
        }
        EXPECT_FALSE(god_of(*game).allow);  // the out-of-weapons check holds play
        if (from_pattern) {
            EXPECT_FALSE(game->find("Set Pattern")->active());  // the pattern stays put
        }
    }
}

TEST_F(ThrowTest, OnlyTheFirstFingerAimsAndThrows) {
    play();
    Input& input = game->engine().input();
    // Input takes screen positions, so world points are converted first.
    const Vec2 a = game->session().to_screen({0, 0});
    input.finger_down(10, a);
    game->frames(1);
    input.finger_down(11, game->session().to_screen({-3, -3}));
    game->frames(1);
    // Finger 11 travels from (-3, -3) to (-4, 2). Had its offset (-1, 5) been used, the launch
    // would be (-2.25, 11.25) instead of the (4.5, 2.25) expected from finger 10.
    input.finger_move(11, game->session().to_screen({-4, 2}));
    input.finger_move(10, game->session().to_screen({2, 1}));
    game->frames(1);
    input.finger_up(11, game->session().to_screen({-4, 2}));
    game->frames(2);
    EXPECT_EQ(weapon->type(), BodyType::Static);
    input.finger_up(10, game->session().to_screen({2, 1}));
    game->frames(1);
    EXPECT_EQ(weapon->type(), BodyType::Dynamic);
    EXPECT_NEAR(weapon->velocity().x, 4.5f, 5e-5);
    EXPECT_NEAR(weapon->velocity().y, 2.25f, 5e-5);
}

TEST_F(ThrowTest, TheThrowSoundComesFromTheListOfItsKind) {
    for (bool spinning : {false, true}) {
        SCOPED_TRACE(spinning);
        play(3, 2.25f, -3.85f, spinning);
        game->session().drag({0, 0}, {2, 1}, 3);
        ASSERT_EQ(game->sounds().size(), 1u);
        // The clip's first letter tells the list: w for library, s for shuriken.
        EXPECT_EQ(game->sounds()[0][0], spinning ? 's' : 'w');
    }
}

TEST_F(ThrowTest, WhooshDrawsEvenlyAmongTheClipsItUses) {
    play();
    Whoosh* whoosh = game->get<Whoosh>("Whoosh");
    std::map<std::string, int> seen;
    // 700 draws over seven clips and 200 over two both average 100 per clip. The spread is below
    // 10, so the floor of 60 leaves ample room for chance.
    for (int i = 0; i < 700; ++i) whoosh->Active();
    for (int i = 0; i < 200; ++i) whoosh->Active2();
    for (const std::string& clip : game->sounds()) ++seen[clip];
    std::set<std::string> clips;
    for (const auto& [clip, n] : seen) {
        clips.insert(clip);
        EXPECT_GT(n, 60) << clip;  // about 100 each
    }
    // The loop above sees just the clips that sounded; comparing the whole set catches one that
    // was not drawn at all, or one that should not have been.
    EXPECT_EQ(clips, (std::set<std::string>{"s0", "s1", "w0", "w1", "w2", "w3", "w4", "w5", "w6"}));
}
