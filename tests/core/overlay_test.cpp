// The level overlay: the opening curtain, the tap-to-start filter, the menu button and
// its panels, and the overlays that hold and release play.

#include "core/god.h"
#include "core/overlay.h"
#include "level_fixture.h"
#include "platform/input/button.h"
#include "platform/input/tap_area.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// The Animator goes in first and `more` after it, so index 0 of "components" is the Animator and
// index 1 the first extra component. AnEmptyProgressAndAGoneBannerAreSkipped reaches the Filter
// through that index, so a change of order here breaks it.
json animated(const std::string& id, const std::string& name, json more = json::array(), bool active = true) {
    json components = json::array({{{"type", "Animator"}, {"animations", "display"}}});
    for (const auto& c : more) components.push_back(c);
    return {{"id", id}, {"name", name}, {"active", active}, {"components", components}};
}

// The level display, the filter, the menu button and its panel, and a tap-to-dismiss overlay.
json overlay_objects() {
    // The fields shared by the filter, the menu and the close buttons. Assigning a json value
    // copies it, so the updates below change their own copy and leave this one as it is.
    json display = {{"god", "god"},
                    {"Knifeamount", "knife_show"},
                    {"ValiantPoint", "points"},
                    {"Progress", "progress"},
                    {"Lives", "lives_show"}};
    json filter = display;
    filter.update({{"type", "Filter"}, {"Scenenews", "news"}, {"Taptostart", "label"}, {"Menu", "menu"}});
    json menu = display;
    menu.update({{"type", "Menu"}, {"Backshadow", "panel"}, {"Leveltext", "title"}});
    json close = display;
    close.update(
        {{"type", "Backshadow"}, {"Menu", "menu"}, {"Leveltext", "title"}, {"Goback", "goback"}, {"MainImg", "panel"}});
    json close3 = close;
    // Apart from the type, only the panel differs from `close`. A difference between the states
    // the two buttons play therefore comes from the type and not from the set-up.
    close3["type"] = "Backshadow3";
    close3["MainImg"] = "panel3";
    // Both tap-to-dismiss components take the same fields. The progress display goes under
    // "Progresswar" here, and no lives or title display is given.
    json overlay = {{"god", "god"},
                    {"Knifeamount", "knife_show"},
                    {"Progresswar", "progress"},
                    {"ValiantPoint", "points"},
                    {"Menu", "menu"}};
    json inner = overlay;
    inner["type"] = "Backshadowi";
    json outer = overlay;
    outer["type"] = "Backshadowo";
    // The two panels and the overlay start switched off and stand at different places, so a tap by
    // name meets the one a test has opened. The filter is the exception: its area of 40 by 20 is
    // meant to take a release nearly anywhere.
    return json::array({
        animated("knife_show", "Knives Display"),
        animated("points", "Points Display"),
        animated("title", "Title Display"),
        animated("progress", "Progress Display"),
        animated("lives_show", "Lives Display"),
        animated("label", "Tap Label"),
        animated("news", "News"),
        animated("filter", "Filter", json::array({filter, {{"type", "TapArea"}, {"size", {40, 20}}}}), true),
        animated("menu", "Menu Button",
                 json::array({menu,
                              {{"type", "Button"}, {"method", "ButtonActive"}},
                              {{"type", "SoundSource"}, {"clip", "click"}}})),
        {{"id", "panel"},
         {"name", "Menu Panel"},
         {"active", false},
         {"position", {0, -3}},
         {"children",
          {{{"name", "Close"}, {"components", {close, {{"type", "Button"}, {"method", "ButtonActive"}}}}}}}},
        {{"id", "panel3"},
         {"name", "Second Panel"},
         {"active", false},
         {"position", {3, -3}},
         {"children",
          {{{"name", "Close3"}, {"components", {close3, {{"type", "Button"}, {"method", "ButtonActive"}}}}}}}},
        {{"id", "goback"}, {"name", "Goback"}, {"components", {{{"type", "SoundSource"}, {"clip", "click"}}}}},
        {{"name", "Overlay"},
         {"active", false},
         {"position", {-4, 3}},
         {"components", {inner, outer, {{"type", "TapArea"}}}}},
    });
}

