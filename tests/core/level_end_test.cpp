// How a level ends and which scene comes next: wins, failed tries, the third failure,
// running out of weapons, and the restart from level 1.

#include "core/god.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Each test builds its game through play() and ends levels with win() or fail(), which return the
// seconds until the load, so one test can walk through several scenes of the same game.
class LevelEndTest : public ::testing::Test {
protected:
    // The unsaved points are set before the scene starts because the level manager adds them to
    // the balance in the first frame. Values a test changes after play() are therefore not seen by
    // that start.
    void play(std::map<std::string, int> store, int scene, const SceneMaker& maker = {}, int unsaved = 0) {
        game = std::make_unique<TestGame>(game_content(fixture, maker), std::move(store));
        game->run().temp2point = unsaved;  // as earlier levels of the block left it
        game->start(scene);
        game->frames(1);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(game->errors().empty()) << game->errors().front();
    }
    // Looks the level manager up on each call. After a load a different scene is running, so a
    // reference kept from before must not be used.
    GOD& god() { return god_of(*game); }
    int scene() const { return game->engine().scene_number(); }
    // The last target is done with `points` won; returns the seconds until the next scene.
    double win(int points = 0) {
        god().allow = true;
        god().temppoint = points;
        // Makes a single Goal() enough, whatever number of targets the scene has.
        god().count = 1;
        god().Goal();
        const double t = run_until_load(*game, 10.0);
        // Runs the new scene's first frame, so its texts and points can be read. The time returned
        // was taken before it.
        game->frames(1);
        return t;
    }
    // Asks for the retry directly, so the result does not depend on what made the try fail.
    double fail() {
        god().allow = true;
        god().Replay();
        const double t = run_until_load(*game, 10.0);
        game->frames(1);
        return t;
    }

    // Declared before game, so it is destroyed after the game that was built from its content.
    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
};

constexpr double kTime = 1e-6;
// The last 0.025 s of a block's win ends on the second frame after it starts.
constexpr double kFrameTime = 1.0 / 60.0 + 1e-6;

}  // namespace

// 20 points brought along and 30 won make 50 unsaved. The next level shows 100 + 50 = 150, while
// the settings are not written at all.
TEST_F(LevelEndTest, WinInTheMiddleOfABlockCarriesThePointsUnsaved) {
    play({{"level", 6}, {"points", 100}}, 7, {}, 20);
    EXPECT_NEAR(win(30), 2.25, kTime);
    EXPECT_EQ(scene(), 8);
    EXPECT_EQ(game->run().temp2point, 50);
    EXPECT_EQ(saves_of(*game), 0);
    EXPECT_TRUE(game->find("Blackin") == nullptr || !game->find("Blackin")->active());
    EXPECT_EQ(god().points, 150);
}

TEST_F(LevelEndTest, TheCurtainClosesHalfASecondBeforeTheLoad) {
    play({{"level", 6}}, 7);
    god().Goal();
    // 1.7 s and 1.8 s lie on either side of 1.75 s, which is half a second before the load at 2.25
    // s.
    game->seconds(1.7);
    EXPECT_FALSE(game->find("Blackin")->active_self());
    game->seconds(0.1);
    EXPECT_TRUE(game->find("Blackin")->active_self());
}

// 100 + 35 is 135, shown as 140, and it is the shown number that gets saved. The win takes 2.25 s
// plus a last 0.025 s, then writes level 11 and the points in a single save and clears the run's
// tries and unsaved points.
TEST_F(LevelEndTest, WinningAFifthLevelSavesTheBlockAndOpensTheShop) {
    play({{"level", 6}, {"points", 100}}, 10, {}, 35);  // shown rounded up: 140
    game->run().strivecounter = 2;
    EXPECT_NEAR(win(0), 2.275, kFrameTime);
    EXPECT_EQ(game->engine().scene_name(), "Armor Shop");
    EXPECT_EQ(game->settings().get("level"), 11);
    EXPECT_EQ(game->settings().get("points"), 140);
    EXPECT_EQ(saves_of(*game), 1);
    EXPECT_EQ(game->run().strivecounter, 0);
    EXPECT_EQ(game->run().temp2point, 0);
}

