// The three weapon sets: the look and throw tuning of the saved weapon id, and the
// impact sound with the katana's trail.

#include "weapon_fixture.h"

#include "core/progress.h"
#include "core/throw.h"
#include "platform/graphics/sprite.h"
#include "weapons/impacts.h"
#include "weapons/weapon_sets.h"

#include <gtest/gtest.h>

#include <limits>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// A level as the game starts it: MainPref hands the saved weapon id's set to Weapons,
// which switches it on; the other two stay off.
std::unique_ptr<TestGame> level_with_id(FixtureContent& fixture, int id, const json& scene_look = json::object()) {
    json sets = json::array();
    for (const char* kind : {"katana", "shuriken", "sungod"}) {
        json s = weapon_set(kind, {-6, -1}, false, std::string(kind) + "_pattern");
        // The scene's own look and tuning, on the set that the id switches on.
        if (scene_look.contains(kind))
            for (const auto& [k, v] : scene_look[kind].items()) s["set"][k] = v;
        sets.push_back(s);
    }
    for (const char* kind : {"katana", "shuriken", "sungod"}) sets.push_back(pattern_of(kind));
    sets.push_back(
        {{"id", "weapons"},
         {"name", "Weapons"},
         {"components",
          {{{"type", "Weapons"}, {"katana", "katana_set"}, {"shuriken", "shuriken_set"}, {"sungod", "sungod_set"}}}}});
    sets.push_back({{"name", "MainPref"}, {"components", {{{"type", "MainPref"}, {"weapons", "weapons"}}}}});
    // The first MainPref of a run loads the saved level again; the second hands out the set.
    auto game = weapon_level(fixture, sets, {{"begin", 1}, {"level", 7}, {"wepid", id}});
    game->frames(3);
    return game;
}

struct Live {
    Pointer* pointer = nullptr;
    Object* weapon = nullptr;
    int live_sets = 0;
};

Live live_set(TestGame& game) {
    Live l;
    for (const auto& o : game.engine().objects())
        if (o && o->active() && !o->pending_destroy())
            if (Pointer* p = o->get<Pointer>()) {
                ++l.live_sets;
                l.pointer = p;
                l.weapon = p->weapon.get();
            }
    return l;
}

struct TuningCase {
    int id;
    const char* tag;
    const char* art;
    float boost;
    float configuration;
};

[[maybe_unused]] void PrintTo(const TuningCase& c, std::ostream* os) { *os << "id " << c.id; }

class TuningTest : public ::testing::TestWithParam<TuningCase> {};

}  // namespace

TEST_P(TuningTest, TheSavedIdPicksTheSetItsLookAndItsThrow) {
    const TuningCase& c = GetParam();
    FixtureContent fixture;
    auto game = level_with_id(fixture, c.id);
    ASSERT_EQ(loads_of(*game).size(), 2u);  // the start, then the saved level again
    const Live l = live_set(*game);
    ASSERT_EQ(l.live_sets, 1);
    ASSERT_NE(l.weapon, nullptr);
    EXPECT_EQ(l.weapon->tag, c.tag);
    EXPECT_EQ(l.weapon->get<Sprite>()->art.name, c.art);
    EXPECT_FLOAT_EQ(l.pointer->boost, c.boost);
    EXPECT_FLOAT_EQ(l.pointer->configuration, c.configuration);
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
}

INSTANTIATE_TEST_SUITE_P(
    EveryId, TuningTest,
    ::testing::Values(
        TuningCase{1, "Katana", "katana_1", 2.25f, -3.85f}, TuningCase{2, "Katana", "katana_2", 2.5f, -4.75f},
        TuningCase{3, "Katana", "katana_3", 3.25f, -7.5f}, TuningCase{4, "Shuriken", "shuriken_1", 2.65f, -10},
        TuningCase{5, "Shuriken", "shuriken_2", 3, -15}, TuningCase{6, "Shuriken", "shuriken_3", 3.15f, -20},
        TuningCase{7, "Shuriken", "shuriken_4", 3.25f, -25}, TuningCase{8, "SunGod", "sungod_1", 3.15f, -20},
        TuningCase{9, "SunGod", "sungod_2", 3.25f, -25}, TuningCase{10, "SunGod", "sungod_3", 3.45f, -30},
        TuningCase{11, "SunGod", "sungod_4", 3.55f, -35}, TuningCase{12, "SunGod", "sungod_5", 3.75f, -45}),
    [](const ::testing::TestParamInfo<TuningCase>& info) { return "id" + std::to_string(info.param.id); });

