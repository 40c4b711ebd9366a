// The game's own menu content driven headless: the level menu and rate prompt templates in
// a level, and the shipped episode and ending screens. Presses and taps go through the
// input path at the objects' places, as a player's would.

#include "core/god.h"
#include "core/overlay.h"
#include "menus/options.h"
#include "platform/audio/audio.h"
#include "platform/graphics/sprite.h"
#include "platform/input/tap_area.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// The shipped content with the game's scene list. Levels, the start and the shop are plain
// cameras unless `scenes` fills them; the episode and ending screens are the shipped ones.
std::shared_ptr<const Content> shipped(FixtureContent& fixture, const std::map<std::string, json>& scenes,
                                       const std::string& store_link = "") {
    return shipped_screens(fixture, scenes, {"Episodes", "Ending"}, {{"store_link", store_link}});
}

// A level with its manager, a menu button, a replay button, both curtains, the level menu
// and the rate prompt from the game's templates, wired as a level scene wires them.
json level_with_menu() {
    const json god_ref = "god";
    return {
        {"objects",
         {camera(),
          obj("god", {comp("GOD", {{"count", 1},
                                   {"knifecount", 3},
                                   {"blackin", "blackin"},
                                   {"blackqout", "curtain"},
                                   {"mnu", "Menu Button"},
                                   {"btn1", "Replay Button"},
                                   {"rateusobj", "prompt"}})}),
          obj("Menu Button",
              {comp("Menu", {{"god", god_ref}, {"Backshadow", "panel"}}),
               comp("Button", {{"size", {1.2, 1.2}}, {"method", "ButtonActive"}})},
              true, {{"position", {-7.5, 4}}}),
          obj("Replay Button", {comp("Button", {{"size", {1.2, 1.2}}})}, true, {{"position", {7.5, 4}}}),
          {{"template", "menus/menu_panel"},
           {"id", "panel"},
           {"set",
            {{"Main/Resume Button/Backshadow.god", god_ref},
             {"Main/Options Button/Optionsbtn.god", god_ref},
             {"Main/Episodes Button/Episodebtn.god", god_ref},
             {"Main/Episodes Button/Episodebtn.blackin", "blackin"},
             {"Options/Play Button/Backshadow3.god", god_ref},
             {"Confirm/Yes Button/Yes.God", god_ref},
             {"Confirm/Yes Button/Yes.blackin", "blackin"}}}},
          {{"template", "menus/rate_prompt"},
           {"id", "prompt"},
           {"set",
            {{"RateScreen.god", god_ref}, {"RateScreen.rplay", "Replay Button"}, {"RateScreen.mnu", "Menu Button"}}}},
          {{"template", "menus/curtain_open"}, {"id", "curtain"}},
          {{"template", "menus/curtain_close"}, {"id", "blackin"}}}}};
}

std::unique_ptr<TestGame> level(FixtureContent& fixture, const std::string& scene, std::map<std::string, int> store,
                                const std::string& store_link = "") {
    auto game =
        std::make_unique<TestGame>(shipped(fixture, {{scene, level_with_menu()}}, store_link), std::move(store));
    game->start(scene);
    game->frames(1);
    EXPECT_EQ(game->errors(), Lines{});
    return game;
}

bool press(TestGame& game, const std::string& name) {
    const bool found = game.session().tap(name);
    EXPECT_TRUE(found) << name << " is not on screen";
    return found;
}

// The live game's menu: opened as a player does, with play made live first.
void open_menu(TestGame& game) {
    game.get<GOD>("god")->allow = true;
    press(game, "Menu Button");
    game.seconds(0.25);
}

}  // namespace