// Scene 7 with 6 as the saved level is an ordinary level scene, in contrast to scene 0, which the
// tutorial test builds for itself.
std::unique_ptr<TestGame> overlay_level(FixtureContent& fixture, int scene = 7) {
    return start_level(fixture, scene, {{"level", 6}}, json::object(), overlay_objects());
}

// States played after the event index `from`, as "Object:State".
std::vector<std::string> states_since(TestGame& game, std::size_t from) {
    // Works on the recorder's full event list, so a caller takes `events.size()` just before the
    // action and passes it here. Events of other kinds are passed over, which lets sounds and
    // scene loads fall in between without upsetting a comparison.
    std::vector<std::string> out;
    const auto& events = game.recorder().events;
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].kind == "animation")
            out.push_back(events[i].data["object"].get<std::string>() + ":" +
                          events[i].data["state"].get<std::string>());
    return out;
}

// A finger lifted somewhere in the middle of the play field.
void release_anywhere(TestGame& game) {
    // A frame runs between press and release, so the level sees them as two separate steps; the
    // last frame lets it answer the release before the caller checks anything.
    game.session().down({1.0f, 1.0f});
    game.frames(1);
    game.session().up();
    game.frames(1);
}

// The states one reveal plays, in playing order. The tests compare whole vectors, so a changed
// order in the filter fails them just as a missing state does.
const std::vector<std::string> kReveal{"Filter:Filter",        "Tap Label:Play",
                                       "Menu Button:Menushow", "Knives Display:Knifeshow",
                                       "Lives Display:Lives",  "Progress Display:Progressin",
                                       "Points Display:VP",    "News:Play"};

}  // namespace

TEST(FilterTest, TheFirstReleaseRevealsTheLevelAndMakesItLive) {
    FixtureContent fixture;
    auto game = overlay_level(fixture);
    GOD& god = god_of(*game);
    // Idle frames alone must not make the level live; without them the check below would say
    // nothing about waiting.
    game->frames(5);
    EXPECT_FALSE(god.allow);
    const std::size_t from = game->recorder().events.size();
    release_anywhere(*game);
    EXPECT_EQ(states_since(*game, from), kReveal);
    EXPECT_TRUE(god.allow);
    // Later releases leave it alone.
    god.allow = false;
    // `allow` was put back to false by hand, so a filter that still listened would show itself by
    // turning it on again.
    release_anywhere(*game);
    EXPECT_FALSE(god.allow);
}

TEST(FilterTest, InTheTutorialSceneOnlyStartingEndsTheFilter) {
    FixtureContent fixture;
    // This test does not use game_content, so it has to supply the display clips itself.
    // "Starting" is the one scene written, and it is started as number 0.
    fixture.file("animations/display.json", display_animations());
    fixture.scene("Starting", level_scene(json::object(), overlay_objects()));
    TestGame game(fixture.load(), {{"level", 0}});
    game.start(0);
    game.frames(2);
    GOD& god = god_of(game);
    release_anywhere(game);
    // The same release that opens scene 7 has no effect here, since this scene waits for the call
    // to Starting.
    EXPECT_FALSE(god.allow);
    Filter* filter = game.get<Filter>("Filter");
    const std::size_t from = game.recorder().events.size();
    filter->Starting();
    EXPECT_TRUE(god.allow);
    // No frame has run since the call, so the reveal and `allow` must both be done before Starting
    // returns.
    EXPECT_EQ(states_since(game, from), kReveal);
    game.frames(1);
    // The tap area is looked for one frame after the call. The Filter component itself stays,
    // which is why the pointer can be used again below.
    EXPECT_EQ(game.get<TapArea>("Filter"), nullptr);  // taps reach what lies behind it now
    // Called again, it reveals again.
    god.allow = false;
    filter->Starting();
    EXPECT_TRUE(god.allow);
}