TEST_F(LevelEndTest, TheBlockSavesThePointsTheCounterShows) {
    // Without unsaved points from before, what is saved is 100 plus the 60 won here.
    play({{"level", 6}, {"points", 100}}, 10);
    // 60 won points count up one a frame; the save comes after 2.25 s, so all are shown.
    win(60);
    EXPECT_EQ(game->settings().get("points"), 160);
}

// The last level takes its own path: 4 s instead of 2.25 s, then scene 51. The 40 points stay in
// the run unsaved, and the saved level remains 46, the first of its block.
TEST_F(LevelEndTest, WinningLevel50SavesTheBadgeAndShowsTheEndingWithoutSavingTheBlock) {
    play({{"level", 46}, {"points", 500}}, 50);
    EXPECT_NEAR(win(40), 4.0, kTime);
    EXPECT_EQ(scene(), 51);
    EXPECT_EQ(game->settings().get("episode1"), 1);
    EXPECT_EQ(game->settings().get("level"), 46);
    EXPECT_EQ(game->settings().get("points"), 500);
    // The badge is saved at once, beside the block's old values.
    EXPECT_EQ(saves_of(*game), 1);
    const auto saved = game->recorder().of_kind("save");
    // Stops the test before the first element is read from a list that might be empty.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->data["episode1"], 1) << saved[0]->data.dump();
    EXPECT_EQ(saved[0]->data["points"], 500) << saved[0]->data.dump();
    EXPECT_EQ(game->run().temp2point, 40);
}

// The retry goes to the saved level 6, not to level 8 where the try failed. The 40 unsaved points
// are lost and 100 remain, and nothing is written to the settings.
TEST_F(LevelEndTest, AFailedTryReloadsTheBlocksFirstLevelWithOneTryLess) {
    play({{"level", 6}, {"points", 100}}, 8, {}, 40);
    EXPECT_NEAR(fail(), 1.0, kTime);
    EXPECT_EQ(scene(), 6);
    EXPECT_EQ(game->run().strivecounter, 1);
    EXPECT_EQ(game->run().temp2point, 0);
    EXPECT_EQ(text_of(*game, "Lives Text"), "2");
    EXPECT_EQ(god().points, 100);
    EXPECT_EQ(saves_of(*game), 0);
}

// From the block saved as 11, the third failure saves 11 - 5 = 6 and loads level 10, the last of
// the block before. Winning there saves level 11 again with 200 + 10 points, but antishop sends
// the player straight to level 11, whose start clears the flag.
TEST_F(LevelEndTest, TheThirdFailureGoesBackABlockAndItsWinSkipsTheShop) {
    play({{"level", 11}, {"points", 200}}, 13);
    game->run().strivecounter = 2;
    EXPECT_NEAR(fail(), 1.0, kTime);
    EXPECT_EQ(scene(), 10);
    EXPECT_EQ(game->settings().get("level"), 6);
    EXPECT_EQ(saves_of(*game), 1);
    EXPECT_TRUE(game->run().antishop);
    EXPECT_EQ(text_of(*game, "Lives Text"), "3");
    EXPECT_NEAR(win(10), 2.275, kFrameTime);
    EXPECT_EQ(scene(), 11);
    EXPECT_EQ(game->settings().get("level"), 11);
    EXPECT_EQ(game->settings().get("points"), 210);
    EXPECT_FALSE(game->run().antishop);
    EXPECT_EQ(text_of(*game, "Lives Text"), "3");
}

// The failure in level 10 loads the saved level 6. As the first level of a block it clears
// antishop, so winning this block again opens the shop as usual.
TEST_F(LevelEndTest, FailingTheLevelWentBackToIsAnOrdinaryFailedTry) {
    play({{"level", 11}}, 13);
    game->run().strivecounter = 2;
    fail();
    ASSERT_EQ(scene(), 10);
    fail();
    EXPECT_EQ(scene(), 6);
    EXPECT_FALSE(game->run().antishop);
    EXPECT_EQ(game->run().strivecounter, 1);
}

