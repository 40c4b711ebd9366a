// Fruits on the game's own templates: the cut of a single-hit fruit, the two-hit fruit
// that holds the first weapon, the halves, the bump sound and the collector.

#include "platform/graphics/sprite.h"
#include "platform/physics/collider.h"
#include "targets/fruits.h"
#include "targets_fixture.h"

#include "weapons/play_rules.h"

#include <gtest/gtest.h>

#include <set>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

json named(json o, const std::string& name) {
    o["name"] = name;
    return o;
}

// A blade edge that crosses the point `at` from the left within a few frames.
void cut_at(TestGame& game, Vec2 at) { throw_weapon(game, "edge", {at.x - 1.0f, at.y}, {20.0f, 0.0f}); }

}  // namespace

TEST(FruitsTest, EachFruitCountsItselfAndEachCutSplitsItPaysAndCallsGoalUntilTheLevelIsWon) {
    FixtureContent fixture;
    auto game = start_targets_level(
        fixture, json::array({named(placed("apple", {-3, 1}, "Fruits.god", {{"Fruits.Amount", 15}}), "Apple A"),
                              named(placed("orange", {3, 1}, "Fruits.god"), "Orange B")}));
    GOD& god = god_of(*game);
    EXPECT_EQ(god.count, 2);

    cut_at(*game, {-3, 1});
    game->frames(8);
    EXPECT_EQ(game->find("Apple A"), nullptr) << "the cut fruit is removed";
    EXPECT_EQ(god.count, 1);
    EXPECT_EQ(god.temppoint, 15);
    EXPECT_GE(plays_of(*game, "cut1") + plays_of(*game, "cut2") + plays_of(*game, "cut3"), 1);
    // The keepsake holding the halves and the cut sound stays, at the top of the scene.
    Object* keep = game->find("Keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->parent(), nullptr);
    EXPECT_NE(keep->find_child("Cut Sound"), nullptr);
    Object* right = keep->find_child("Half Right");
    Object* left = keep->find_child("Half Left");
    ASSERT_TRUE(right && left);
    EXPECT_TRUE(right->active());
    EXPECT_TRUE(left->active());
    EXPECT_GT(right->get<Body>()->velocity().x, 1.0f);
    EXPECT_LT(left->get<Body>()->velocity().x, -1.0f);

    cut_at(*game, {3, 1});
    game->frames(8);
    EXPECT_EQ(god.count, 0);
    EXPECT_EQ(god.temppoint, 25);
    // The last cut starts the win: the next level of the block loads.
    EXPECT_LT(run_until_load(*game, 4.0), 4.0);
    EXPECT_EQ(loads_of(*game).back().number, 8);
}

TEST(FruitsTest, ACutThrowsTheHalvesApartAtDrawnSpeedsAndDropsThePopupAbove) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, json::array({placed("apple", {0, 1}, "Fruits.god")}));
    game->frames(1);
    Fruits* fruit = game->get<Fruits>("Apple");
    ASSERT_NE(fruit, nullptr);
    Object& apple = fruit->object();
    apple.set_rotation(30.0f);
    Ref<Object> right = fruit->Applef;
    Ref<Object> left = fruit->Applei;
    fruit->Chop();
    EXPECT_TRUE(apple.pending_destroy());
    // A second cut in the same step finds the fruit on its way out.
    fruit->Chop();
    EXPECT_EQ(god_of(*game).count, 0);
    EXPECT_EQ(god_of(*game).temppoint, 10);
    for (auto [half, vx, spin] : {std::tuple{right, 2.0f, -15.0f}, std::tuple{left, -2.0f, 15.0f}}) {
        ASSERT_TRUE(half);
        Body* b = half->get<Body>();
        EXPECT_FLOAT_EQ(b->velocity().x, vx);
        const float vy = b->velocity().y;
        EXPECT_TRUE(vy == 2.0f || vy == 3.0f) << vy;
        EXPECT_FLOAT_EQ(b->angular_velocity(), spin);
        EXPECT_NEAR(half->position().x, 0.0f, 1e-5);
        EXPECT_NEAR(half->rotation(), 30.0f, 1e-4);
    }
    auto popups = live_named(*game, "Points 10");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NEAR(popups[0]->position().y, 1.75f, 1e-5);
    EXPECT_FLOAT_EQ(popups[0]->rotation(), 0.0f);
    EXPECT_FLOAT_EQ(popups[0]->z(), 0.0f);
    Ref<Object> popup = popups[0];
    game->frames(6);  // it stays where it popped up while it shows
    ASSERT_TRUE(popup);
    EXPECT_NEAR(popup->position().y, 1.75f, 1e-5);
}