TEST(MenuContentTest, OptionsSoundAndDeclinedResetWalkThePanels) {
    FixtureContent fixture;
    auto game = level(fixture, "7", {{"level", 6}, {"points", 40}});
    open_menu(*game);
    EXPECT_TRUE(active(*game, "Main"));
    EXPECT_FALSE(active(*game, "Options"));
    EXPECT_FALSE(game->get<GOD>("god")->allow);

    press(*game, "Options Button");
    game->seconds(0.3);
    EXPECT_TRUE(active(*game, "Options"));
    EXPECT_FALSE(active(*game, "Main"));
    EXPECT_TRUE(active(*game, "Sound On"));

    press(*game, "Sound Toggle");
    EXPECT_TRUE(game->run().mute);
    EXPECT_TRUE(game->engine().audio().paused());
    EXPECT_TRUE(active(*game, "Sound Off"));
    EXPECT_FALSE(active(*game, "Sound On"));
    game->seconds(0.3);
    press(*game, "Sound Toggle");
    EXPECT_FALSE(game->run().mute);
    EXPECT_FALSE(game->engine().audio().paused());
    EXPECT_TRUE(active(*game, "Sound On"));

    press(*game, "Reset Button");
    game->seconds(0.3);
    EXPECT_TRUE(active(*game, "Confirm"));
    EXPECT_FALSE(active(*game, "Options"));
    press(*game, "No Button");
    game->seconds(0.3);
    EXPECT_TRUE(active(*game, "Options"));
    EXPECT_FALSE(active(*game, "Confirm"));
    EXPECT_FALSE(game->get<GOD>("god")->allow);  // still held
    EXPECT_EQ(game->loads().size(), 1u);
    EXPECT_EQ(game->settings().get("level"), 6);

    // Resuming from the options gives play back; the next opening starts on the main sheet.
    press(*game, "Play Button");
    game->seconds(0.1);
    EXPECT_TRUE(game->get<GOD>("god")->allow);
    EXPECT_FALSE(active(*game, "Menu Panel"));
    open_menu(*game);
    EXPECT_TRUE(active(*game, "Main"));
    EXPECT_FALSE(active(*game, "Options"));
    press(*game, "Resume Button");
    game->seconds(0.1);
    EXPECT_TRUE(game->get<GOD>("god")->allow);
    EXPECT_FALSE(active(*game, "Menu Panel"));
}

// The buttons that switch their own sheet off do it mid-bounce; when the sheet is shown
// again they must look as they did before the press.
TEST(MenuContentTest, AButtonThatSwitchedItsSheetOffIsAtRestWhenTheSheetComesBack) {
    FixtureContent fixture;
    auto game = level(fixture, "7", {{"level", 6}, {"points", 40}});
    // Checked on the first frame the button is shown again.
    auto at_rest = [&](const char* name) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 30 && !active(*game, name); ++i) game->frames(1);
        ASSERT_TRUE(active(*game, name));
        const Vec2 s = game->find(name)->local().scale;
        EXPECT_FLOAT_EQ(s.x, 1.0f);
        EXPECT_FLOAT_EQ(s.y, 1.0f);
    };
    open_menu(*game);
    press(*game, "Options Button");
    game->seconds(0.3);
    press(*game, "Reset Button");
    game->seconds(0.3);
    press(*game, "No Button");
    at_rest("Reset Button");
    game->seconds(0.3);
    press(*game, "Reset Button");
    at_rest("No Button");
    game->seconds(0.3);
    press(*game, "No Button");
    game->seconds(0.3);
    press(*game, "Play Button");
    game->seconds(0.1);
    game->get<GOD>("god")->allow = true;
    press(*game, "Menu Button");
    at_rest("Options Button");
}

TEST(MenuContentTest, AcceptedResetClosesTheCurtainThenRestartsAtLevelOne) {
    for (const auto& [saved, kept] : {std::pair{0, 10}, std::pair{250, 250}}) {
        SCOPED_TRACE(saved);
        FixtureContent fixture;
        auto game = level(fixture, "7", {{"level", 6}, {"points", saved}, {"wepid", 5}, {"s1", 1}});
        open_menu(*game);
        press(*game, "Options Button");
        game->seconds(0.3);
        press(*game, "Reset Button");
        game->seconds(0.3);
        press(*game, "Yes Button");
        EXPECT_TRUE(active(*game, "Blackin"));  // with the press, before the reset
        EXPECT_EQ(game->settings().get("level"), 6);
        EXPECT_EQ(game->loads().size(), 1u);
        game->seconds(0.45);
        ASSERT_EQ(game->loads().size(), 2u);
        EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{1, "1"}));
        EXPECT_EQ(game->settings().get("level"), 1);
        EXPECT_EQ(game->settings().get("points"), kept);
        EXPECT_EQ(game->settings().get("wepid"), 5);
        EXPECT_TRUE(game->settings().has("s1"));
    }
}

TEST(MenuContentTest, EpisodesButtonLeadsToTheEpisodeScreen) {
    FixtureContent fixture;
    auto game = level(fixture, "7", {{"level", 6}});
    open_menu(*game);
    press(*game, "Episodes Button");
    EXPECT_TRUE(active(*game, "Blackin"));
    game->seconds(0.4);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{kEpisodesScene, "Episodes"}));
}

// The paused menu's title link leaves for the quiet title screen "s1", from which play goes
// on at the saved block.
TEST(MenuContentTest, TitleScreenLinkLeadsToTheQuietTitleScene) {
    FixtureContent fixture;
    auto game = level(fixture, "7", {{"level", 6}});
    open_menu(*game);
    ASSERT_TRUE(game->session().tap("Title Link"));
    game->seconds(0.2);
    EXPECT_EQ(game->loads().back().second, "7");
    game->seconds(0.1);
    EXPECT_EQ(game->loads().back().second, "s1");
}

