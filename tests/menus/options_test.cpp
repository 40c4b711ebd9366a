/*
 * Drives the options menu's button components by calling ButtonActive() on them directly, in a
 * small scene built from JSON, with no taps on screen. The buttons that change panel or reset the
 * game work in two steps: sound, animation state and, for Yes, the curtain come with the press,
 * and the rest follows when the animation calls back. The tests therefore check once right after a
 * press and again 0.15 seconds later. The sound toggle differs, since its whole effect is there at
 * once. Each test builds its own game, so no settings or mute state pass between them.
 */
#include "core/god.h"
#include "menus/options.h"
#include "platform/audio/audio.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// A level's menu: the menu panel with the options button, the options panel with the
// sound toggle and the reset button, and the confirmation panel.
json options_scene() {
    // Of the three panels this is the one that starts switched on. Component fields refer to other
    // objects by name, so renaming an object here means changing each string that points at it.
    json menu_panel = obj("Menu Panel");
    menu_panel["children"] = {
        obj("Options Button",
            {comp("Optionsbtn",
                  {{"backshadowops", "Options Panel"}, {"backshadow", "Menu Panel"}, {"go", "Click"}, {"god", "GOD"}}),
             animator("press_exterminate")})};
    // Starts off, so a test that skips the options button has to switch this panel on itself
    // before using what is inside.
    json options_panel = obj("Options Panel", json::array(), false);
    // The two Mute fields read the other way round from what they show: "muted" names the object
    // seen while sound plays, "unmuted" the one seen while it is off. Both objects start on, so it
    // is the toggle that has to hide one.
    options_panel["children"] = {
        obj("Sound Toggle", {comp("Mute", {{"muted", "Sound On"}, {"unmuted", "Sound Off"}}), animator()}),
        obj("Sound On"), obj("Sound Off"),
        obj("Reset Button",
            {comp("Delete", {{"backshadow", "Options Panel"}, {"backshadowi", "Confirm Panel"}, {"go", "Click"}}),
             animator("press_activate")})};
    // Delete and No name the same two panels in the same fields but move in opposite directions:
    // Delete goes from options to confirmation, No goes back.
    json confirm_panel = obj("Confirm Panel", json::array(), false);
    confirm_panel["children"] = {
        obj("Question", {comp("Areyousure", {{"go", "Click"}}), animator()}),
        obj("Yes Button",
            {comp("Yes", {{"blackin", "Blackin"}, {"God", "GOD"}, {"goback", "Click"}}), animator("press_activate")}),
        obj("No Button",
            {comp("No", {{"backshadow", "Options Panel"}, {"backshadowi", "Confirm Panel"}, {"go", "Click"}}),
             animator("press_exterminate")})};
    // The curtain starts off, so finding it on proves that Yes raised it. The buttons share one
    // sound source, which is why clicks are recorded under "Click" and not under the button
    // pressed.
    return {{"objects",
             {camera(), obj("GOD", {comp("GOD", {{"count", 1}, {"knifecount", 3}})}), menu_panel, options_panel,
              confirm_panel, obj("Blackin", json::array(), false), obj("Click", {source("click")})}}};
}

// Throws on a wrong name or a missing component, so the test fails with the object's name in the
// message and not on a null pointer.
template <class T>
T& get(TestGame& game, const std::string& name) {
    T* t = game.get<T>(name);
    if (!t) throw std::runtime_error("no " + name);
    return *t;
}

}  // namespace

TEST(OptionsTest, OptionsButtonSwitchesPanelsWhenItsAnimationCallsBack) {
    FixtureContent fixture;
    auto game = start_screen(fixture, "7", {{"7", options_scene()}}, {{"level", 6}});
    get<Optionsbtn>(*game, "Options Button").ButtonActive();
    EXPECT_EQ(states_of(*game), (Lines{"Options Button:Btn8"}));
    EXPECT_EQ(sounds_of(*game), (Lines{"Click:click"}));
    EXPECT_FALSE(active(*game, "Options Panel"));  // the switch waits for the animation
    game->seconds(0.15);
    EXPECT_TRUE(active(*game, "Options Panel"));
    EXPECT_FALSE(active(*game, "Menu Panel"));
}

