// The game's own start scene and the scene "s1", driven headless on the shipped content:
// the first-run set-up, the jump to the saved level, the introduction level and its skip
// button, and the way on from "s1".

#include "core/god.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;

namespace {

bool live(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return o && o->active() && !o->pending_destroy();
}

}  // namespace

TEST(StartSceneTest, FirstRunSetsUpTheStoreThenTheIntroductionLeadsToLevelOne) {
    TestGame game(shipped_content());
    ASSERT_TRUE(game.start(0));
    game.frames(3);
    EXPECT_EQ(settings_json(game.settings()),
              (nlohmann::json{{"begin", 1}, {"level", 0}, {"points", 0}, {"wepid", 1}}));
    EXPECT_EQ(game.loads(), (std::vector<std::pair<int, std::string>>{{0, "Starting"}, {0, "Starting"}}));
    EXPECT_TRUE(live(game, "Katana Set"));
    EXPECT_FALSE(live(game, "Shuriken Set"));
    EXPECT_FALSE(live(game, "Skip"));
    EXPECT_TRUE(god_of(game).allow);  // the tutorial lets the first press through

    // The first press is held a moment; a throw at the post then pins the paper.
    game.seconds(1.0);
    game.session().drag({-6, -1.5}, {-2, 1.7}, 30);
    game.seconds(2.0);
    EXPECT_EQ(god_of(game).knifecount, 4);
    EXPECT_LT(god_of(game).count, 1000);
    EXPECT_GT(god_of(game).count, 0);  // the introduction is never won
    ASSERT_TRUE(live(game, "Skip"));
    EXPECT_FALSE(live(game, "Tutorial"));

    ASSERT_TRUE(game.session().tap("Skip"));
    const double waited = run_until_load(game, 2.0);
    EXPECT_NEAR(waited, 0.5, 0.04);
    EXPECT_EQ(game.loads().back(), (std::pair<int, std::string>{1, "1"}));
    EXPECT_EQ(game.settings().get("level"), 1);
    EXPECT_EQ(game.settings().get("points"), 10);
}

TEST(StartSceneTest, LaterRunsGoStraightToTheSavedLevel) {
    TestGame game(shipped_content(), {{"begin", 1}, {"level", 11}, {"points", 200}, {"wepid", 5}});
    ASSERT_TRUE(game.start(0));
    game.frames(2);
    EXPECT_EQ(game.loads().back(), (std::pair<int, std::string>{11, "11"}));
    EXPECT_EQ(game.settings().get("points"), 200);
}

TEST(StartSceneTest, TheStartSceneHandsOutTheSavedKind) {
    // "level" 0: the jump lands on the start scene itself, whose MainPref then only picks the set.
    TestGame game(shipped_content(), {{"begin", 1}, {"level", 0}, {"wepid", 9}});
    ASSERT_TRUE(game.start(0));
    game.frames(3);
    EXPECT_TRUE(live(game, "SunGod Set"));
    EXPECT_FALSE(live(game, "Katana Set"));
}

TEST(SceneS1Test, ThePlayTileGoesOnAtTheSavedBlock) {
    const std::pair<int, std::pair<int, std::string>> cases[] = {
        {11, {11, "11"}}, {0, {0, "Starting"}}, {-4, {0, "Starting"}}};
    for (const auto& [level, scene] : cases) {
        SCOPED_TRACE(level);
        TestGame game(shipped_content(), {{"begin", 1}, {"level", level}, {"points", 200}});
        ASSERT_TRUE(game.start("s1"));
        game.frames(2);
        ASSERT_TRUE(game.session().tap("Play"));
        const double waited = run_until_load(game, 2.0);
        EXPECT_NEAR(waited, 0.9, 0.04);
        EXPECT_EQ(game.loads().back(), scene);
    }
}