// A second press on the panel while the curtain falls switches off the sheet of the first
// button; the scene change it started still comes, so the level is never left behind a
// shut curtain.
TEST(MenuContentTest, AButtonThatClosedTheCurtainStillLeavesWhenItsSheetGoesOff) {
    struct Case {
        const char* sheet;  // how far into the menu the first button is
        const char* first;  // closes the curtain
        const char* second;  // switches the first one's sheet off
        std::pair<int, std::string> load;
        int level;
    };
    const Case cases[] = {
        {"", "Episodes Button", "Resume Button", {kEpisodesScene, "Episodes"}, 6},
        {"", "Episodes Button", "Options Button", {kEpisodesScene, "Episodes"}, 6},
        {"Reset Button", "Yes Button", "No Button", {1, "1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        FixtureContent fixture;
        auto game = level(fixture, "7", {{"level", 6}, {"points", 40}});
        open_menu(*game);
        if (*c.sheet) {
            press(*game, "Options Button");
            game->seconds(0.3);
            press(*game, c.sheet);
            game->seconds(0.3);
        }
        press(*game, c.first);
        game->seconds(0.1);
        press(*game, c.second);
        game->seconds(1.0);
        EXPECT_EQ(game->loads().size(), 2u);
        EXPECT_EQ(game->loads().back(), c.load);
        EXPECT_EQ(game->settings().get("level"), c.level);
    }
}

TEST(RatePromptContentTest, TheWonLevelWaitsForAnAnswerEitherWay) {
    struct Case {
        const char* button;
        bool rated;
    };
    for (const Case c : {Case{"Rate Button", true}, Case{"Not Now Button", false}}) {
        SCOPED_TRACE(c.button);
        FixtureContent fixture;
        auto game = level(fixture, "21", {{"level", 21}, {"points", 40}}, "https://store.example/app/nagekiri");
        GOD& god = *game->get<GOD>("god");
        god.allow = true;
        god.Goal();
        game->seconds(3.0);
        EXPECT_TRUE(active(*game, "Rate Panel"));
        EXPECT_EQ(game->loads().size(), 1u);
        EXPECT_FALSE(game->get<Menu>("Menu Button")->allow);
        press(*game, "Menu Button");  // blocked while the prompt is up
        EXPECT_FALSE(active(*game, "Menu Panel"));

        press(*game, c.button);
        EXPECT_FALSE(active(*game, "Rate Panel"));
        EXPECT_EQ(game->settings().has("rateus"), c.rated);
        EXPECT_EQ(game->recorder().of_kind("url").size(), c.rated ? 1u : 0u);
        game->seconds(2.5);
        EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{22, "22"}));
    }
}

TEST(EpisodesContentTest, ArrowsTurnThePagesAndTheFirstTileResumesTheSavedBlock) {
    FixtureContent fixture;
    TestGame game(shipped(fixture, {}), {{"level", 11}, {"episode1", 1}, {"begin", 1}});
    game.start("Episodes");
    game.seconds(0.5);
    EXPECT_EQ(game.errors(), Lines{});
    EXPECT_TRUE(active(game, "Badge"));
    const float first_x = game.find("Episode 1")->position().x;

    ASSERT_TRUE(game.session().tap("Next Arrow"));
    game.seconds(0.5);
    EXPECT_NEAR(game.find("Episode 2")->position().x, first_x, 0.01f);  // the second page is in view
    EXPECT_EQ(game.get<TapArea>("Next Arrow"), nullptr);
    ASSERT_NE(game.get<TapArea>("Prev Arrow"), nullptr);
    EXPECT_EQ(game.get<Sprite>("Dot 2 On")->layer, "Trigger");
    EXPECT_EQ(game.get<Sprite>("Dot 1 On")->layer, "Default");

    ASSERT_TRUE(game.session().tap("Episode 2"));  // answers, but only with its animation and sound
    game.seconds(1.0);
    const Lines states = states_of(game), sounds = sounds_of(game);
    EXPECT_NE(std::find(states.begin(), states.end(), "Episode 2:EnvI"), states.end());
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Episode 2:clink"), sounds.end());
    EXPECT_EQ(game.loads().size(), 1u);

    ASSERT_TRUE(game.session().tap("Prev Arrow"));
    game.seconds(0.5);
    EXPECT_NEAR(game.find("Episode 1")->position().x, first_x, 0.01f);
    ASSERT_NE(game.get<TapArea>("Next Arrow"), nullptr);

    ASSERT_TRUE(game.session().tap("Episode 1"));
    EXPECT_EQ(game.loads().size(), 1u);
    game.seconds(1.0);
    EXPECT_EQ(game.loads().back(), (std::pair<int, std::string>{11, "11"}));
}