TEST(FilterTest, AnEmptyProgressAndAGoneBannerAreSkipped) {
    FixtureContent fixture;
    json objects = overlay_objects();
    // Component 0 is the Animator that `animated` puts first, so 1 is the Filter. Its reference is
    // empty from the start, whereas the banner below is there at first and destroyed later: two
    // ways for a target to be missing.
    for (auto& o : objects)
        if (o["name"] == "Filter") o["components"][1]["Progress"] = nullptr;
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), objects);
    game->engine().destroy(game->find("News"));
    game->frames(1);
    const std::size_t from = game->recorder().events.size();
    release_anywhere(*game);
    std::vector<std::string> expected = kReveal;
    // Just the two missing targets drop out of the expected list; the six remaining states must
    // still come in their usual order.
    std::erase(expected, "Progress Display:Progressin");
    std::erase(expected, "News:Play");
    EXPECT_EQ(states_since(*game, from), expected);
    EXPECT_TRUE(god_of(*game).allow);
}

TEST(FilterTest, ExterminateIsCalledByNameAndRemovesTheFilter) {
    FixtureContent fixture;
    auto game = overlay_level(fixture);
    Object* filter = game->find("Filter");
    // The method is looked up by its name, the way scene data names one for a Button, so renaming
    // or unregistering it fails here even if the C++ method still works.
    const MethodInfo* m = filter->get<Filter>()->class_info()->method("Exterminate");
    ASSERT_NE(m, nullptr);
    m->call(*filter->get<Filter>());
    game->frames(1);
    EXPECT_EQ(game->find("Filter"), nullptr);
}

namespace {
// Brings up the overlay level with the filter gone and the level live, the state in which the menu
// can be used. `fixture` is declared before `game`, so it is destroyed after it.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = overlay_level(fixture);
        game->engine().destroy(game->find("Filter"));  // play is live
        game->frames(1);
        // The filter would have set this on the first release, but it was destroyed before one
        // came, so the flag is set by hand.
        god().allow = true;
    }
    // Looked up afresh at each call, so no reference is kept between steps; it throws if the scene
    // has no GOD.
    GOD& god() { return god_of(*game); }
    bool on(const std::string& name) { return game->find(name)->active(); }

    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
};
}  // namespace

TEST_F(MenuTest, APressHoldsTheLevelAndOpensThePanel) {
    const std::size_t from = game->recorder().events.size();
    ASSERT_TRUE(game->session().tap("Menu Button"));
    EXPECT_FALSE(god().allow);
    EXPECT_EQ(states_since(*game, from),
              (std::vector<std::string>{"Menu Button:Menuhide", "Knives Display:Knifehide", "Points Display:VPHide",
                                        "Title Display:Levelshow", "Progress Display:Progressout",
                                        "Lives Display:LivesHide"}));
    // This list covers the game from its start, so it also shows that nothing sounded before the
    // press.
    EXPECT_EQ(game->sounds(), (std::vector<std::string>{"click"}));
    EXPECT_TRUE(on("Menu Panel"));
}

TEST_F(MenuTest, ClosingThePanelGivesPlayBackAfterAShortPause) {
    game->session().tap("Menu Button");
    const std::size_t from = game->recorder().events.size();
    ASSERT_TRUE(game->session().tap("Close"));
    // The points and lives displays go back to Default before they are shown again. The second
    // panel's button leaves this reset out, which the next test relies on.
    EXPECT_EQ(states_since(*game, from),
              (std::vector<std::string>{"Points Display:Default", "Lives Display:Default", "Knives Display:Knifeshow",
                                        "Menu Button:Menushow", "Points Display:VP", "Title Display:Levelhide",
                                        "Progress Display:Progressin", "Lives Display:Lives"}));
    EXPECT_EQ(game->sounds().back(), "click");
    // Held for 0.05 s after the press: three frames.
    game->frames(2);
    // Two frames of 1/60 s make about 0.033 s, still short of 0.05; the third reaches it. The
    // panel and `allow` must change on that same frame, so the player cannot play behind an open
    // panel.
    EXPECT_FALSE(god().allow);
    EXPECT_TRUE(on("Menu Panel"));
    game->frames(1);
    EXPECT_TRUE(god().allow);
    EXPECT_FALSE(on("Menu Panel"));
    // The menu opens again as often as the player likes.
    game->session().tap("Menu Button");
    EXPECT_FALSE(god().allow);
    EXPECT_TRUE(on("Menu Panel"));
}

