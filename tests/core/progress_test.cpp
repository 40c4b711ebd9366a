// Saved progress: the first-run set-up, the jump to the saved level, the progress reset
// and the weapon set a level hands out.

#include "core/progress.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

using Store = std::map<std::string, int, std::less<>>;

// A MainPref with a weapon-set chooser over three switched-off sets.
json pref_objects(bool with_weapons = true) {
    json pref = {{"type", "MainPref"}};
    if (with_weapons) pref["weapons"] = "weapons";
    return json::array({
        {{"name", "Prefs"}, {"components", {pref}}},
        {{"id", "weapons"},
         {"name", "Weapons"},
         {"components", {{{"type", "Weapons"}, {"katana", "katana"}, {"shuriken", "shuriken"}, {"sungod", "sungod"}}}}},
        {{"id", "katana"}, {"name", "Katana Set"}, {"active", false}},
        {{"id", "shuriken"}, {"name", "Shuriken Set"}, {"active", false}},
        {{"id", "sungod"}, {"name", "Sungod Set"}, {"active", false}},
    });
}

// Every scene carries a MainPref, as the game's first scene and its levels do.
std::shared_ptr<const Content> pref_content(FixtureContent& fixture, bool with_weapons = true) {
    return game_content(
        fixture, [with_weapons](int, const std::string&) { return level_scene({}, pref_objects(with_weapons)); });
}

bool set_on(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return o && o->active();
}

}  // namespace

TEST(MainPrefTest, FirstRunInitialisesTheStoreAndStaysOnTheStartScene) {
    FixtureContent fixture;
    TestGame game(pref_content(fixture));
    game.start(0);
    game.frames(3);
    EXPECT_EQ(game.settings().values(), (Store{{"begin", 1}, {"level", 0}, {"points", 0}, {"wepid", 1}}));
    // Begin and the jump to "level" 0 both ask for scene 0; one load carries them out.
    const auto loads = loads_of(game);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].number, 0);
}

TEST(MainPrefTest, ProgramStartJumpsToTheSavedLevelOnce) {
    FixtureContent fixture;
    TestGame game(pref_content(fixture), {{"begin", 1}, {"level", 11}, {"wepid", 5}});
    game.start(0);
    game.frames(5);
    const auto loads = loads_of(game);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].number, 11);
    // The MainPref of scene 11 only hands out the weapon set.
    EXPECT_TRUE(set_on(game, "Shuriken Set"));
    EXPECT_FALSE(set_on(game, "Katana Set"));
}

TEST(MainPrefTest, ASavedLevelThatNamesNoSceneLoadsTheStartScene) {
    for (int level : {-4, 99}) {
        SCOPED_TRACE(level);
        FixtureContent fixture;
        TestGame game(pref_content(fixture), {{"begin", 1}, {"level", level}});
        game.start(5);
        game.frames(3);
        const auto loads = loads_of(game);
        ASSERT_EQ(loads.size(), 2u);
        EXPECT_EQ(loads[1].number, 0);
        EXPECT_TRUE(game.errors().empty()) << game.errors().front();
        EXPECT_EQ(game.settings().get("level"), level);  // the start scene's skip writes it again
    }
}

TEST(MainPrefTest, WeaponsCheckSwitchesOnTheSetOfTheSavedKind) {
    struct Case {
        std::optional<int> wepid;
        const char* set;
    };
    const Case cases[] = {{std::nullopt, "Katana Set"}, {1, "Katana Set"}, {3, "Katana Set"}, {4, "Shuriken Set"},
                          {7, "Shuriken Set"},          {8, "Sungod Set"}, {12, "Sungod Set"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wepid.value_or(-1));
        FixtureContent fixture;
        std::map<std::string, int> store{{"begin", 1}, {"level", 7}};
        if (c.wepid) store["wepid"] = *c.wepid;
        TestGame game(pref_content(fixture), store);
        game.start(7);
        game.frames(3);
        for (const char* set : {"Katana Set", "Shuriken Set", "Sungod Set"})
            EXPECT_EQ(set_on(game, set), std::string(set) == c.set) << set;
    }
}

TEST(MainPrefTest, WithoutWeaponsNoSetIsSwitchedOn) {
    FixtureContent fixture;
    TestGame game(pref_content(fixture, false), {{"begin", 1}, {"level", 7}, {"wepid", 5}});
    game.start(7);
    game.frames(3);
    for (const char* set : {"Katana Set", "Shuriken Set", "Sungod Set"}) EXPECT_FALSE(set_on(game, set)) << set;
}

TEST(MainPrefTest, ResetKeepsPointsAndWeaponThenTheNextStartBeginsAfresh) {
    FixtureContent fixture;
    TestGame game(
        pref_content(fixture),
        {{"begin", 1}, {"level", 16}, {"points", 230}, {"wepid", 6}, {"s1", 1}, {"s2", 1}, {"k2", 1}, {"episode1", 1}});
    game.start(16);
    game.frames(2);
    const std::size_t loads_before = loads_of(game).size();
    game.engine().find_first<MainPref>()->Reset();
    const auto saves = game.recorder().of_kind("save");
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.back()->data, (json{{"points", 230}, {"wepid", 6}}));
    game.frames(3);
    const auto loads = loads_of(game);
    ASSERT_GT(loads.size(), loads_before);
    EXPECT_EQ(loads[loads_before].number, 0);
    // "begin" went with the rest, so the start scene's MainPref runs Begin.
    EXPECT_EQ(game.settings().values(), (Store{{"begin", 1}, {"level", 0}, {"points", 0}, {"wepid", 1}}));
}
