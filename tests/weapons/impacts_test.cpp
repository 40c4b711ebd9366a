// What a thrown weapon does when it meets the level: sticking by speed and surface, the
// cutting edge's count, the guillotine stopper, the katana removal area and the spotter.

#include "weapon_fixture.h"

#include "core/throw.h"
#include "platform/graphics/sprite.h"
#include "weapons/impacts.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

struct StickCase {
    const char* kind;  // weapon set
    const char* surface;  // template
    float speed;
    bool sticks;
    const char* effect;  // clip of the effect copied, when it sticks
};

// Where each surface is hit: the weapon flies in along x (or falls onto the ground) from
// just short of it.
struct Approach {
    Vec2 surface_at;
    Vec2 weapon_at;
    Vec2 direction;
};

Approach approach_for(const std::string& kind, const std::string& surface) {
    // Reach of the weapon's stab tip ahead of its centre along the flight.
    const float reach = kind == "katana" ? 1.15f : kind == "shuriken" ? 0.35f : 0.44f;
    // The ground's top is at -4.12 when it is placed at -5.
    if (surface == "ground") return {{0, -5}, {0, -4.12f + reach + 0.02f}, {0, -1}};
    // Half widths of the faces met: post, bamboo, tree trunk, plank end.
    const float face = surface == "wood_post" ? 0.28f : surface == "bamboo" ? 0.17f : surface == "tree" ? 0.21f : 1.48f;
    const float y = surface == "tree" ? -1.35f : 0.0f;  // the tree's trunk is below its centre
    return {{3, 0}, {3 - face - reach - 0.02f, y}, {1, 0}};
}

[[maybe_unused]] void PrintTo(const StickCase& c, std::ostream* os) {
    *os << c.kind << " at " << c.surface << " " << c.speed;
}

class StickTest : public ::testing::TestWithParam<StickCase> {};

}  // namespace

TEST_P(StickTest, SticksByItsSpeedAndTheSurface) {
    const StickCase& c = GetParam();
    const Approach a = approach_for(c.kind, c.surface);
    FixtureContent fixture;
    auto game =
        weapon_level(fixture, json::array({weapon_set(c.kind, {-6, -1}), placed(c.surface, a.surface_at, "Surface")}));
    game->frames(1);
    Object* surface = game->find("Surface");
    Ref<Object> weapon = game->engine().find_first<Stab>()->object().parent();
    ASSERT_TRUE(weapon);
    launch(*weapon, a.weapon_at, a.direction.y < 0 ? -90.0f : 0.0f, a.direction * c.speed);
    const std::size_t sounds_before = game->sounds().size();
    game->seconds(0.5);
    ASSERT_TRUE(weapon);
    if (c.sticks) {
        EXPECT_EQ(weapon->get<Body>(), nullptr);
        EXPECT_EQ(weapon->parent(), surface);
        EXPECT_EQ(weapon->get<Sprite>()->order, 5);
        EXPECT_EQ(weapon->get<Sprite>()->layer, "Katana");
        EXPECT_EQ(game->engine().find_first<Stab>(), nullptr);  // it sticks once
        const std::vector<std::string> all = game->sounds();
        const std::vector<std::string> after(all.begin() + static_cast<long>(sounds_before), all.end());
        EXPECT_EQ(count_of(after, c.effect), 1);
        // It stays where it bit in.
        const Vec2 p = weapon->position();
        game->seconds(1.0);
        EXPECT_NEAR(weapon->position().x, p.x, 1e-5);
        EXPECT_NEAR(weapon->position().y, p.y, 1e-5);
    } else {
        ASSERT_NE(weapon->get<Body>(), nullptr);
        EXPECT_NE(weapon->parent(), surface);
        EXPECT_NE(game->engine().find_first<Stab>(), nullptr);
        for (const std::string& clip : game->sounds()) EXPECT_TRUE(clip != "quiver" && clip != "stab_ground") << clip;
    }
    // Only a tree shakes.
    const auto states = states_on(*game, "Surface");
    const bool shook = std::find(states.begin(), states.end(), "Tree1") != states.end();
    EXPECT_EQ(shook, c.sticks && std::string(c.surface) == "tree");
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, StickTest,
    ::testing::Values(
        StickCase{"katana", "wood_post", 0.14f, false, ""}, StickCase{"katana", "wood_post", 0.15f, true, "quiver"},
        StickCase{"katana", "wood_post", 6.0f, true, "quiver"}, StickCase{"katana", "bamboo", 0.15f, true, "quiver"},
        StickCase{"katana", "bamboo", 0.14f, false, ""}, StickCase{"katana", "tree", 2.0f, true, "quiver"},
        StickCase{"katana", "ground", 0.1f, true, "stab_ground"},
        StickCase{"shuriken", "ground", 0.1f, true, "stab_ground"}, StickCase{"shuriken", "ground", 0.09f, false, ""},
        StickCase{"shuriken", "wood_post", 3.0f, true, "quiver"}, StickCase{"sungod", "ground", 0.1f, false, ""},
        StickCase{"sungod", "ground", 8.0f, false, ""}, StickCase{"sungod", "wood_post", 0.15f, true, "quiver"},
        StickCase{"sungod", "plank", 4.0f, true, "quiver"}),
    [](const ::testing::TestParamInfo<StickCase>& info) {
        return std::string(info.param.kind) + "_" + info.param.surface + "_" + std::to_string(info.index);
    });