// Level 1 resets the used tries whenever it starts, so four failures in a row do not add up to a
// third one.
TEST_F(LevelEndTest, LevelOneRetriesReloadItWithThreeTriesEveryTime) {
    play({{"level", 1}, {"points", 10}}, 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(fail(), 1.0, kTime);
        EXPECT_EQ(scene(), 1);
        EXPECT_EQ(text_of(*game, "Lives Text"), "3");
        EXPECT_EQ(game->settings().get("level"), 1);
    }
}

// The same step back as in later blocks: 1 - 5 = -4 is saved and scene 0 is loaded. No level of a
// block starts there, so antishop stays set.
TEST_F(LevelEndTest, TheThirdFailureInTheFirstBlockLeadsToTheStartScene) {
    play({{"level", 1}, {"points", 10}}, 3);
    game->run().strivecounter = 2;
    fail();
    EXPECT_EQ(scene(), 0);
    EXPECT_EQ(game->settings().get("level"), -4);
    EXPECT_TRUE(game->run().antishop);
}

// Continues from the state above, where -4 is saved. The load has to turn to scene 0 without
// reporting an error.
TEST_F(LevelEndTest, ARetryWhereTheSavedLevelNamesNoSceneLoadsTheStartScene) {
    play({{"level", -4}, {"points", 10}}, 0);
    fail();
    EXPECT_EQ(scene(), 0);
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
}

// Four ways to ask for a retry share one charge. No() acts half a second later, still before the
// load at 1 s, so the second check also covers its delayed part.
TEST_F(LevelEndTest, RepeatedRetriesCountOneTry) {
    play({{"level", 6}}, 8);
    god().Replay();
    god().Gostraight();
    god().No();
    god().ReplayOut();
    EXPECT_EQ(game->run().strivecounter, 1);
    run_until_load(*game, 3.0);
    game->frames(1);
    EXPECT_EQ(scene(), 6);
    EXPECT_EQ(game->run().strivecounter, 1);
}

TEST_F(LevelEndTest, TheDelayedRetryWaitsHalfASecondAndRunsOnce) {
    play({{"level", 6}}, 8);
    god().allow = true;
    god().No();
    god().No();
    // 29 frames are 0.483 s, so play is still live and no try is charged. The next frame reaches
    // half a second, and the usual 1 s until the load starts from there.
    game->frames(29);
    EXPECT_TRUE(god().allow);
    EXPECT_EQ(game->run().strivecounter, 0);
    game->frames(1);
    EXPECT_FALSE(god().allow);
    EXPECT_EQ(game->run().strivecounter, 1);
    EXPECT_NEAR(run_until_load(*game, 3.0), 1.0, kTime);
    game->frames(1);
    EXPECT_EQ(game->run().strivecounter, 1);
}

TEST_F(LevelEndTest, ARetryAfterTheLastTargetCountsATryButTheWinGoesOn) {
    play({{"level", 6}}, 7);
    god().Goal();
    game->seconds(0.5);
    god().Replay();  // a bystander falls after the win
    EXPECT_EQ(game->run().strivecounter, 1);
    EXPECT_FALSE(god().allow);
    EXPECT_NEAR(run_until_load(*game, 3.0), 1.75, 0.02);
    game->frames(1);
    EXPECT_EQ(scene(), 8);
    EXPECT_EQ(text_of(*game, "Lives Text"), "2");
}

TEST_F(LevelEndTest, AFailureRequestedFirstWinsTheRaceForTheNextScene) {
    play({{"level", 6}}, 7, [](int n, const std::string&) { return n == 7 ? level_scene({{"count", 2}}) : json(); });
    god().Replay();
    game->seconds(0.5);
    god().Goal();
    god().Goal();  // the last target, after the retry was asked for
    run_until_load(*game, 5.0);
    game->frames(1);
    EXPECT_EQ(scene(), 6);
    // The start of scene 7 and the retry's load of 6; the win adds none.
    EXPECT_EQ(loads_of(*game).size(), 2u);
}

