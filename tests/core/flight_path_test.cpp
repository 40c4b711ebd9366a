// The last throw's flight path, left for the player on the shipped level 1: recorded while
// the weapon flies, shown once it lands, replaced when the next one lands.

#include "core/level_fixture.h"
#include "platform/graphics/graphics.h"
#include "platform/preferences.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;

namespace {

std::unique_ptr<TestGame> level_one() {
    auto game = std::make_unique<TestGame>(
        shipped_content(), std::map<std::string, int>{{"begin", 1}, {"level", 1}, {"wepid", 1}, {"points", 40}});
    game->start(1);
    game->frames(30);
    game->session().tap("Filter");
    game->seconds(0.3);
    return game;
}

const std::vector<Vec2>& path(TestGame& game) { return game.engine().graphics().flight_path(); }

}  // namespace

TEST(FlightPathTest, TheLandedThrowsPathStaysUntilTheNextOneLands) {
    auto game = level_one();
    // The checked first throw of level 1: it sticks in the cane at the top right.
    game->session().drag({-4.298f, -1.928f}, {0.298f, 1.928f}, 6);
    game->frames(3);
    EXPECT_TRUE(path(*game).empty());  // in flight: nothing shown yet
    game->seconds(1.5);
    const std::vector<Vec2> first = path(*game);
    ASSERT_GT(first.size(), 10u);
    EXPECT_LT(first.front().x, -5.0f);  // from the weapon's place at the left
    EXPECT_GT(first.back().x, 1.5f);  // to where it stuck in the cane, right of the plank
    EXPECT_GT(first.back().y, first.front().y);
    for (std::size_t i = 1; i + 1 < first.size(); ++i) EXPECT_GE((first[i] - first[i - 1]).length(), 0.3f - 1e-4f);

    // The next throw's flight leaves the last path up until it lands.
    game->session().drag({-3.299f, -0.75f}, {-0.2f, -0.3f}, 6);
    game->frames(3);
    EXPECT_EQ(path(*game), first);
    game->seconds(2.5);
    EXPECT_NE(path(*game), first);
    EXPECT_FALSE(path(*game).empty());
}

TEST(FlightPathTest, NothingIsLeftWithTheAimAidOffOrAfterASceneLoad) {
    auto off = level_one();
    off->engine().preferences().set_aim_aid(false);
    off->session().drag({-4.298f, -1.928f}, {0.298f, 1.928f}, 6);
    off->seconds(1.5);
    EXPECT_TRUE(path(*off).empty());

    auto game = level_one();
    game->session().drag({-4.298f, -1.928f}, {0.298f, 1.928f}, 6);
    game->seconds(1.5);
    ASSERT_FALSE(path(*game).empty());
    game->engine().load_scene(2);
    game->frames(1);
    EXPECT_TRUE(path(*game).empty());
}