TEST(ImpactTest, ADiscFreedFromATwoHitFruitStillRollsOverTheGround) {
    // A two-hit fruit re-tags the disc it held "Ex" and drops it as a body of its own.
    FixtureContent fixture;
    auto game =
        weapon_level(fixture, json::array({weapon_set("sungod", {-6, -1}), placed("ground", {0, -5}, "Ground")}));
    game->frames(1);
    Ref<Object> disc = game->find("SunGod");
    ASSERT_TRUE(disc);
    disc->tag = "Ex";
    launch(*disc, {0, -4.12f + 0.46f}, 0.0f, {0, -3});
    game->seconds(0.5);
    ASSERT_TRUE(disc);
    EXPECT_NE(disc->get<Body>(), nullptr);
    EXPECT_NE(disc->parent(), game->find("Ground"));
    EXPECT_NE(game->engine().find_first<Stab>(), nullptr);
}

TEST(ImpactTest, AKatanaThrownWithADragSticksInTheWoodItFliesInto) {
    FixtureContent fixture;
    auto game =
        weapon_level(fixture, json::array({weapon_set("katana", {-6, -1}), placed("wood_post", {-2.5f, -2}, "Post"),
                                           placed("ground", {0, -5})}));
    Ref<Object> katana = game->find("Katana");
    game->session().drag({0, 0}, {2, 0.5f}, 4);
    game->seconds(1.5);
    ASSERT_TRUE(katana);
    EXPECT_EQ(katana->parent(), game->find("Post"));
    EXPECT_EQ(katana->get<Body>(), nullptr);
    EXPECT_EQ(katana->get<Trail>(), nullptr);  // the first contact ended its trail
    // The tip is in the wood's face, the handle out in the air.
    const Vec2 tip = katana->find_child("Tip")->position();
    EXPECT_NEAR(tip.x, -2.5f - 0.28f, 0.12f);
    EXPECT_LT(katana->position().x, -2.78f);
    // The fresh set hangs where the first one did.
    EXPECT_EQ(god_of(*game).knifecount, 2);
    Object* fresh = game->engine().find_first<Pointer>()->weapon.get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, katana.get());
    EXPECT_EQ(fresh->get<Body>()->type(), BodyType::Static);
}

TEST(ImpactTest, TheCuttingEdgeCountsFruitTaggedBodiesOnlyWithALevelManager) {
    for (bool with_god : {true, false}) {
        SCOPED_TRACE(with_god);
        FixtureContent fixture;
        json set = weapon_set("katana", {0, 0});
        if (!with_god) set["set"]["Katana/Edge/Chop.god"] = nullptr;
        auto fruit = [](const std::string& name, float x, const char* tag) {
            return json{
                {"name", name},
                {"tag", tag},
                {"position", {x, 1.5}},
                {"components", {{{"type", "Body"}}, {{"type", "CircleCollider"}, {"radius", 0.3}, {"trigger", true}}}}};
        };
        auto game =
            weapon_level(fixture, json::array({set, fruit("Fruit A", 0.3f, "Fruit"), fruit("Fruit B", 0.9f, "Fruit"),
                                               fruit("Plain", 0.6f, "Untagged")}));
        game->seconds(1.0);
        // All three fell through the hanging blade; the edge leaves them be.
        EXPECT_LT(game->find("Fruit A")->position().y, -1.0f);
        EXPECT_EQ(god_of(*game).count, with_god ? 3 : 5);
    }
}

TEST(ImpactTest, AFruitIsCountedOnceWhateverEdgesMeetItAndSoundsItsCut) {
    FixtureContent fixture;
    // Two hanging katanas, one under the other: the fruit falls through both edges.
    json upper = weapon_set("katana", {0, 0});
    json lower = weapon_set("katana", {0, -1.2f});
    lower["id"] = "lower_set";
    lower["name"] = "Lower Set";
    json fruit = {{"name", "Fruit"},
                  {"tag", "Fruit"},
                  {"position", {0.4, 1.5}},
                  {"components",
                   {{{"type", "Body"}},
                    {{"type", "CircleCollider"}, {"radius", 0.3}, {"trigger", true}},
                    {{"type", "SoundSource"}},
                    {{"type", "Sprite"}}}}};
    auto game = weapon_level(fixture, json::array({upper, lower, fruit}));
    game->seconds(1.2);
    ASSERT_LT(game->find("Fruit")->position().y, -2.0f);  // it has passed the lower blade
    EXPECT_EQ(god_of(*game).count, 4);
    const std::vector<std::string> clips = game->sounds();
    EXPECT_EQ(count_of(clips, "cut1") + count_of(clips, "cut2") + count_of(clips, "cut3"), 1);
    // Left whole, it is faded once, so the player sees it is done.
    EXPECT_FLOAT_EQ(game->find("Fruit")->get<Sprite>()->color.a, kCountedFruitAlpha);
}

