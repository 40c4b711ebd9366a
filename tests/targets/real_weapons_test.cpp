// The game's own weapons meeting the game's own targets: cutting edges, stab tips and
// collision layers as the weapon sets carry them.

#include "platform/graphics/sprite.h"
#include "platform/physics/hinge_joint.h"
#include "targets/fruits.h"
#include "targets_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

TEST(RealWeaponsTest, EachKindsEdgeCutsASingleHitFruit) {
    for (const char* kind : {"katana", "shuriken", "sungod"}) {
        SCOPED_TRACE(kind);
        FixtureContent fixture;
        auto game = start_targets_level(fixture, json::array({placed("apple", {0, 1}, "Fruits.god")}));
        ASSERT_NE(throw_real_weapon(*game, kind, {-2.5f, 1.0f}, {15.0f, 0.0f}), nullptr);
        // At 15 units a second the fruit, 2.5 units away, is reached in about ten frames. Twenty
        // leave time for the cut to take effect.
        game->frames(20);
        EXPECT_EQ(game->find("Apple"), nullptr);
        EXPECT_EQ(god_of(*game).temppoint, 10);
    }
}

TEST(RealWeaponsTest, TheFirstWeaponSticksInATwoHitFruitAndTheNextCutsIt) {
    for (const char* kind : {"katana", "shuriken", "sungod"}) {
        SCOPED_TRACE(kind);
        FixtureContent fixture;
        auto game = start_targets_level(fixture, json::array({placed("watermelon", {0, 1}, "Fruitsb.god")}));
        Fruitsb* fruit = game->get<Fruitsb>("Watermelon");
        // Kept as a `Ref` because the weapon is followed across many frames, and the check below
        // asks whether it still exists.
        Ref<Object> first = &throw_real_weapon(*game, kind, {-2.5f, 1.0f}, {12.0f, 0.0f})->object();
        game->frames(20);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->tag, "Ex");
        EXPECT_EQ(first->parent(), &fruit->object());
        // Once stuck, the weapon has no body of its own and moves as a child of the fruit.
        EXPECT_EQ(first->get<Body>(), nullptr);
        EXPECT_EQ(first->get<Sprite>()->order, 29);
        // The first hit leaves the target standing: the count still includes it.
        EXPECT_EQ(god_of(*game).count, 1);
        throw_real_weapon(*game, kind, {-2.5f, 1.2f}, {12.0f, 0.0f});
        game->frames(20);
        EXPECT_EQ(game->find("Watermelon"), nullptr);
        // Cutting the fruit lets the first weapon go: it leaves the parent before that is
        // destroyed and gets a new body, so it falls on its own.
        EXPECT_EQ(first->parent(), nullptr);
        ASSERT_NE(first->get<Body>(), nullptr);
        EXPECT_FLOAT_EQ(first->get<Body>()->gravity_scale(), 1.05f);
        EXPECT_EQ(god_of(*game).count, 0);
        // Ten points for the whole fruit, the same as for a fruit that takes a single hit.
        EXPECT_EQ(god_of(*game).temppoint, 10);
    }
}

TEST(RealWeaponsTest, AKatanaFellsABystanderAndBreaksAChainLink) {
    FixtureContent fixture;
    auto game =
        start_targets_level(fixture,
                            json::array({ground_object(), placed("bystander", {-3, -3.05f}, "Standing/Kimono.god"),
                                         placed("hanging_chain", {3, 3})}),
                            {{"count", 1}});
    throw_real_weapon(*game, "katana", {-5.5f, -2.8f}, {15.0f, 0.0f});
    Object* link = game->find("Link 2");
    // Both katanas fly during the same twenty frames, about ten to the bystander and eight to the
    // chain, each at its own height.
    throw_real_weapon(*game, "katana", {1.0f, link->position().y}, {15.0f, 0.0f});
    game->frames(20);
    EXPECT_TRUE(game->find("Fallen")->active());
    // The level began with a count of 1, so felling a bystander adds one instead of taking one
    // away.
    EXPECT_EQ(god_of(*game).count, 2);
    EXPECT_EQ(link->get<HingeJoint>(), nullptr);
}

TEST(RealWeaponsTest, AShurikenThroughTheGuillotinesRopeDropsTheBladeOnTheBystander) {
    for (bool bystander : {true, false}) {
        SCOPED_TRACE(bystander ? "with a bystander" : "empty");
        FixtureContent fixture;
        json objects = json::array({ground_object(), placed("guillotine", {0, -2})});
        if (bystander) objects.push_back(placed("bystander", {0, -2.85f}, "Standing/Kimono.god"));
        auto game = start_targets_level(fixture, objects, {{"count", 1}});
        // Between the beam and the blade, through the frame's posts.
        const float y = game->find("Rope 2")->position().y + 0.14f;
        throw_real_weapon(*game, "shuriken", {-3.0f, y}, {18.0f, 0.0f});
        // The shuriken needs about ten frames to reach the rope. The rest of the time is for the
        // blade to fall and settle.
        game->seconds(1.5);
        Body* blade = game->get<Body>("Blade");
        if (bystander) {
            EXPECT_TRUE(game->find("Fallen")->active());
            EXPECT_EQ(god_of(*game).count, 2);
            EXPECT_FALSE(god_of(*game).plyagain) << "the retry has started";
        } else {
            // The stopper freezes the blade above the base.
            EXPECT_EQ(blade->type(), BodyType::Static);
            // The sum comes to -3.0, which is 1.0 below the guillotine's own position, give or
            // take 0.3.
            EXPECT_NEAR(blade->object().position().y, -2.0f - 1.35f + 0.35f, 0.3f);
        }
    }
}

TEST(RealWeaponsTest, AHangingTwoHitFruitSwingsWithTheWeaponStuckInIt) {
    FixtureContent fixture;
    json fruit = placed("watermelon", {0, 1}, "Fruitsb.god");
    // The hinge is anchored 1.2 away from the fruit's centre, so a blow from the side makes it
    // swing instead of pushing it off.
    fruit["components"] = {{{"type", "Body"}}, {{"type", "HingeJoint"}, {"anchor", {0, 1.2}}}};
    auto game = start_targets_level(fixture, json::array({fruit}));
    Ref<Object> first = &throw_real_weapon(*game, "shuriken", {-2.5f, 1.0f}, {12.0f, 0.0f})->object();
    game->frames(20);
    ASSERT_EQ(first->tag, "Ex");
    Object* melon = game->find("Watermelon");
    const Vec2 offset = first->position() - melon->position();
    game->seconds(1.0);  // the blow set it swinging; the shuriken keeps its place on it
    const Vec2 now = first->position() - melon->position();
    // Lengths are compared, not the offsets themselves: as the fruit turns, the direction to the
    // shuriken turns with it while the distance holds.
    EXPECT_NEAR(now.length(), offset.length(), 0.02f);
    EXPECT_GT(std::abs(melon->rotation()), 1.0f) << "it swings";
    // Aimed at the height the fruit has now, since swinging has moved it from where it was placed.
    throw_real_weapon(*game, "shuriken", {-2.5f, melon->position().y}, {14.0f, 0.0f});
    game->frames(30);
    EXPECT_EQ(game->find("Watermelon"), nullptr);
    EXPECT_EQ(god_of(*game).count, 0);
    EXPECT_NE(first->get<Body>(), nullptr);
}