TEST(FruitsTest, TheHalvesRiseAtTwoOrThreeEachDrawnOnItsOwn) {
    std::set<std::pair<int, int>> seen;
    FixtureContent fixture;
    json fruits = json::array();
    for (int i = 0; i < 12; ++i)
        fruits.push_back(named(placed("apple", {-6.0f + i, 1}, "Fruits.god"), "Apple " + std::to_string(i)));
    auto game = start_targets_level(fixture, fruits);
    for (int i = 0; i < 12; ++i) {
        Fruits* f = game->get<Fruits>("Apple " + std::to_string(i));
        ASSERT_NE(f, nullptr);
        Ref<Object> a = f->Applef, b = f->Applei;
        f->Chop();
        seen.insert({static_cast<int>(a->get<Body>()->velocity().y), static_cast<int>(b->get<Body>()->velocity().y)});
    }
    EXPECT_GE(seen.size(), 3u) << "twelve cuts show at least three of the four pairs";
    for (auto [a, b] : seen) {
        EXPECT_TRUE(a == 2 || a == 3);
        EXPECT_TRUE(b == 2 || b == 3);
    }
}

TEST(FruitsTest, OnlyACuttingEdgeCutsASingleHitFruit) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, json::array({placed("apple", {0, 1}, "Fruits.god")}));
    throw_weapon(*game, "shuriken", {-1.5f, 1}, {15.0f, 0.0f});  // no edge: it flies through
    game->frames(15);
    EXPECT_NE(game->find("Apple"), nullptr);
    EXPECT_EQ(god_of(*game).count, 1);
}

class TwoHitFruitTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = start_targets_level(fixture, json::array({placed("watermelon", {0, 1}, "Fruitsb.god")}));
        fruit = game->get<Fruitsb>("Watermelon");
        ASSERT_TRUE(fruit);
    }
    // Flies a weapon into the fruit from the left and lets the contact settle.
    Ref<Object> strike(const std::string& kind, float rotation = 0.0f) {
        Body* b = throw_weapon(*game, kind, {-1.5f, 1.0f}, {12.0f, 0.0f}, rotation);
        Ref<Object> w = &b->object();
        game->frames(10);
        return w;
    }
    void expect_stuck(Object& weapon) {
        EXPECT_EQ(weapon.tag, "Ex");
        EXPECT_EQ(weapon.get<Body>(), nullptr);
        EXPECT_EQ(weapon.parent(), &fruit->object());
        EXPECT_EQ(weapon.get<Sprite>()->layer, "Default");
        EXPECT_EQ(weapon.get<Sprite>()->order, 29);
        EXPECT_TRUE(weapon.get<PolygonCollider>()->trigger());
        EXPECT_FALSE(game->find("Dot")->active_self());
        EXPECT_TRUE(fruit->permission);
    }
    void expect_freed_and_cut(Object& weapon) {
        EXPECT_EQ(weapon.parent(), nullptr);
        Body* b = weapon.get<Body>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->type(), BodyType::Dynamic);
        EXPECT_FLOAT_EQ(b->gravity_scale(), 1.05f);
        EXPECT_FALSE(weapon.get<PolygonCollider>()->trigger());
        EXPECT_EQ(weapon.get<Sprite>()->layer, "Katana");
        EXPECT_EQ(weapon.get<Sprite>()->order, 1);
        EXPECT_EQ(weapon.tag, "Ex");
        EXPECT_EQ(game->find("Watermelon"), nullptr);
        EXPECT_EQ(god_of(*game).temppoint, 10);
        EXPECT_EQ(god_of(*game).count, 0);
    }

    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
    Ref<Fruitsb> fruit;
};

TEST_F(TwoHitFruitTest, AShurikenSticksInItMovesWithItAndTheNextFreesItAndCutsIt) {
    EXPECT_EQ(god_of(*game).count, 1);
    Ref<Object> first = strike("shuriken");
    ASSERT_TRUE(first);
    expect_stuck(*first);
    const Vec2 held = first->position();
    fruit->object().set_position({0.5f, 1.5f});  // the fruit moves; the weapon goes with it
    game->frames(1);
    EXPECT_NEAR(first->position().x, held.x + 0.5f, 1e-4);
    EXPECT_NEAR(first->position().y, held.y + 0.5f, 1e-4);
    EXPECT_EQ(god_of(*game).count, 1);

    Ref<Object> second = strike("shuriken");
    expect_freed_and_cut(*first);
    EXPECT_EQ(second->tag, "Shuriken") << "the striking weapon is left alone";
    // The freed weapon falls.
    const float y = first->position().y;
    game->frames(20);
    EXPECT_LT(first->position().y, y - 0.1f);
}

