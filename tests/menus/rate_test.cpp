/*
 * Wins or loses a level whose GOD refers to a rate prompt, and checks when the prompt appears and
 * what each answer does to the win. A win brings the panel up and holds the next load until
 * Rateus() or Maybelater() is called; the tests call these directly, then let time run until the
 * next level loads. Rateus() also writes the "rateus" setting and opens the store if the link is
 * accepted, while Maybelater() writes nothing. That setting decides whether a later win asks
 * again.
 */
#include "core/god.h"
#include "core/overlay.h"
#include "menus/rate.h"
#include "platform/input/button.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// GOD and RateScreen refer to each other by name and share the menu button. GOD's btn1 and the
// prompt's rplay are two different buttons here, so a test can tell that both get blocked.
json level_with_prompt() {
    // The panel and its children start off, so whatever is found on was switched on by the prompt.
    json panel = obj("Rate Panel",
                     {comp("RateScreen", {{"god", "GOD"},
                                          {"rate1", "Rate Button"},
                                          {"nothx", "Not Now Button"},
                                          {"rplay", "Replay Button"},
                                          {"mnu", "Menu Button"},
                                          {"thanks", "Thanks"}})},
                     false);
    panel["children"] = {obj("Rate Button", json::array(), false), obj("Not Now Button", json::array(), false),
                         obj("Thanks", json::array(), false)};
    return {{"objects",
             {camera(),
              obj("GOD", {comp("GOD", {{"count", 1},
                                       {"knifecount", 3},
                                       {"rateusobj", "Rate Panel"},
                                       {"mnu", "Menu Button"},
                                       {"btn1", "Skip Button"}})}),
              obj("Menu Button", {comp("Menu", {{"god", "GOD"}}), comp("Button")}, true, {{"position", {7, 4}}}),
              obj("Skip Button", {comp("Button")}, true, {{"position", {7, 2}}}),
              obj("Replay Button", {comp("Button")}, true, {{"position", {7, 0}}}), panel}}};
}

// Returns the game one frame after level 21 is won, with the prompt waiting for an answer. The
// store link reaches the game through project.json, so the file has to be written before the game
// starts.
std::unique_ptr<TestGame> level_21(FixtureContent& fixture, const std::string& link) {
    fixture.file("project.json", json{{"tags", {"Untagged"}},
                                      {"draw_layers", {"Background", "Default", "Katana", "Trigger", "UI"}},
                                      {"collision_layers", {"Default"}},
                                      {"store_link", link}});
    auto game = start_screen(fixture, "21", {{"21", level_with_prompt()}}, {{"level", 21}, {"points", 40}});
    // Play is made live by hand, as a level that has just started has not done so yet. With a
    // count of 1, a single Goal() wins.
    game->get<GOD>("GOD")->allow = true;
    game->get<GOD>("GOD")->Goal();  // the last target: the win begins
    game->frames(1);
    return game;
}

// The named object must carry a Button, as the pointer is used without a check.
bool interactable(TestGame& game, const std::string& name) { return game.get<Button>(name)->interactable; }

// Lists the opened addresses in order; an empty list means the store was not opened.
Lines urls(TestGame& game) {
    Lines out;
    for (const GameEvent* e : game.recorder().of_kind("url")) out.push_back(e->data.get<std::string>());
    return out;
}

constexpr const char* kLink = "https://store.example/app/nagekiri";

}  // namespace

TEST(RateScreenTest, PromptHoldsTheWonLevel) {
    FixtureContent fixture;
    auto game = level_21(fixture, kLink);
    EXPECT_TRUE(active(*game, "Rate Panel"));
    EXPECT_TRUE(active(*game, "Rate Button"));
    EXPECT_TRUE(active(*game, "Not Now Button"));
    EXPECT_FALSE(game->get<GOD>("GOD")->allow);
    EXPECT_FALSE(game->get<Menu>("Menu Button")->allow);
    EXPECT_FALSE(interactable(*game, "Skip Button"));
    EXPECT_FALSE(interactable(*game, "Replay Button"));
    // An answered win loads level 22 within 2.3 seconds, so after 5 seconds a single load shows
    // that the win is held and not merely slow.
    game->seconds(5.0);
    EXPECT_EQ(game->loads().size(), 1u);  // the win waits for an answer
}

TEST(RateScreenTest, RatingOpensTheStoreRemembersItAndTheWinGoesOn) {
    FixtureContent fixture;
    auto game = level_21(fixture, kLink);
    // Counted before the answer, because starting and winning the level may already have saved.
    // Only the difference matters: rating must add no save of its own.
    const std::size_t saves = game->recorder().of_kind("save").size();
    game->get<RateScreen>("Rate Panel")->Rateus();
    EXPECT_EQ(urls(*game), (Lines{kLink}));
    EXPECT_EQ(game->settings().get("rateus"), 1);
    EXPECT_EQ(game->recorder().of_kind("save").size(), saves);  // kept for the next save
    EXPECT_FALSE(game->get<GOD>("GOD")->rateus);
    EXPECT_FALSE(active(*game, "Rate Panel"));
    game->seconds(2.3);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{22, "22"}));
}