// Leaving a block half played through the episode screen and resuming it replays its
// levels from the first: the points they won in the unfinished pass must not count again.
TEST(EpisodesContentTest, ResumingTheBlockDropsThePointsOfItsUnfinishedPass) {
    FixtureContent fixture;
    TestGame game(shipped(fixture, {{"6", level_with_menu()}, {"7", level_with_menu()}}),
                  {{"begin", 1}, {"level", 6}, {"points", 40}});
    game.run().temp2point = 30;  // level 6 has been won in this pass
    game.start("7");
    game.frames(1);
    ASSERT_EQ(game.get<GOD>("god")->points, 70);

    open_menu(game);
    press(game, "Episodes Button");
    game.seconds(0.5);
    ASSERT_EQ(game.loads().back(), (std::pair<int, std::string>{kEpisodesScene, "Episodes"}));
    game.seconds(0.5);
    press(game, "Episode 1");
    game.seconds(1.0);
    ASSERT_EQ(game.loads().back(), (std::pair<int, std::string>{6, "6"}));
    game.frames(1);
    EXPECT_EQ(game.get<GOD>("god")->points, 40);
}

TEST(EndingContentTest, EachChoiceGoesWhereItSays) {
    struct Case {
        const char* choice;
        int scene;
    };
    for (const Case c : {Case{"Rim", 1}, Case{"Armory Shop", kShopScene}, Case{"Levels", kEpisodesScene}}) {
        SCOPED_TRACE(c.choice);
        FixtureContent fixture;
        TestGame game(shipped(fixture, {}), {{"level", 46}, {"points", 0}, {"begin", 1}});
        game.start("Ending");
        game.frames(2);
        EXPECT_EQ(game.errors(), Lines{});
        game.session().tap(c.choice);  // too soon: the screen waits a quarter second
        game.seconds(0.5);
        EXPECT_EQ(game.loads().size(), 1u);
        ASSERT_TRUE(game.session().tap(c.choice));
        EXPECT_TRUE(active(game, "Blackin"));
        game.seconds(0.4);
        ASSERT_EQ(game.loads().size(), 2u);
        EXPECT_EQ(game.loads().back().first, c.scene);
        if (c.scene == 1) {
            EXPECT_EQ(game.settings().get("level"), 1);
            EXPECT_EQ(game.settings().get("points"), 10);
        }
    }
}

// The last block was won but not saved when the ending screen opens. Going back to the
// episodes keeps its points as the shop does, and resuming the block adds them once.
TEST(EndingContentTest, TheLastBlocksPointsAreKeptOnTheWayToTheEpisodes) {
    FixtureContent fixture;
    TestGame game(shipped(fixture, {{"46", level_with_menu()}}), {{"level", 46}, {"points", 400}, {"begin", 1}});
    game.run().temp2point = 150;  // levels 46 to 50 won in this pass
    game.start("Ending");
    game.seconds(0.5);
    ASSERT_TRUE(game.session().tap("Levels"));
    game.seconds(0.4);
    ASSERT_EQ(game.loads().back(), (std::pair<int, std::string>{kEpisodesScene, "Episodes"}));
    EXPECT_EQ(game.settings().get("points"), 550);
    game.seconds(0.5);
    press(game, "Episode 1");
    game.seconds(1.0);
    ASSERT_EQ(game.loads().back(), (std::pair<int, std::string>{46, "46"}));
    game.frames(1);
    EXPECT_EQ(game.get<GOD>("god")->points, 550);
}

// Playing again from level 1 keeps the points, the last block's included: the reset must
// not lose what the last five levels won.
TEST(EndingContentTest, PlayingAgainKeepsTheLastBlocksPoints) {
    FixtureContent fixture;
    TestGame game(shipped(fixture, {{"1", level_with_menu()}}), {{"level", 46}, {"points", 400}, {"begin", 1}});
    game.run().temp2point = 150;
    game.start("Ending");
    game.seconds(0.5);
    ASSERT_TRUE(game.session().tap("Rim"));
    game.seconds(0.4);
    ASSERT_EQ(game.loads().back(), (std::pair<int, std::string>{1, "1"}));
    EXPECT_EQ(game.settings().get("level"), 1);
    EXPECT_EQ(game.settings().get("points"), 550);
    game.frames(1);
    EXPECT_EQ(game.get<GOD>("god")->points, 550);
}
