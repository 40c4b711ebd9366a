// The paper target: pinned when a weapon sticks within its range, at most once.

#include "weapon_fixture.h"

#include "platform/animation/animator.h"
#include "weapons/paper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// A post at x = 3 with a paper target pinned to its face, and a katana set far away.
class PaperTest : public ::testing::Test {
protected:
    void play(bool with_post, const json& more = json::array()) {
        json extra = json::array({weapon_set("katana", {-6, -3})});
        if (with_post) extra.push_back(placed("wood_post", {3, 0}, "Post"));
        json paper = placed("paper_target", {2.9f, 0.5f}, "Paper");
        paper["set"] = {{"Paper.god", "god"}};
        extra.push_back(paper);
        for (const auto& o : more) extra.push_back(o);
        game = weapon_level(fixture, extra, {{"wepid", 1}}, {{"knifecount", 3}, {"count", 2}});
        game->frames(1);
        katana = game->find("Katana");
    }
    GOD& god() { return god_of(*game); }
    bool frozen() { return game->find("Paper")->get<Animator>() == nullptr; }

    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
    Ref<Object> katana;
};

// Something of the blade layer, as a weapon's own collider is, with or without a body.
json blade(const std::string& name, Vec2 at, bool body) {
    json components = json::array({{{"type", "BoxCollider"}, {"layer", "Blade"}, {"size", {0.4, 0.1}}}});
    if (body) components.push_back({{"type", "Body"}, {"gravity_scale", 0}});
    return {{"name", name}, {"position", {at.x, at.y}}, {"components", components}};
}

}  // namespace

TEST_F(PaperTest, AWeaponStuckInItsRangeFreezesItForTenPointsAndOneTarget) {
    play(true);
    EXPECT_EQ(god().count, 3);  // the paper added itself
    launch(*katana, {0.5f, 0.5f}, 0.0f, {5, 0});
    double rotation_before = 0;
    int frames_after_stick = -1;
    for (int i = 0; i < 60 && !frozen(); ++i) {
        rotation_before = game->find("Paper")->rotation();
        game->frames(1);
        if (frames_after_stick >= 0 || !katana->get<Body>()) ++frames_after_stick;
    }
    ASSERT_TRUE(frozen());
    EXPECT_EQ(katana->parent(), game->find("Post"));
    EXPECT_LE(frames_after_stick, 1);  // the frame after the weapon lost its body
    EXPECT_EQ(god().temppoint, 10);
    EXPECT_EQ(god().count, 2);
    EXPECT_EQ(count_of(game->sounds(), "paper"), 1);
    // The popup rises from just above the paper, upright.
    Object* popup = game->find("Paper Points");
    ASSERT_NE(popup, nullptr);
    EXPECT_NEAR(popup->position().x, 2.9f, 1e-4);
    EXPECT_GT(popup->position().y, 1.2f);
    EXPECT_FLOAT_EQ(popup->rotation(), 0.0f);
    // Nudged a little further the way it leant, then still for good.
    const double expected = rotation_before + 1.25 * std::sin(rotation_before * kDegToRad / 2.0);
    EXPECT_NEAR(game->find("Paper")->rotation(), expected, 1e-4);
    game->seconds(2.0);
    EXPECT_NEAR(game->find("Paper")->rotation(), expected, 1e-4);
    EXPECT_EQ(god().temppoint, 10);
}

TEST_F(PaperTest, AWeaponFlyingThroughFreezesNothingAndIsForgottenWhenItLeaves) {
    play(false);
    launch(*katana, {0.0f, 0.5f}, 0.0f, {8, 0});
    game->seconds(1.0);
    EXPECT_FALSE(frozen());  // its stab tip and edge, bodiless, are not seen either
    ASSERT_TRUE(katana);
    EXPECT_GT(katana->position().x, 6.0f);
    game->engine().destroy(katana->get<Body>());  // far away now: no longer the paper's concern
    game->seconds(0.5);
    EXPECT_FALSE(frozen());
    EXPECT_EQ(god().temppoint, 0);
    EXPECT_EQ(god().count, 3);
}

TEST_F(PaperTest, ABodilessBladeCarriedInFreezesIt) {
    play(false, json::array({blade("Stuck Blade", {6, 0.5f}, false)}));
    Object* carried = game->find("Stuck Blade");
    for (int i = 0; i < 30 && !frozen(); ++i) {
        carried->set_position({6.0f - 0.1f * static_cast<float>(i), 0.5f});
        game->frames(1);
    }
    EXPECT_TRUE(frozen());
    EXPECT_EQ(god().count, 2);
}

TEST_F(PaperTest, WhenOneOfTwoLeavesTheRangeForgetsBothUntilAnotherEnters) {
    play(false,
         json::array({blade("A", {2.9f, 0.4f}, true), blade("B", {2.9f, 0.6f}, true), blade("C", {8, 0.5f}, false)}));
    game->frames(2);
    game->find("B")->get<Body>()->set_velocity({10, 0});
    game->seconds(0.5);
    game->engine().destroy(game->find("A")->get<Body>());  // still inside, but forgotten
    game->seconds(0.5);
    EXPECT_FALSE(frozen());
    game->find("C")->set_position({2.9f, 0.5f});
    game->frames(3);
    EXPECT_TRUE(frozen());
}

TEST_F(PaperTest, ItFreezesOnceHoweverManyWeaponsStick) {
    json second_set = weapon_set("katana", {-6, 3});
    second_set["id"] = "second_set";
    second_set["name"] = "Second Set";
    play(true, json::array({second_set}));
    launch(*katana, {0.5f, 0.3f}, 0.0f, {5, 0});
    game->seconds(0.5);
    ASSERT_TRUE(frozen());
    Object* second = game->find("Second Set")->find_child("Katana");
    ASSERT_NE(second, nullptr);
    launch(*second, {0.5f, 0.8f}, 0.0f, {5, 0});
    game->seconds(0.5);
    EXPECT_EQ(second->get<Body>(), nullptr);  // it stuck too
    EXPECT_EQ(god().temppoint, 10);
    EXPECT_EQ(god().count, 2);
    EXPECT_EQ(count_of(game->sounds(), "paper"), 1);
}
