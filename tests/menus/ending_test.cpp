/*
 * Builds a small ending screen from JSON, taps its choices and checks the animation, the curtain
 * and the scene that follows. All four tappable objects carry the same Ending component with the
 * same wiring, so the object's name decides what a tap does. A tap counts once the screen has been
 * up for a quarter of a second, which is why most tests wait 0.3 seconds first. The load comes a
 * little after the tap, and the list of loads includes the screen's own, so two entries mean one
 * departure.
 */
#include "menus/ending.h"
#include "platform/animation/animator.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

json ending_scene() {
    // Centres lie 4 apart and the tap areas are 2 wide, so a tap on one choice cannot land on its
    // neighbour.
    auto choice = [](const std::string& name, double x) {
        return obj(name,
                   {comp("Ending", {{"god", "GOD"}, {"blackin", "Blackin"}, {"M1", "M1"}, {"M2", "M2"}, {"M3", "M3"}}),
                    comp("TapArea", {{"size", {2, 2}}})},
                   true, {{"position", {x, 0}}});
    };
    return {{"objects",
             {camera(), obj("GOD", {comp("GOD", {{"count", 1}})}), obj("Blackin", json::array(), false),
              obj("M1", {animator()}), obj("M2", {animator()}), obj("M3", {animator()}), choice("Rim", -6),
              choice("Armory Shop", -2), choice("Levels", 2), choice("Lantern", 6)}}};
}

std::unique_ptr<TestGame> ending(FixtureContent& fixture, int points = 120) {
    return start_screen(fixture, "Ending", {{"Ending", ending_scene()}}, {{"level", 46}, {"points", points}});
}

}  // namespace

TEST(EndingTest, EachChoiceLeadsToItsScene) {
    struct Case {
        const char* object;
        const char* state;
        int scene;
    };
    for (const Case c : {Case{"Rim", "M1:KM1D", 1}, Case{"Armory Shop", "M2:KM2D", kShopScene},
                         Case{"Levels", "M3:KM3D", kEpisodesScene}}) {
        SCOPED_TRACE(c.object);
        FixtureContent fixture;
        auto game = ending(fixture);
        game->seconds(0.3);
        game->session().tap(c.object);
        EXPECT_EQ(states_of(*game), (Lines{c.state}));
        EXPECT_TRUE(active(*game, "Blackin"));
        game->seconds(0.4);
        // The first entry is the ending screen itself.
        ASSERT_EQ(game->loads().size(), 2u);
        EXPECT_EQ(game->loads().back().first, c.scene);
    }
}

TEST(EndingTest, TapsOfTheFirstQuarterSecondAndOfOtherObjectsAreIgnored) {
    FixtureContent fixture;
    auto game = ending(fixture);
    game->session().tap("Levels");  // frames 2 and 3: still waiting
    game->session().tap("Lantern");
    // Waiting past the quarter second also shows that the early taps were dropped, not kept for
    // later.
    game->seconds(0.5);
    game->session().tap("Lantern");  // carries Ending under another name
    game->seconds(0.5);
    EXPECT_EQ(states_of(*game), Lines{});
    EXPECT_FALSE(active(*game, "Blackin"));
    EXPECT_EQ(game->loads().size(), 1u);
}

// The saved level 46 gives way to 1, and the empty purse is filled to 10.
TEST(EndingTest, PlayingAgainWithNoPointsStartsLevelOneWithTen) {
    FixtureContent fixture;
    auto game = ending(fixture, 0);
    game->seconds(0.3);
    game->session().tap("Rim");
    game->seconds(0.4);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{1, "1"}));
    EXPECT_EQ(game->settings().get("level"), 1);
    EXPECT_EQ(game->settings().get("points"), 10);
}

TEST(EndingTest, TwoChoicesInQuickSuccessionLoadTheFirst) {
    FixtureContent fixture;
    auto game = ending(fixture);
    game->seconds(0.3);
    game->session().tap("Levels");
    game->session().tap("Armory Shop");
    game->seconds(0.5);
    // The second choice neither replaces the pending load nor adds another.
    ASSERT_EQ(game->loads().size(), 2u);
    EXPECT_EQ(game->loads().back().first, kEpisodesScene);
}

// The second tap comes while the first one's animation still plays: it starts over.
TEST(EndingTest, ASecondTapOnAChoiceBeforeItsLoadPlaysTheAnimationAgain) {
    for (const auto& [choice, medal] :
         {std::pair{"Rim", "M1"}, std::pair{"Armory Shop", "M2"}, std::pair{"Levels", "M3"}}) {
        SCOPED_TRACE(choice);
        FixtureContent fixture;
        auto game = ending(fixture);
        game->seconds(0.3);
        ASSERT_TRUE(game->session().tap(choice));
        Animator& a = *game->get<Animator>(medal);
        // Not zero, since the tap itself runs frames. The second tap runs as many, so a restarted
        // animation shows the same time again, while one that simply went on would be at least
        // 0.05 seconds further.
        const float just_tapped = a.normalized_time();
        game->seconds(0.05);
        ASSERT_TRUE(a.is_playing());
        ASSERT_TRUE(game->session().tap(choice));
        EXPECT_NEAR(a.normalized_time(), just_tapped, 1e-4f);
        const Lines states = states_of(*game);
        EXPECT_EQ(states.size(), 2u);
        // Both entries must be the same state, played twice.
        EXPECT_EQ(std::count(states.begin(), states.end(), states.front()), 2);
        game->seconds(0.4);
        // Two taps, yet one departure.
        EXPECT_EQ(game->loads().size(), 2u);
    }
}