TEST(ImpactTest, TheStopperFreezesAGuillotineBladeWithABodyOnly) {
    FixtureContent fixture;
    const json stopper = {{"name", "Stopper"},
                          {"position", {0, -2}},
                          {"components",
                           {{{"type", "BoxCollider"}, {"trigger", true}, {"size", {2, 0.2}}},
                            {{"type", "Stabilizer"}},
                            {{"type", "SoundSource"}, {"clip", "clang"}}}}};
    const json blade = {{"name", "Blade"},
                        {"tag", "Gillotine"},
                        {"position", {0, 0}},
                        {"components", {{{"type", "Body"}}, {{"type", "BoxCollider"}, {"size", {1.6, 0.4}}}}}};
    const json ghost = {{"name", "Ghost"},
                        {"tag", "Gillotine"},
                        {"position", {4, 0}},
                        {"components", {{{"type", "BoxCollider"}, {"size", {1.6, 0.4}}}}}};
    const json ghost_stopper = {
        {"name", "Ghost Stopper"},
        {"position", {4, -2}},
        {"components", {{{"type", "BoxCollider"}, {"trigger", true}, {"size", {2, 0.2}}}, {{"type", "Stabilizer"}}}}};
    auto game = weapon_level(fixture, json::array({stopper, blade, ghost, ghost_stopper}));
    Object* ghost_object = game->find("Ghost");
    for (int i = 0; i < 40; ++i) {  // a bodiless blade moved by hand down through its stopper
        ghost_object->set_position({4.0f, -0.1f * static_cast<float>(i)});
        game->frames(1);
    }
    Body* b = game->get<Body>("Blade");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type(), BodyType::Static);
    const float stopped_at = game->find("Blade")->position().y;
    EXPECT_LT(stopped_at, -1.5f);
    EXPECT_GT(stopped_at, -2.4f);
    game->seconds(1.0);
    EXPECT_FLOAT_EQ(game->find("Blade")->position().y, stopped_at);
    EXPECT_EQ(game->sounds(), std::vector<std::string>{"clang"});
    EXPECT_EQ(ghost_object->get<Body>(), nullptr);
}

TEST(ImpactTest, TheRemovalAreaTakesKatanasAndLetsTheOtherWeaponsPass) {
    for (const char* kind : {"katana", "shuriken", "sungod"}) {
        SCOPED_TRACE(kind);
        FixtureContent fixture;
        const json area = {
            {"name", "Area"},
            {"position", {2, 0}},
            {"components", {{{"type", "BoxCollider"}, {"trigger", true}, {"size", {0.5, 4}}}, {{"type", "Destroy"}}}}};
        auto game = weapon_level(fixture, json::array({weapon_set(kind, {-6, -1}), area}));
        game->frames(1);
        Ref<Object> weapon = game->engine().find_first<Stab>()->object().parent();
        launch(*weapon, {-1, 0}, 0.0f, {8, 0});
        game->seconds(1.0);
        if (std::string(kind) == "katana") {
            EXPECT_FALSE(weapon);
        } else {
            ASSERT_TRUE(weapon);
            EXPECT_GT(weapon->position().x, 4.0f);
        }
    }
}

TEST(ImpactTest, TheSpotterGoesInTheFrameTheLastWeaponIsThrown) {
    FixtureContent fixture;
    const json spotter = {{"name", "Spotter"}, {"components", {{{"type", "Spotter"}, {"god", "god"}}}}};
    auto game = weapon_level(fixture, json::array({weapon_set("katana", {-6, -1}), spotter}), {{"wepid", 1}},
                             {{"knifecount", 2}, {"count", 5}});
    game->session().drag({0, 0}, {2, 1}, 3);
    game->seconds(0.5);
    EXPECT_NE(game->find("Spotter"), nullptr);
    game->session().down({0, 0});
    game->frames(1);
    game->session().move({2, 1});
    game->frames(1);
    game->session().up();
    game->frames(1);  // the release
    EXPECT_EQ(god_of(*game).knifecount, 0);
    // Gone at the end of the frame in which the spotter first sees no weapons left: this
    // one, or the next when the spotter ran before the gesture.
    game->frames(1);
    EXPECT_EQ(game->find("Spotter"), nullptr);
}
