// The keyboard's shortcuts on the shipped content: each does what a click does, under the
// same rules, and the mouse alone stays enough.

#include "core/god.h"
#include "core/level_fixture.h"
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace nk;
using namespace nk::test;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<const Content> shipped() {
    std::vector<std::string> errors;
    return Content::load(fs::path(NK_SOURCE_DIR) / "content", errors);
}

bool live(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return o && o->active() && !o->pending_destroy();
}

void key(TestGame& game, Key k) {
    game.engine().input().key_down(k);
    game.frames(1);
}

// Level 7 of the second block, behind its tap-to-start filter.
std::unique_ptr<TestGame> level_seven() {
    auto game = std::make_unique<TestGame>(
        shipped(), std::map<std::string, int>{{"begin", 1}, {"level", 6}, {"points", 40}, {"wepid", 1}});
    game->start(7);
    game->seconds(0.6);
    return game;
}

}  // namespace

TEST(ShortcutsTest, SpaceOrEnterStartsTheLevelAsATapDoes) {
    for (Key k : {Key::Space, Key::Enter}) {
        auto game = level_seven();
        EXPECT_FALSE(god_of(*game).allow);
        key(*game, Key::R);  // not a start: the filter waits for a tap
        key(*game, k);
        EXPECT_TRUE(god_of(*game).allow);
    }
}

TEST(ShortcutsTest, EscapeOpensTheLevelMenuAndClosesItAgain) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    key(*game, Key::Escape);
    EXPECT_TRUE(live(*game, "Menu Panel"));
    EXPECT_FALSE(god_of(*game).allow);
    game->seconds(0.3);
    key(*game, Key::Escape);
    game->seconds(0.1);
    EXPECT_FALSE(live(*game, "Menu Panel"));
    EXPECT_TRUE(god_of(*game).allow);

    // From the options sheet too, and from a question it steps back first.
    key(*game, Key::Escape);
    game->seconds(0.3);
    ASSERT_TRUE(game->session().tap("Quit Link"));
    game->seconds(0.3);
    ASSERT_TRUE(live(*game, "Quit"));
    key(*game, Key::Escape);
    game->seconds(0.3);
    EXPECT_FALSE(live(*game, "Quit"));
    EXPECT_TRUE(live(*game, "Main"));
    key(*game, Key::Escape);
    game->seconds(0.1);
    EXPECT_FALSE(live(*game, "Menu Panel"));
    EXPECT_FALSE(game->engine().quit_requested());
}

TEST(ShortcutsTest, RAsksForTheRetryAsTheReplayButtonDoes) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    // Not from behind the open menu.
    key(*game, Key::Escape);
    game->seconds(0.3);
    key(*game, Key::R);
    EXPECT_FALSE(game->engine().load_pending());
    EXPECT_EQ(game->run().strivecounter, 0);
    key(*game, Key::Escape);
    game->seconds(0.3);

    key(*game, Key::R);
    EXPECT_FALSE(god_of(*game).allow);
    const double waited = run_until_load(*game, 3.0);
    EXPECT_NEAR(waited, 1.5, 0.05);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{6, "6"}));
    EXPECT_EQ(game->run().strivecounter, 1);
}

TEST(ShortcutsTest, QuitAsksInTheLevelMenuAndEndsAtOnceOnTheTitleScreen) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    key(*game, Key::Escape);
    game->seconds(0.3);
    ASSERT_TRUE(game->session().tap("Quit Link"));
    game->seconds(0.3);
    EXPECT_FALSE(game->engine().quit_requested());
    ASSERT_TRUE(game->session().tap("Yes Button"));
    EXPECT_TRUE(game->engine().quit_requested());
    // Quitting saves nothing of its own: the block is unfinished.
    EXPECT_TRUE(game->recorder().of_kind("save").empty());

    TestGame title(shipped(), {{"begin", 1}, {"level", 6}});
    title.start("s1");
    title.frames(2);
    ASSERT_TRUE(title.session().tap("Quit Button"));
    EXPECT_TRUE(title.engine().quit_requested());
}

TEST(ShortcutsTest, EscapeLeavesTheShopEndingAndEpisodeScreensByTheirWayBack) {
    struct Case {
        const char* scene;
        int wait_frames;
        const char* lands_in;
    };
    for (const Case& c : {Case{"Armor Shop", 60, "11"}, Case{"Ending", 30, "Episodes"}, Case{"Episodes", 30, "s1"}}) {
        SCOPED_TRACE(c.scene);
        TestGame game(shipped(), {{"begin", 1}, {"level", 11}, {"points", 40}, {"wepid", 1}});
        game.start(c.scene);
        game.frames(c.wait_frames);
        key(game, Key::Escape);
        run_until_load(game, 3.0);
        EXPECT_EQ(game.loads().back().second, c.lands_in);
    }
}

TEST(ShortcutsTest, AGivenUpTryIsToldOnTheShippedCurtain) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    game->run().strivecounter = 1;
    key(*game, Key::R);
    game->seconds(0.9);
    EXPECT_EQ(text_of(*game, "Reason"), "Try given up");
    EXPECT_EQ(text_of(*game, "Block"), "Last try of this block next: one more miss sends you back a block");
}