TEST_F(LevelEndTest, OutOfWeaponsFailsAfterTheFlightWindowUnlessATargetFinishes) {
    struct Case {
        // Seconds added to the 2.5 s in which a thrown weapon may still hit.
        float endlag;
        double goal_at;  // seconds after the last throw; < 0 for never
        int next;
        double load_at;
    };
    // Without a hit, the window and then the retry's 1 s pass: 2.5 + 1.0 = 3.5 s. A hit inside the
    // window leads to the win's 2.25 s instead. The hit at 3.0 s counts only because endlag
    // stretches that window to 3.5 s.
    const Case cases[] = {
        {0.0f, -1.0, 6, 2.5 + 1.0},
        {1.0f, -1.0, 6, 3.5 + 1.0},
        {0.0f, 2.4, 8, 2.4 + 2.25},
        {1.0f, 3.0, 8, 3.0 + 2.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.endlag) + " " + std::to_string(c.goal_at));
        FixtureContent fresh;
        game = std::make_unique<TestGame>(
            game_content(fresh,
                         [&](int n, const std::string&) {
                             return n == 7 ? level_scene({{"knifecount", 1}, {"endlag", c.endlag}}) : json();
                         }),
            std::map<std::string, int>{{"level", 6}});
        game->start(7);
        game->frames(1);
        god().allow = true;
        const double t0 = game->engine().clock().time();
        god().Knife();
        game->frames(1);
        EXPECT_TRUE(god().allow);
        game->frames(1);
        EXPECT_FALSE(god().allow);  // no more aiming 0.025 s after the throw
        if (c.goal_at >= 0) {
            // Takes off the two frames already run, so the hit falls at goal_at seconds after the
            // throw and not after this line.
            game->seconds(c.goal_at - (game->engine().clock().time() - t0));
            god().Goal();
        }
        run_until_load(*game, 10.0);
        const auto loads = loads_of(*game);
        EXPECT_EQ(loads.back().number, c.next);
        EXPECT_NEAR(loads.back().time - t0, c.load_at, 0.02);
    }
}

// A balance of zero or below becomes 10 and a positive one is kept. Level and points are checked
// before the next frame, so they come from Delete() itself and not from level 1, which tops up a
// balance too. The other stored values survive the restart.
TEST_F(LevelEndTest, DeleteRestartsAtLevelOneKeepingAPositiveBalance) {
    struct Case {
        int points, kept;
    };
    for (const Case c : {Case{0, 10}, Case{-5, 10}, Case{250, 250}}) {
        SCOPED_TRACE(c.points);
        FixtureContent fresh;
        game = std::make_unique<TestGame>(
            game_content(fresh),
            std::map<std::string, int>{{"level", 26}, {"points", c.points}, {"wepid", 9}, {"g1", 1}});
        game->start(27);
        game->frames(1);
        god().Delete();
        EXPECT_EQ(game->settings().get("level"), 1);
        EXPECT_EQ(game->settings().get("points"), c.kept);
        EXPECT_EQ(saves_of(*game), 1);
        game->frames(1);
        EXPECT_EQ(scene(), 1);
        EXPECT_EQ(game->settings().get("wepid"), 9);
        EXPECT_TRUE(game->settings().has("g1"));
    }
}