TEST(RateScreenTest, NotNowLeavesNoTraceAndTheWinGoesOn) {
    FixtureContent fixture;
    auto game = level_21(fixture, kLink);
    game->get<RateScreen>("Rate Panel")->Maybelater();
    EXPECT_EQ(urls(*game), Lines{});
    // The key has to be absent, not zero, since a stored 0 is enough to keep the prompt away for
    // good.
    EXPECT_FALSE(game->settings().has("rateus"));
    EXPECT_FALSE(active(*game, "Rate Panel"));
    game->seconds(2.3);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{22, "22"}));
}

// The links fail in different ways: empty, a scheme other than https, https with no host, and a
// space or a line break inside an otherwise good address. Each must give the same result as the
// others.
TEST(RateScreenTest, WithoutAnHttpsStoreLinkRatingOpensNothingThanksAndTheWinGoesOn) {
    for (const char* link : {"", "http://store.example/app", "https://", "https:///path", "file:///etc/passwd",
                             "https://store.example/a b", "https://store.example/\n--x", "javascript:alert(1)"}) {
        SCOPED_TRACE(link);
        FixtureContent fixture;
        auto game = level_21(fixture, link);
        game->get<RateScreen>("Rate Panel")->Rateus();
        EXPECT_EQ(urls(*game), Lines{});
        // The player answered: the thanks stand in for the buttons, and the prompt is not asked again.
        EXPECT_EQ(game->settings().get("rateus"), 1);
        // With an accepted link the panel closes at once. Here it stays up because the thanks are
        // its child, yet the win no longer waits for it and level 22 still loads.
        EXPECT_TRUE(active(*game, "Rate Panel"));
        EXPECT_TRUE(active(*game, "Thanks"));
        EXPECT_FALSE(active(*game, "Rate Button"));
        EXPECT_FALSE(active(*game, "Not Now Button"));
        game->seconds(2.3);
        EXPECT_EQ(game->loads().back().first, 22);
    }
    // Shows that the check can also say yes, so the refusals above do not come from a function
    // that rejects everything.
    EXPECT_TRUE(is_store_link(kLink));
}

// After Maybelater() the win of level 43 is held by a new prompt, so the last load stays 43. After
// Rateus() nothing holds it and 44 follows.
TEST(RateScreenTest, PromptComesBackAtTheNextOfItsLevelsUntilRated) {
    struct Case {
        const char* answer;
        bool again;  // shown again when level 43 is won
    };
    for (const Case c : {Case{"Maybelater", true}, Case{"Rateus", false}}) {
        SCOPED_TRACE(c.answer);
        FixtureContent fixture;
        fixture.file("project.json", json{{"tags", {"Untagged"}},
                                          {"draw_layers", {"Background", "Default", "Katana", "Trigger", "UI"}},
                                          {"collision_layers", {"Default"}},
                                          {"store_link", kLink}});
        auto game = start_screen(fixture, "21", {{"21", level_with_prompt()}, {"43", level_with_prompt()}},
                                 {{"level", 21}, {"points", 40}});
        // Looks GOD up on each call because the second win happens in another scene, with another
        // GOD. The 3 seconds are enough for a win that nothing holds to load the next level.
        auto win = [&] {
            game->get<GOD>("GOD")->allow = true;
            game->get<GOD>("GOD")->Goal();
            game->seconds(3.0);
        };
        win();
        ASSERT_TRUE(active(*game, "Rate Panel"));
        // This prompt belongs to scene 21, so the reference is used before the wait in which that
        // scene is left.
        RateScreen& prompt = *game->get<RateScreen>("Rate Panel");
        std::string(c.answer) == "Rateus" ? prompt.Rateus() : prompt.Maybelater();
        game->seconds(2.5);
        ASSERT_EQ(game->loads().back().first, 22);

        // Goes straight to 43, the next level where the prompt is due, without playing those
        // between.
        game->engine().load_scene(43);
        game->frames(2);  // loaded, then started
        win();
        EXPECT_EQ(active(*game, "Rate Panel"), c.again);
        EXPECT_EQ(game->loads().back().first, c.again ? 43 : 44);
    }
}

TEST(RateScreenTest, AnyRateusValueAndALostLevelLeaveThePromptAway) {
    {
        FixtureContent fixture;
        // The stored value is 0, which shows that the presence of the key counts and not its
        // value.
        auto game = start_screen(fixture, "21", {{"21", level_with_prompt()}}, {{"level", 21}, {"rateus", 0}});
        game->get<GOD>("GOD")->allow = true;
        game->get<GOD>("GOD")->Goal();
        game->seconds(3.0);
        EXPECT_FALSE(active(*game, "Rate Panel"));
        EXPECT_EQ(game->loads().back().first, 22);
    }
    {
        FixtureContent fixture;
        // No "rateus" key this time, so the prompt stays away because the level was lost and not
        // because of an earlier answer.
        auto game = start_screen(fixture, "21", {{"21", level_with_prompt()}}, {{"level", 21}});
        game->get<GOD>("GOD")->allow = true;
        game->get<GOD>("GOD")->Replay();  // a lost try reloads the block, no question asked
        game->seconds(3.0);
        // The panel is looked up first, so a scene without one passes as well as a scene where it
        // is off.
        EXPECT_FALSE(game->find("Rate Panel") && active(*game, "Rate Panel"));
        EXPECT_EQ(game->loads().back().first, 21);
    }
}