TEST_F(TwoHitFruitTest, TheGameBindsTheKatanaSoTheFirstSticksAndTheSecondCuts) {
    Ref<Object> first = strike("katana");
    ASSERT_TRUE(first);
    expect_stuck(*first);
    EXPECT_EQ(god_of(*game).count, 1);
    Ref<Object> second = strike("katana");
    expect_freed_and_cut(*first);
    EXPECT_EQ(second->tag, "Katana");
}

TEST_F(TwoHitFruitTest, WithoutTheBindingAKatanaOnlyMarksItself) {
    game->engine().destroy(fruit->object().get<KatanaCatch>());
    game->frames(1);
    Ref<Object> first = strike("katana");
    EXPECT_EQ(first->tag, "Katana");
    EXPECT_NE(first->get<Body>(), nullptr);
    EXPECT_FALSE(fruit->permission);
    EXPECT_TRUE(game->find("Dot")->active_self());
    // The scene's own binding may still call Katana(): the marked katana sticks.
    fruit->Katana();
    game->frames(1);
    EXPECT_EQ(first->tag, "Ex");
    EXPECT_TRUE(fruit->permission);
    EXPECT_EQ(first->parent(), &fruit->object());
}

TEST(FruitsTest, AFruitHalfBumpsOnlyWhenItLandsFastEnough) {
    struct Case {
        float speed;
        bool heard;
    };
    for (const Case c : {Case{1.7f, false}, Case{1.75f, true}, Case{3.0f, true}}) {
        SCOPED_TRACE(c.speed);
        FixtureContent fixture;
        // A half resting just above the ground, given its speed straight down with no gravity.
        auto game = start_targets_level(fixture, json::array({ground_object(), placed("apple", {0, 0}, "Fruits.god")}));
        Object* half = game->find("Half Left");
        half->set_parent(nullptr);
        half->set_active(true);
        half->set_position({0.0f, -3.6f});
        Body* b = half->get<Body>();
        b->set_gravity_scale(0.0f);
        b->set_velocity({0.0f, -c.speed});
        game->frames(30);
        EXPECT_EQ(plays_of(*game, "splat") > 0, c.heard);
    }
}

TEST(FruitsTest, ACollectorCountsEachFruitBodyOnce) {
    FixtureContent fixture;
    auto collector = [](const std::string& name, float x) {
        return json{
            {"name", name},
            {"position", {x, 0}},
            {"components",
             {{{"type", "Applecol"}, {"god", "god"}}, {{"type", "BoxCollider"}, {"trigger", true}, {"size", {1, 1}}}}}};
    };
    auto game = start_targets_level(fixture, json::array({collector("Collector", 0), collector("Second Collector", 3)}),
                                    {{"count", 5}});
    auto send = [&](Vec2 from, Vec2 v) {
        Object* f = game->engine().instantiate(TemplateName{"targets/cannon_fruit"}, from, 0.0f);
        Body* b = f->children().front()->get<Body>();
        b->set_gravity_scale(0.0f);
        b->set_velocity(v);
        return b;
    };
    Body* fruit = send({-2, 0}, {10, 0});
    game->frames(12);
    EXPECT_EQ(god_of(*game).count, 4);
    // Bouncing back out and in again, or on into another collector, it is still one target:
    // counting it again would win the level with fruit left.
    fruit->set_velocity({-10, 0});
    game->frames(30);
    fruit->set_velocity({10, 0});
    game->frames(60);
    EXPECT_GT(fruit->object().position().x, 4.0f) << "it went through both";
    EXPECT_EQ(god_of(*game).count, 4);
    // Each other fruit counts, and anything else passes unseen.
    send({-2, 0}, {10, 0});
    game->frames(30);
    EXPECT_EQ(god_of(*game).count, 3);
    throw_weapon(*game, "shuriken", {-2, 0}, {10, 0});
    game->frames(30);
    EXPECT_EQ(god_of(*game).count, 3);
    // A fruit a cutting edge has already counted is not counted again by the collector.
    Body* met = send({-2, 0}, {10, 0});
    ASSERT_TRUE(first_fruit_count(met->object()));
    game->frames(30);
    EXPECT_EQ(god_of(*game).count, 3);
}