TEST_F(MenuTest, TheSecondPanelClosesWithoutResettingTheCounters) {
    // The menu button opens the first panel, so this one is switched on and the level held by
    // hand.
    game->find("Second Panel")->set_active(true);
    god().allow = false;
    const std::size_t from = game->recorder().events.size();
    ASSERT_TRUE(game->session().tap("Close3"));
    const auto states = states_since(*game, from);
    EXPECT_EQ(std::count(states.begin(), states.end(), "Points Display:Default"), 0);
    // With the first panel two Default states come ahead of this one, so finding it in front also
    // rules out a reset of the lives display at that point.
    EXPECT_EQ(states.front(), "Knives Display:Knifeshow");
    game->frames(3);
    EXPECT_TRUE(god().allow);
    EXPECT_FALSE(on("Second Panel"));
}

TEST_F(MenuTest, TheButtonGoesInertOnceTheLastTargetIsDone) {
    // `count` goes to GOD and `menu_allow` to the Menu's own flag, which is separate from GOD's.
    // `interactable` is what the Button should show after a frame, `opens` whether the handler
    // opens the panel.
    struct Case {
        int count;
        bool menu_allow;
        bool interactable;
        bool opens;
    };
    // The two results are not the same thing: with a count of 0 the button goes inert, while with
    // -1, or with the menu's flag off, it still looks usable but its handler does nothing.
    const Case cases[] = {
        {1, true, true, true}, {0, true, false, false}, {-1, true, true, false}, {1, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.menu_allow ? "" : " during the rate prompt"));
        god().count = c.count;
        god().allow = true;
        game->get<Menu>("Menu Button")->allow = c.menu_allow;
        game->frames(1);
        EXPECT_EQ(game->get<Button>("Menu Button")->interactable, c.interactable);
        // Called directly and not through a tap, so that the handler's own check is tested even
        // when the Button is not interactable.
        game->get<Menu>("Menu Button")->ButtonActive();
        EXPECT_EQ(on("Menu Panel"), c.opens);
        EXPECT_EQ(god().allow, !c.opens);
        // The first case opens the panel; left open, it would make the second case, which expects
        // it closed, fail.
        game->find("Menu Panel")->set_active(false);
    }
}

TEST_F(MenuTest, TheTapToDismissOverlayHoldsPlayWhileItIsUp) {
    Object* overlay = game->find("Overlay");
    const std::size_t from = game->recorder().events.size();
    overlay->set_active(true);
    game->frames(1);
    EXPECT_EQ(states_since(*game, from),
              (std::vector<std::string>{"Knives Display:Knifehide", "Menu Button:Menuhide", "Points Display:VPHide"}));
    EXPECT_FALSE(god().allow);
    god().allow = true;  // nothing else can make the level live meanwhile
    game->frames(1);
    // The overlay takes `allow` back within a frame, so holding play is repeated while it is up
    // and not done once when it appears.
    EXPECT_FALSE(god().allow);
    const std::size_t tapped = game->recorder().events.size();
    ASSERT_TRUE(game->session().tap("Overlay"));
    EXPECT_FALSE(god().allow);
    game->frames(3);
    EXPECT_TRUE(god().allow);
    EXPECT_FALSE(overlay->active_self());
    // The progress bar comes back with Progresshow, where the close buttons use Progressin, and
    // the lives and title displays are not touched.
    EXPECT_EQ(states_since(*game, tapped),
              (std::vector<std::string>{"Knives Display:Knifeshow", "Progress Display:Progresshow",
                                        "Menu Button:Menushow", "Points Display:VP"}));
}

