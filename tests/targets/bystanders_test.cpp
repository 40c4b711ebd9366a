// Bystanders on the game's templates: what brings one down, the swap to the fallen figure
// and the failed try that follows.

#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "targets/bystanders.h"
#include "targets_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

class BystanderTest : public ::testing::Test {
protected:
    // A bystander hanging still in the air (no gravity) at the origin, with a trigger post
    // to its right that its area meets when it moves (a solid one would stop it first).
    void play(json set = json::object(), const std::string& tag = "Untagged") {
        set["Standing/Body.gravity_scale"] = 0;
        if (tag != "Untagged") set["Standing/tag"] = tag;
        game.reset();
        fixture = std::make_unique<FixtureContent>();
        json post = {{"name", "Post"},
                     {"position", {1.2, 0}},
                     {"components", {{{"type", "BoxCollider"}, {"trigger", true}, {"size", {0.2, 3}}}}}};
        game = start_targets_level(
            *fixture, json::array({placed("bystander", {0, 0}, "Standing/Kimono.god", set), post}), {{"count", 1}});
        kimono = game->get<Kimono>("Standing");
        ASSERT_TRUE(kimono);
        standing = game->find("Standing");
        fallen = game->find("Fallen");
        record = game->get<Kimonof>("Record");
    }
    GOD& god() { return god_of(*game); }
    bool retry_started() { return !god().plyagain; }

    std::unique_ptr<FixtureContent> fixture;
    std::unique_ptr<TestGame> game;
    Ref<Kimono> kimono;
    Ref<Object> standing, fallen;
    Ref<Kimonof> record;
};

}  // namespace

TEST_F(BystanderTest, AKatanaEnteringItFailsTheTryAtOnceAndTheFallenFigureTakesItsPlace) {
    play();
    record->veloci = {0.5f, 1.0f};
    standing->set_rotation(10.0f);
    game->frames(1);
    throw_weapon(*game, "katana", {-2.0f, 0.3f}, {15.0f, 0.0f});
    for (int i = 0; i < 12 && !fallen->active(); ++i) game->frames(1);
    EXPECT_EQ(god().count, 2);
    EXPECT_TRUE(retry_started());
    EXPECT_FALSE(standing->active_self());
    ASSERT_TRUE(fallen->active());
    EXPECT_NEAR(fallen->position().x, standing->position().x, 1e-5);
    EXPECT_NEAR(fallen->position().y, standing->position().y, 1e-5);
    EXPECT_NEAR(fallen->rotation(), standing->rotation(), 1e-4);
    // The fallen figure starts with the recorded velocity, and says so.
    game->frames(1);
    EXPECT_NEAR(fallen->get<Body>()->velocity().x, 0.5f, 0.2f);
    const std::string clip = fallen->get<SoundSource>()->clip.name;
    EXPECT_TRUE(clip == "fall" || clip == "ouch" || clip == "tumble") << clip;
    EXPECT_GE(plays_of(*game, clip), 1);
    EXPECT_NEAR(record->veloci.x, 0.5f, 1e-6) << "a weapon's fall leaves the record alone";
    // The try is lost: the block's first level loads.
    EXPECT_LT(run_until_load(*game, 3.0), 3.0);
    EXPECT_EQ(loads_of(*game).back().number, 6);
}

TEST_F(BystanderTest, ItFallsFromItsOwnSpeedOfSevenUnlessInvincible) {
    struct Case {
        float speed;
        bool invincible;
        bool falls;
    };
    for (const Case c : {Case{6.9f, false, false}, Case{7.0f, false, true}, Case{10.0f, true, false}}) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.invincible ? " invincible" : ""));
        play({{"Standing/Kimono.invincible", c.invincible}});
        standing->get<Body>()->set_velocity({c.speed, 0.0f});
        game->frames(10);  // its area reaches the post
        EXPECT_EQ(fallen->active(), c.falls);
        EXPECT_EQ(retry_started(), c.falls);
        EXPECT_EQ(god().count, c.falls ? 2 : 1);
        if (c.falls) {
            EXPECT_NEAR(record->veloci.x, c.speed, 1e-3);
            game->frames(1);
            EXPECT_NEAR(fallen->get<Body>()->velocity().x, c.speed, 0.3f) << "the fallen figure moves on as it did";
        }
    }
}

TEST_F(BystanderTest, AnInvincibleBystanderStillFallsToAShuriken) {
    play({{"Standing/Kimono.invincible", true}});
    throw_weapon(*game, "shuriken", {-2.0f, 0.0f}, {15.0f, 0.0f});
    game->frames(12);
    EXPECT_TRUE(fallen->active());
    EXPECT_EQ(god().count, 2);
}

