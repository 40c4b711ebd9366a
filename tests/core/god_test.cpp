// The level manager: what it reads when a level starts, the points counter, and the
// reports of targets and throws.

#include "core/god.h"
#include "core/overlay.h"
#include "level_fixture.h"
#include "platform/input/button.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Starts a level through start_level with both override arguments defaulted. The god object holds
// fields that override the level manager's, such as {"count", 2}, and extra holds further scene
// objects to add.
std::unique_ptr<TestGame> level_game(FixtureContent& fixture, int scene, std::map<std::string, int> store,
                                     const json& god = json::object(), const json& extra = json::array()) {
    return start_level(fixture, scene, std::move(store), god, extra);
}

// Scales channels from 0..255 to 0..1 with full alpha, so 51 becomes 0.2. The counter tests
// compare the result with EXPECT_EQ, so the division has to give the same floats as the counter's
// own colours.
Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

}  // namespace

// The sum is rounded, not its parts: 35 + 12 is 47 and shows as 50, while 37 and 12 rounded
// separately would give 60. A multiple of ten, zero included, stays as it is.
TEST(GodStartTest, BalanceIsSavedPointsPlusUnsavedRoundedUpToTens) {
    struct Case {
        int saved, unsaved, shown;
    };
    const Case cases[] = {{37, 0, 40}, {40, 0, 40}, {0, 0, 0}, {35, 12, 50}, {100, 20, 120}, {1, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved) + " + " + std::to_string(c.unsaved));
        FixtureContent fixture;
        // Scene 7 lies inside the block that starts at 6. Level 1 would not do here, because it
        // clears the unsaved points.
        TestGame game(game_content(fixture), {{"level", 6}, {"points", c.saved}});
        game.start(7);
        // Has to be set between start() and the first frame, since the level manager reads it
        // during that frame.
        game.run().temp2point = c.unsaved;
        game.frames(1);
        EXPECT_EQ(god_of(game).points, c.shown);
        // refpoint is the number the counter has reached. Starting equal to points, it has nothing
        // to count on entry.
        EXPECT_EQ(god_of(game).refpoint, c.shown);
        EXPECT_EQ(text_of(game, "Points Text"), std::to_string(c.shown));
        EXPECT_EQ(game.settings().get("points"), c.saved);  // rounding is not saved
    }
}

// Level 1 drops what an earlier run left over: with 40 saved and 30 unsaved the display is 40, not
// 70. The balance is raised to 10 when it is zero or below, and the save count shows that a
// positive balance causes no write.
TEST(GodStartTest, FirstLevelGivesTenPointsToAnEmptyBalance) {
    for (int saved : {0, -20, 40}) {
        SCOPED_TRACE(saved);
        FixtureContent fixture;
        TestGame game(game_content(fixture), {{"level", 1}, {"points", saved}});
        game.start(1);
        game.run().strivecounter = 2;
        game.run().temp2point = 30;
        game.frames(1);
        const int expected = saved <= 0 ? 10 : saved;
        EXPECT_EQ(game.settings().get("points"), expected);
        EXPECT_EQ(saves_of(game), saved <= 0 ? 1 : 0);
        EXPECT_EQ(text_of(game, "Points Text"), std::to_string(expected));
        EXPECT_EQ(game.run().strivecounter, 0);
        EXPECT_EQ(game.run().temp2point, 0);
        EXPECT_EQ(text_of(game, "Lives Text"), "3");
    }
}

// With level 0 saved, the 70 points are set to zero and saved once. The tries and the unsaved
// points go too, but antishop stays set, because scene 0 is not the first level of a block.
TEST(GodStartTest, NoLevelStartedYetClearsTheRunAndThePoints) {
    FixtureContent fixture;
    TestGame game(game_content(fixture), {{"level", 0}, {"points", 70}});
    game.start(0);
    game.run().strivecounter = 2;
    game.run().temp2point = 30;
    game.run().antishop = true;
    game.frames(1);
    EXPECT_EQ(game.settings().get("points"), 0);
    EXPECT_EQ(saves_of(game), 1);
    EXPECT_EQ(game.run().strivecounter, 0);
    EXPECT_EQ(game.run().temp2point, 0);
    EXPECT_TRUE(game.run().antishop);  // only a block's first level clears it
}

// Level 11 opens the block 11 to 15. One used try leaves 3 - 1 = 2 on the display, and strivetemp
// takes over the run's count at the start. Unlike level 1, this block start keeps the used try.
TEST(GodStartTest, ShowsCountersCurtainAndTriesAndClearsAntishopAtABlockStart) {
    FixtureContent fixture;
    TestGame game(game_content(fixture), {{"level", 11}, {"points", 20}});
    game.start(11);
    game.run().strivecounter = 1;
    game.run().antishop = true;
    game.frames(1);
    EXPECT_EQ(god_of(game).strivetemp, 1);
    EXPECT_EQ(text_of(game, "Lives Text"), "2");
    EXPECT_EQ(text_of(game, "Knives Text"), "3");
    EXPECT_TRUE(game.find("Curtain")->active());
    EXPECT_FALSE(game.run().antishop);
    EXPECT_FALSE(god_of(game).allow);  // held until the overlay lets go
}