// The points saved before the reset decide the result: 0 becomes 10, so the player does not
// restart with nothing, while 250 stays 250. The weapon and the "s1" key survive in both cases.
TEST(OptionsTest, AcceptedResetRestartsAtLevelOneKeepingPoints) {
    for (const auto& [saved, kept] : {std::pair{0, 10}, std::pair{250, 250}}) {
        SCOPED_TRACE(saved);
        FixtureContent fixture;
        auto game = start_screen(fixture, "7", {{"7", options_scene()}},
                                 {{"level", 6}, {"points", saved}, {"wepid", 5}, {"s1", 1}});
        // Each press needs its own wait, because the next button sits on a panel that the previous
        // button's animation switches on.
        get<Optionsbtn>(*game, "Options Button").ButtonActive();
        game->seconds(0.15);
        get<Delete>(*game, "Reset Button").ButtonActive();
        EXPECT_EQ(states_of(*game).back(), "Reset Button:Btn8");
        game->seconds(0.15);
        EXPECT_TRUE(active(*game, "Confirm Panel"));
        EXPECT_FALSE(active(*game, "Options Panel"));

        get<Yes>(*game, "Yes Button").ButtonActive();
        // The curtain falls with the press, before the reset itself.
        EXPECT_TRUE(active(*game, "Blackin"));
        EXPECT_EQ(states_of(*game).back(), "Yes Button:Btn2");
        // Still the old level: the saved value changes from 6 to 1 only in the animation's
        // callback, together with the load of scene 1.
        EXPECT_EQ(game->settings().get("level"), 6);
        game->seconds(0.15);
        EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{1, "1"}));
        EXPECT_EQ(game->settings().get("level"), 1);
        EXPECT_EQ(game->settings().get("points"), kept);
        EXPECT_EQ(game->settings().get("wepid"), 5);
        EXPECT_TRUE(game->settings().has("s1"));
    }
}

TEST(OptionsTest, DeclinedResetReturnsToTheResetButtonsPanel) {
    FixtureContent fixture;
    auto game = start_screen(fixture, "7", {{"7", options_scene()}}, {{"level", 6}});
    // Sets the panels as the options button would leave them, so the recorded sounds begin with
    // the reset button's click.
    game->find("Options Panel")->set_active(true);
    game->find("Menu Panel")->set_active(false);
    get<Delete>(*game, "Reset Button").ButtonActive();
    game->seconds(0.15);
    // The question answers with a click and switches nothing. With Delete before it and No after
    // it, that makes three clicks.
    get<Areyousure>(*game, "Question").ButtonActive();
    get<No>(*game, "No Button").ButtonActive();
    EXPECT_EQ(sounds_of(*game), (Lines{"Click:click", "Click:click", "Click:click"}));
    EXPECT_TRUE(active(*game, "Confirm Panel"));
    game->seconds(0.15);
    EXPECT_TRUE(active(*game, "Options Panel"));
    EXPECT_FALSE(active(*game, "Confirm Panel"));
    EXPECT_FALSE(active(*game, "Menu Panel"));
    EXPECT_FALSE(get<GOD>(*game, "GOD").allow);  // still held
    // The single entry is the load that started scene 7, so declining loaded nothing.
    EXPECT_EQ(game->loads().size(), 1u);
}

TEST(MuteTest, TwoPressesLeaveSoundAsItWas) {
    FixtureContent fixture;
    auto game = start_screen(fixture, "7", {{"7", options_scene()}}, {{"level", 6}});
    game->find("Options Panel")->set_active(true);
    // The toggle needs a frame after its panel comes on to hide the object that does not match the
    // current mute state.
    game->frames(1);
    EXPECT_TRUE(active(*game, "Sound On"));
    EXPECT_FALSE(active(*game, "Sound Off"));

    Mute& toggle = get<Mute>(*game, "Sound Toggle");
    toggle.ButtonActive();
    EXPECT_TRUE(game->run().mute);
    EXPECT_TRUE(game->engine().audio().paused());
    EXPECT_FALSE(active(*game, "Sound On"));
    EXPECT_TRUE(active(*game, "Sound Off"));
    EXPECT_EQ(states_of(*game), (Lines{"Sound Toggle:Btn8"}));

    game->seconds(0.3);
    toggle.ButtonActive();
    EXPECT_FALSE(game->run().mute);
    EXPECT_FALSE(game->engine().audio().paused());
    EXPECT_TRUE(active(*game, "Sound On"));
    EXPECT_FALSE(active(*game, "Sound Off"));
}

TEST(MuteTest, ToggleOfALaterSceneShowsTheSoundOffFromTheStart) {
    FixtureContent fixture;
    auto game = start_screen(fixture, "7", {{"7", options_scene()}, {"8", options_scene()}}, {{"level", 6}});
    game->find("Options Panel")->set_active(true);
    game->frames(1);
    get<Mute>(*game, "Sound Toggle").ButtonActive();
    // Scene 8 is built from the same description, with both sound objects on and the options panel
    // off. Only the mute flag kept by the run can make its toggle show "Sound Off".
    game->engine().load_scene(8);
    game->frames(1);
    game->find("Options Panel")->set_active(true);
    game->frames(1);
    EXPECT_TRUE(game->run().mute);
    EXPECT_TRUE(game->engine().audio().paused());  // the pause is the run's, not the scene's
    EXPECT_TRUE(active(*game, "Sound Off"));
    EXPECT_FALSE(active(*game, "Sound On"));

    // Every run of the game starts with its sound on.
    FixtureContent other;
    // The muted game still exists beside this one, so the check also shows that mute belongs to
    // one game and is not shared by the process.
    auto fresh = start_screen(other, "7", {{"7", options_scene()}}, {{"level", 6}});
    EXPECT_FALSE(fresh->run().mute);
    EXPECT_FALSE(fresh->engine().audio().paused());
}