// Failing level 7 loses the 20 points won in level 6 and costs a try, and that try stays charged
// when level 6 starts again. Four wins of 10 then lead to level 10 with 140 points, and the fifth
// saves 150 and clears the tries.
TEST_F(LevelEndTest, ABlockFromFirstLevelToShop) {
    play({{"level", 6}, {"points", 100}}, 6);
    EXPECT_EQ(text_of(*game, "Lives Text"), "3");
    win(20);
    ASSERT_EQ(scene(), 7);
    EXPECT_EQ(god().points, 120);
    fail();
    ASSERT_EQ(scene(), 6);
    EXPECT_EQ(god().points, 100);
    EXPECT_EQ(text_of(*game, "Lives Text"), "2");
    for (int level = 6; level < 10; ++level) {
        win(10);
        ASSERT_EQ(scene(), level + 1);
        EXPECT_EQ(god().points, 100 + 10 * (level - 5));
        EXPECT_EQ(text_of(*game, "Lives Text"), "2");
    }
    win(10);
    EXPECT_EQ(game->engine().scene_name(), "Armor Shop");
    EXPECT_EQ(game->settings().get("level"), 11);
    EXPECT_EQ(game->settings().get("points"), 150);
    EXPECT_EQ(game->run().strivecounter, 0);
}

namespace {

// A closing curtain with the two lines a failed try writes on.
json telling_curtain() {
    // Makes a child with a text but no content, so what is read from it later was written by the
    // failed try.
    auto line = [](const char* name) { return json{{"name", name}, {"components", {{{"type", "Text"}}}}}; };
    return {{"id", "telling"},
            {"name", "Telling Curtain"},
            {"active", false},
            {"children", {line("Reason"), line("Block")}}};
}

}  // namespace

TEST(FailureReasonTest, TheCurtainSaysWhyTheTryFailedAndWhatItDoesToTheBlock) {
    using F = GOD::Failure;
    struct Case {
        int scene;
        // Failed tries before this one. The block line depends on it: 0 writes nothing, 1
        // announces the last try, and 2 makes this the third failure.
        int tries_used;
        F first, second;
        const char* reason;
        const char* block;
    };
    const char* last = "Last try of this block next: one more miss sends you back a block";
    const Case cases[] = {
        {7, 0, F::GaveUp, F::None, "Try given up", ""},
        {7, 1, F::Time, F::None, "The time ran out", last},
        {7, 2, F::Weapons, F::None, "The weapons ran out", "Back to the previous block"},
        // The first reason is the one told.
        {7, 0, F::Bystander, F::Weapons, "A bystander was hit", ""},
        // Level 1 never sends anyone back.
        {1, 1, F::GaveUp, F::None, "Try given up", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        FixtureContent fixture;
        // Naming the curtain's id as blackin makes the level manager use this one, with its two
        // lines, for closing.
        auto game = start_level(fixture, c.scene, {{"level", c.scene == 1 ? 1 : 6}}, {{"blackin", "telling"}},
                                json::array({telling_curtain()}));
        game->run().strivecounter = c.tries_used;
        GOD& god = god_of(*game);
        // The reason has to be reported before Replay(), which takes none itself. A second report
        // must not replace the first.
        god.failed_by(c.first);
        if (c.second != F::None) god.failed_by(c.second);
        god.Replay();
        EXPECT_EQ(text_of(*game, "Reason"), "");  // not before the curtain falls
        // Long enough for the curtain to be down and well before the load at 1 s, which would
        // replace the scene.
        game->seconds(0.2);
        EXPECT_TRUE(game->find("Telling Curtain")->active());
        EXPECT_EQ(text_of(*game, "Reason"), c.reason);
        EXPECT_EQ(text_of(*game, "Block"), c.block);
    }
}

// Nothing calls failed_by here, so the reason has to come from the level manager's own check after
// the last throw.
TEST(FailureReasonTest, TheLastWeaponThrownWithTargetsLeftIsTold) {
    FixtureContent fixture;
    auto game = start_level(fixture, 7, {{"level", 6}}, {{"blackin", "telling"}, {"knifecount", 1}},
                            json::array({telling_curtain()}));
    god_of(*game).Knife();
    // The window for a hit ends 2.5 s after the throw and the retry loads at 3.5 s, so at 2.8 s
    // the curtain is down and its text can still be read.
    game->seconds(2.8);
    EXPECT_EQ(text_of(*game, "Reason"), "The weapons ran out");
}