TEST(GodStartTest, ASceneWithoutTriesOrWeaponsTextStartsNormally) {
    FixtureContent fixture;
    // The null values take away the references to the two texts, so the level manager has to skip
    // both writes at the start and the weapons one again in Knife(). Counting still works without
    // a display: 3 becomes 2.
    auto game = level_game(fixture, 7, {{"level", 6}, {"points", 50}}, {{"lives", nullptr}, {"katanacount", nullptr}});
    game->frames(2);
    EXPECT_EQ(text_of(*game, "Points Text"), "50");
    EXPECT_EQ(text_of(*game, "Lives Text"), "");
    EXPECT_EQ(text_of(*game, "Knives Text"), "");
    god_of(*game).Knife();
    EXPECT_EQ(god_of(*game).knifecount, 2);
}

TEST(GodStartTest, RatePromptIsDueInLevels21And43UntilTheGameWasRated) {
    struct Case {
        int scene;
        bool rated;
        bool due;
    };
    // The saved level is 21 in each case, so scene 22 not being due shows that the scene number
    // decides, not the saved level.
    const Case cases[] = {{21, false, true}, {43, false, true}, {21, true, false}, {22, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        FixtureContent fixture;
        std::map<std::string, int> store{{"level", 21}};
        // An unrated game has no such key at all, rather than a zero.
        if (c.rated) store["rateus"] = 1;
        auto game = level_game(fixture, c.scene, store);
        EXPECT_EQ(god_of(*game).rateus, c.due);
    }
}

// ---- the points counter ----

namespace {
struct Shown {
    std::string text;
    Color color;
};

// Samples after each frame, so index 0 is the state one frame after the caller's change.
std::vector<Shown> counter_frames(TestGame& game, int frames) {
    std::vector<Shown> out;
    for (int i = 0; i < frames; ++i) {
        game.frames(1);
        Text* t = game.get<Text>("Points Text");
        out.push_back({t->text, t->color});
    }
    return out;
}
}  // namespace

// Won points go into temppoint and leave points alone; the counter heads for the sum, 100 + 10 =
// 110. Frame i shows 101 + i, so ten frames reach the target.
TEST(GodCounterTest, WonPointsCountUpOnePerFrameInGreen) {
    FixtureContent fixture;
    auto game = level_game(fixture, 7, {{"level", 6}, {"points", 100}});
    god_of(*game).temppoint = 10;
    const auto shown = counter_frames(*game, 12);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(shown[i].text, std::to_string(101 + i)) << i;
        EXPECT_EQ(shown[i].color, rgb(49, 154, 102)) << i;
    }
    // The step that reaches 110 is still green. The resting colour comes back one frame later,
    // when there is nothing left to count.
    EXPECT_EQ(shown[10].text, "110");
    EXPECT_EQ(shown[10].color, rgb(251, 94, 94));
    EXPECT_EQ(shown[11].color, rgb(251, 94, 94));
}

// Spending lowers points directly, and the step depends on the distance left. From 300, eleven
// steps of 15 reach 135; with 35 left, six steps of 5 reach 105; with 5 left, five steps of 1
// reach 100. That makes 22 frames for 200 points.
TEST(GodCounterTest, SpentPointsCountDownInFifteensFivesAndOnesInRed) {
    FixtureContent fixture;
    auto game = level_game(fixture, 7, {{"level", 6}, {"points", 300}});
    god_of(*game).points = 100;
    const std::vector<int> expected{285, 270, 255, 240, 225, 210, 195, 180, 165, 150, 135,
                                    130, 125, 120, 115, 110, 105, 104, 103, 102, 101, 100};
    // The extra frame catches the return to the resting colour after the last step.
    const auto shown = counter_frames(*game, static_cast<int>(expected.size()) + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].text, std::to_string(expected[i])) << i;
        EXPECT_EQ(shown[i].color, rgb(253, 73, 102)) << i;
    }
    EXPECT_EQ(shown.back().text, "100");
    EXPECT_EQ(shown.back().color, rgb(251, 94, 94));
}

TEST(GodCounterTest, CountingDownFromOneToZeroWaitsASecond) {
    FixtureContent fixture;
    auto game = level_game(fixture, 7, {{"level", 6}, {"points", 10}});
    GOD& god = god_of(*game);
    god.points = 0;
    // Puts the counter straight onto its last step instead of letting it run down from 10.
    god.refpoint = 1;
    game->frames(59);
    EXPECT_EQ(god.refpoint, 1);
    // 59 frames are 0.983 s and 62 are 1.033 s, so the two checks lie on either side of the one
    // second wait.
    game->frames(3);
    EXPECT_EQ(god.refpoint, 0);
}