TEST_F(MenuTest, SeveralTapsOnTheOverlayEndAsOne) {
    Object* overlay = game->find("Overlay");
    overlay->set_active(true);
    game->frames(1);
    auto* inner = overlay->get<Backshadowi>();
    // The first tap has already begun the release when the two others arrive a frame later. The
    // six frames afterwards leave time for all three to run out, and what counts is the final
    // state.
    inner->on_tap();
    game->frames(1);
    inner->on_tap();
    inner->on_tap();
    game->frames(6);
    EXPECT_TRUE(god().allow);
    EXPECT_FALSE(overlay->active_self());
}

TEST(FilterBackTest, AnyPressLeadsBackToTheStartScene) {
    for (bool on_object : {false, true}) {
        SCOPED_TRACE(on_object ? "on the object" : "anywhere");
        FixtureContent fixture;
        json extra =
            json::array({{{"name", "Back"},
                          {"position", {3, 3}},
                          {"components", {{{"type", "FilterBack"}, {"blackin", "blackin"}}, {{"type", "TapArea"}}}}}});
        auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), extra);
        // The finger goes down and is never lifted, so the press itself must start the way back.
        // (3, 3) is the object's own position; (-3, -3) is well away from it.
        game->session().down(on_object ? Vec2{3.0f, 3.0f} : Vec2{-3.0f, -3.0f});
        game->frames(1);
        EXPECT_TRUE(game->find("Blackin")->active());
        EXPECT_NEAR(run_until_load(*game, 1.0), 0.35, 1e-6);
        EXPECT_EQ(game->engine().scene_number(), 0);
        // One load for the start and one for the return: the press must not ask for the scene
        // twice.
        EXPECT_EQ(loads_of(*game).size(), 2u);
    }
}

TEST(BlackqoutTest, TheCurtainLiftsAndIsGoneAfterAFewTenths) {
    // Times are counted from the frame in which the level manager switches the curtain on. In both
    // cases it is gone 0.45 s after the lift: 0.0 + 0.45 and 0.25 + 0.45 = 0.7.
    struct Case {
        int scene;
        double lift, gone;  // after the level manager switches it on
    };
    const Case cases[] = {{7, 0.0, 0.45}, {52, 0.25, 0.7}};  // 52: "Armor Shop", where it waits for the shop
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        FixtureContent fixture;
        json objects = level_objects();
        // The curtain is already among the level objects, so its components are replaced in place;
        // passing it as an extra object would give the scene two of them.
        for (auto& o : objects)
            if (o["name"] == "Curtain")
                o["components"] = {{{"type", "Animator"}, {"animations", "display"}}, {{"type", "Blackqout"}}};
        TestGame game(game_content(fixture,
                                   [&](int n, const std::string&) {
                                       return n == c.scene ? json{{"objects", objects}} : json();
                                   }),
                      {{"level", 6}});
        game.start(c.scene);
        game.frames(1);
        const double on = game.engine().clock().time();
        double gone = -1.0;
        // Sixty frames are one second, enough for the longer case of 0.7 s. If the curtain never
        // goes, `gone` stays at -1 and the comparison below fails.
        for (int i = 0; i < 60 && gone < 0; ++i) {
            game.frames(1);
            if (!game.find("Curtain")->active_self()) gone = game.engine().clock().time() - on;
        }
        std::vector<double> lifts;
        for (const GameEvent* e : game.recorder().of_kind("animation"))
            if (e->data["object"] == "Curtain" && e->data["state"] == "Play(q-out)") lifts.push_back(e->time - on);
        // Asserted, not just expected, because the next line reads the first element.
        ASSERT_EQ(lifts.size(), 1u);
        EXPECT_NEAR(lifts[0], c.lift, 1e-6);
        EXPECT_NEAR(gone, c.gone, 1e-6);
    }
}