TEST(WeaponSetTest, AnIdWithoutARowLeavesTheScenesLookAndTuning) {
    // 0 and below switch on the katana set, 13 and above the disc set; neither has a row.
    // The far ends of the stored range come from a damaged store.
    struct Case {
        int id;
        const char* kind;
        const char* weapon;
    };
    for (const Case c : {Case{0, "katana", "Katana"}, Case{-2, "katana", "Katana"}, Case{13, "sungod", "SunGod"},
                         Case{std::numeric_limits<int>::min(), "katana", "Katana"},
                         Case{std::numeric_limits<int>::max(), "sungod", "SunGod"}}) {
        SCOPED_TRACE(c.id);
        FixtureContent fixture;
        auto game = level_with_id(fixture, c.id,
                                  {{c.kind,
                                    {{std::string(c.weapon) + "/Sprite.art", "shuriken_2"},
                                     {"Pointer/Pointer.boost", 9.5},
                                     {"Pointer/Pointer.configuration", -1.5}}}});
        const Live l = live_set(*game);
        ASSERT_EQ(l.live_sets, 1);
        EXPECT_EQ(l.weapon->name, c.weapon);
        EXPECT_EQ(l.weapon->get<Sprite>()->art.name, "shuriken_2");
        EXPECT_FLOAT_EQ(l.pointer->boost, 9.5f);
        EXPECT_FLOAT_EQ(l.pointer->configuration, -1.5f);
    }
}

TEST(WeaponSetTest, TheFreshSetAfterAThrowIsTunedTheSameWay) {
    FixtureContent fixture;
    auto game = level_with_id(fixture, 3);
    god_of(*game).allow = true;
    Ref<Object> first = live_set(*game).weapon;
    game->session().drag({0, 0}, {2, 1}, 3);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->get<Body>()->velocity().x, 6.5f, 0.05f);  // 2 x 3.25
    game->frames(1);
    const Live fresh = live_set(*game);
    ASSERT_EQ(fresh.live_sets, 1);
    EXPECT_NE(fresh.weapon, first.get());
    EXPECT_EQ(fresh.weapon->get<Sprite>()->art.name, "katana_3");
    EXPECT_FLOAT_EQ(fresh.pointer->boost, 3.25f);
    EXPECT_FLOAT_EQ(fresh.pointer->configuration, -7.5f);
    // Copied from the wired pattern: its edge and behaviour reach the level too.
    EXPECT_EQ(fresh.weapon->find_child("Edge")->get<Chop>()->god.get(), &god_of(*game));
    EXPECT_EQ(fresh.weapon->get<Katanatype>()->god.get(), &god_of(*game));
}

TEST(WeaponSetTest, ContactsSoundAtMostFourTimesASecond) {
    for (const char* kind : {"katana", "shuriken", "sungod"}) {
        SCOPED_TRACE(kind);
        FixtureContent fixture;
        auto game = weapon_level(fixture, json::array({weapon_set(kind, {-6, -1})}));
        WeaponKind* weapon = game->engine().find_first<WeaponKind>();
        ASSERT_NE(weapon, nullptr);
        const std::vector<Sound> library = weapon->library;
        ASSERT_FALSE(library.empty());
        auto impacts = [&] {
            int n = 0;
            for (const std::string& clip : game->sounds())
                n += std::find(library.begin(), library.end(), Sound{clip}) != library.end();
            return n;
        };
        weapon->on_contact(Contact{});
        EXPECT_EQ(impacts(), 1);
        game->frames(6);  // 0.1 s
        weapon->on_contact(Contact{});
        EXPECT_EQ(impacts(), 1);
        game->frames(12);  // 0.3 s after the first
        weapon->on_contact(Contact{});
        EXPECT_EQ(impacts(), 2);
    }
}

TEST(WeaponSetTest, TheKatanasFirstContactEndsItsTrailWhileItFliesOn) {
    FixtureContent fixture;
    auto game = weapon_level(fixture, json::array({weapon_set("katana", {-6, -1}), weapon_set("shuriken", {-6, 2}),
                                                   placed("wood_post", {3, 0}, "Post")}));
    game->frames(1);
    Ref<Object> katana = game->find("Katana");
    ASSERT_NE(katana->get<Trail>(), nullptr);
    EXPECT_EQ(game->find("Shuriken")->get<Trail>(), nullptr);
    // Handle first into the post: a contact that does not stick.
    launch(*katana, {1.2f, 0}, 180.0f, {4, 0}, 1.0f);
    game->seconds(0.3);
    ASSERT_TRUE(katana);
    EXPECT_EQ(katana->get<Trail>(), nullptr);
    ASSERT_NE(katana->get<Body>(), nullptr);
    const float y = katana->position().y;
    game->seconds(0.3);
    EXPECT_LT(katana->position().y, y - 0.1f);  // it bounced off and falls
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
}