// ---- reports ----

TEST(GodReportTest, LastGoalStopsPlayAndWinsOnce) {
    // The level has one target, so the first Goal() ends it. The second takes count below zero;
    // the 20 points must still be carried over once, not twice, and the next scene must be 8.
    FixtureContent fixture;
    auto game = level_game(fixture, 7, {{"level", 6}, {"points", 50}});
    GOD& god = god_of(*game);
    god.allow = true;
    god.temppoint = 20;
    god.Goal();
    EXPECT_EQ(god.count, 0);
    EXPECT_FALSE(god.allow);
    god.Goal();  // a second win sequence ends at once
    EXPECT_EQ(god.count, -1);
    run_until_load(*game, 5.0);
    EXPECT_EQ(game->run().temp2point, 20);
    const auto loads = loads_of(*game);
    EXPECT_EQ(loads.back().number, 8);
}

TEST(GodReportTest, GoalWithTargetsLeftKeepsPlaying) {
    FixtureContent fixture;
    auto game = level_game(fixture, 7, {{"level", 6}}, {{"count", 2}});
    GOD& god = god_of(*game);
    god.allow = true;
    god.Goal();
    EXPECT_EQ(god.count, 1);
    EXPECT_TRUE(god.allow);
    // run_until_load gives the time it waited, so a value near the limit means that no scene was
    // loaded. A win would have loaded one after 2.25 s.
    EXPECT_GT(run_until_load(*game, 3.0), 2.9);
}

TEST(GodReportTest, KnifeCountsDownAndTheLastOneStartsTheOutOfWeaponsCheck) {
    struct Case {
        int knives;
        int shown;
        bool check;
    };
    // The count is not held at zero: a throw with none left shows -1 and starts the check as well.
    const Case cases[] = {{3, 2, false}, {1, 0, true}, {0, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knives);
        FixtureContent fixture;
        auto game = level_game(fixture, 7, {{"level", 6}}, {{"knifecount", c.knives}});
        GOD& god = god_of(*game);
        god.allow = true;
        god.Knife();
        // Read before a frame runs, so Knife() itself has to write the text.
        EXPECT_EQ(text_of(*game, "Knives Text"), std::to_string(c.shown));
        game->frames(2);  // the check holds play 0.025 s after the throw
        EXPECT_EQ(god.allow, !c.check);
    }
}

TEST(GodReportTest, RatePromptHoldsTheWinUntilItIsAnswered) {
    FixtureContent fixture;
    // The prompt starts inactive, so finding it active later is the work of Goal(). The menu and
    // the button are there to show that both are blocked while the prompt is open.
    const json extra = json::array({
        {{"id", "prompt"}, {"name", "Rate Prompt"}, {"active", false}},
        {{"id", "menu"}, {"name", "Menu Button"}, {"components", {{{"type", "Menu"}, {"god", "god"}}}}},
        {{"id", "button"}, {"name", "Replay Button"}, {"components", {{{"type", "Button"}}}}},
    });
    auto game =
        level_game(fixture, 21, {{"level", 21}}, {{"rateusobj", "prompt"}, {"mnu", "menu"}, {"btn1", "button"}}, extra);
    GOD& god = god_of(*game);
    god.allow = true;
    god.Goal();
    EXPECT_FALSE(god.allow);
    EXPECT_TRUE(game->find("Rate Prompt")->active());
    EXPECT_FALSE(game->get<Menu>("Menu Button")->allow);
    EXPECT_FALSE(game->get<Button>("Replay Button")->interactable);
    EXPECT_GT(run_until_load(*game, 3.0), 2.9);  // the win waits for the answer
    // The prompt's answer: no longer due, and the win runs from its first step.
    god.rateus = false;
    god.Runout();
    // The full 2.25 s count from Runout(); the three seconds spent waiting for the answer are not
    // taken off.
    EXPECT_NEAR(run_until_load(*game, 3.0), 2.25, 1e-6);
    EXPECT_EQ(loads_of(*game).back().number, 22);
}

TEST(GodReportTest, ADueRatePromptWithoutAPanelLetsTheWinGoOn) {
    FixtureContent fixture;
    auto game = level_game(fixture, 21, {{"level", 21}});
    GOD& god = god_of(*game);
    // Without this the test could pass on a prompt that was not due, and the missing panel would
    // go untested.
    ASSERT_TRUE(god.rateus);
    god.Goal();
    EXPECT_NEAR(run_until_load(*game, 3.0), 2.25, 1e-6);
    EXPECT_EQ(loads_of(*game).back().number, 22);
}