TEST_F(BystanderTest, AWeaponMeetingAFastBystanderCountsBothRules) {
    play();
    standing->get<Body>()->set_velocity({-8.0f, 0.0f});  // away from the post, toward the katana
    Body* katana = throw_weapon(*game, "katana", {-2.5f, 0.0f}, {0.0f, 0.0f}, 90.0f);
    katana->object().get<PolygonCollider>()->set_trigger(true);  // so it does not stop the figure first
    game->frames(30);
    EXPECT_TRUE(fallen->active());
    EXPECT_EQ(god().count, 3);
}

TEST_F(BystanderTest, CannonFruitFellsOnlyABystanderTaggedCannon) {
    for (const char* tag : {"Untagged", "Cannon"}) {
        SCOPED_TRACE(tag);
        play(json::object(), tag);
        Object* f = game->engine().instantiate(TemplateName{"targets/cannon_fruit"}, Vec2{-2.0f, 0.0f}, 0.0f);
        Body* b = f->children().front()->get<Body>();
        b->set_gravity_scale(0.0f);
        b->set_velocity({12.0f, 0.0f});
        game->frames(15);
        EXPECT_EQ(fallen->active(), std::string(tag) == "Cannon");
    }
}

TEST_F(BystanderTest, AGuillotineBladeFellsEvenAnInvincibleOneAndTheRetryComesHalfASecondLater) {
    play({{"Standing/Kimono.invincible", true}});
    // A blade dropping onto the figure's head.
    Object* b = game->engine().instantiate(TemplateName{"test/blade"}, Vec2{0.0f, 1.6f}, 0.0f);
    b->get<Body>()->set_velocity({0.0f, -6.0f});
    const double t0 = game->engine().clock().time();
    while (!fallen->active() && game->engine().clock().time() - t0 < 1.0) game->frames(1);
    ASSERT_TRUE(fallen->active());
    EXPECT_EQ(god().count, 2);
    EXPECT_FALSE(retry_started());
    game->seconds(0.45);
    EXPECT_FALSE(retry_started());
    game->seconds(0.1);
    EXPECT_TRUE(retry_started());
}

TEST(BystanderDropTest, ABystanderDroppedFromHighEnoughFallsWhenItLands) {
    struct Case {
        float height;  // of its feet above the ground
        bool falls;
    };
    for (const Case c : {Case{1.0f, false}, Case{4.0f, true}}) {
        SCOPED_TRACE(c.height);
        FixtureContent fixture;
        auto game = start_targets_level(
            fixture,
            json::array({ground_object(), placed("bystander", {0, -4.0f + 0.95f + c.height}, "Standing/Kimono.god")}),
            {{"count", 1}});
        game->seconds(1.5);
        EXPECT_EQ(game->find("Fallen")->active(), c.falls);
        EXPECT_EQ(god_of(*game).count, c.falls ? 2 : 1);
    }
}

namespace {

// The lowest point of an object's box collider, in the world.
float lowest_point(const Object& o) {
    const BoxCollider* box = o.get<BoxCollider>();
    if (!box) return 1e9f;
    float low = 1e9f;
    for (const float sx : {-0.5f, 0.5f})
        for (const float sy : {-0.5f, 0.5f}) {
            const Vec2 corner = box->offset() + Vec2{sx * box->size().x, sy * box->size().y};
            low = std::min(low, o.position().y + rotate(corner, o.rotation()).y);
        }
    return low;
}

}  // namespace

// A fallen figure takes the standing one's place, and a player must see it lie on the
// ground it stood on: not hang at waist height, nor come to rest on the weapon at its feet.
TEST(BystanderLieTest, TheFallenFigureLiesOnTheGroundFromTheMomentItFalls) {
    struct Case {
        const char* weapon;
        Vec2 from;  // flying level at the figure's waist, or along the ground at its feet
    };
    for (const char* figure : {"bystander", "bystander_2"})
        for (const Case c : {Case{"katana", {-2.5f, -2.9f}}, Case{"shuriken", {-2.5f, -3.65f}}}) {
            SCOPED_TRACE(std::string(figure) + " " + c.weapon);
            FixtureContent fixture;
            const json objects = json::array({ground_object(), placed(figure, {0, -3.05f}, "Standing/Kimono.god")});
            auto game = start_targets_level(fixture, objects, {{"count", 1}});
            game->seconds(0.5);  // standing on the ground
            Ref<Object> fallen = game->find("Fallen");
            throw_weapon(*game, c.weapon, c.from, {12.0f, 0.0f});
            for (int i = 0; i < 30 && !fallen->active(); ++i) game->frames(1);
            ASSERT_TRUE(fallen->active());
            EXPECT_NEAR(lowest_point(*fallen), -4.0f, 0.05f) << "where it first shows";
            game->seconds(0.8);  // the level reloads a second after the fall
            ASSERT_TRUE(fallen);
            EXPECT_NEAR(lowest_point(*fallen), -4.0f, 0.05f) << "where it comes to rest";
            EXPECT_NEAR(fallen->rotation(), 0.0f, 3.0f);
        }
}
