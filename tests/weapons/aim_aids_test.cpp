// The aim bar, the two hint cursors and the tutorial that holds and releases play.

#include "weapon_fixture.h"

#include "platform/input/tap_area.h"
#include "weapons/aim_aids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Builds one hint object as scene JSON, its id equal to its name so that another component's field
// can refer to it. With the default null behaviour it has just the sprite and the animator, so
// something else in the scene has to switch it on; a given behaviour is added as a third component
// on the same object.
json hint(const std::string& name, bool active, const json& behaviour = nullptr) {
    json components = {{{"type", "Sprite"}, {"art", "hand_cursor"}, {"layer", "UI"}},
                       {{"type", "Animator"}, {"animations", "aim_hints"}}};
    if (!behaviour.is_null()) components.push_back(behaviour);
    return {{"id", name}, {"name", name}, {"active", active}, {"components", components}};
}

}  // namespace

TEST(AimAidTest, TheAimBarFollowsTheFingerAndTurnsAlongTheDragEvenWhilePlayIsHeld) {
    FixtureContent fixture;
    auto game = weapon_level(
        fixture,
        json::array({
            {{"name", "Bar"},
             {"components",
              {{{"type", "Bartest"}, {"barmask", "barmask"}}, {{"type", "Sprite"}, {"art", "aim_arrow"}}}}},
            {{"id", "barmask"}, {"name", "Bar Mask"}, {"components", {{{"type", "Sprite"}, {"art", "aim_mask"}}}}},
        }));
    // Play is held before the touch begins, so every check below shows the aim working without
    // permission to throw.
    god_of(*game).allow = false;
    Object* bar = game->find("Bar");
    Object* mask = game->find("Bar Mask");
    game->session().down({1, 1});
    game->frames(1);
    EXPECT_NEAR(bar->position().x, 1.0f, 1e-4);
    EXPECT_NEAR(bar->position().y, 1.0f, 1e-4);
    EXPECT_NEAR(bar->z(), 0.0f, 1e-4);
    EXPECT_NEAR(mask->position().x, 1.0f, 1e-4);
    game->session().move({3, 2});
    game->frames(1);
    game->frames(1);  // held still: it keeps the aim
    // The drag runs from (1, 1) to (3, 2), an offset of (2, 1), so the expected angle is atan2(1,
    // 2), about 26.6 degrees.
    const float aim = std::atan2(1.0f, 2.0f) * kRadToDeg;
    EXPECT_NEAR(bar->position().x, 1.0f, 1e-4);  // the bar stays where the touch began
    EXPECT_NEAR(mask->position().x, 3.0f, 1e-4);
    EXPECT_NEAR(mask->position().y, 2.0f, 1e-4);
    EXPECT_NEAR(mask->z(), 0.0f, 1e-4);
    EXPECT_NEAR(bar->rotation(), aim, 1e-3);
    EXPECT_NEAR(mask->rotation(), aim, 1e-3);
    game->session().up();
    game->frames(2);
    EXPECT_NEAR(mask->position().x, 3.0f, 1e-4);  // a lifted finger moves nothing
    EXPECT_NEAR(bar->rotation(), aim, 1e-3);
}

TEST(AimAidTest, TheHintCursorDimsWhilePlayIsHeldAndWakesWhenItIsLiveAgain) {
    struct Case {
        int knives, count;
        bool shows;
    };
    // The cases sit on both sides of the limits: with a count of 1 the cursor stays hidden at 25
    // and at 30 knives, while one knife fewer (24) or one more target (count 2) brings it up.
    for (const Case c : {Case{25, 1, false}, Case{24, 1, true}, Case{25, 2, true}, Case{30, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.knives) + " " + std::to_string(c.count));
        FixtureContent fixture;
        auto game =
            weapon_level(fixture,
                         json::array({hint("Cursor", false),
                                      {{"name", "Hints"},
                                       {"components", {{{"type", "Cursor2"}, {"god", "god"}, {"crs", "Cursor"}}}}}}),
                         {{"wepid", 1}}, {{"knifecount", c.knives}, {"count", c.count}, {"allow", true}});
        GOD& god = god_of(*game);
        game->frames(2);
        EXPECT_EQ(game->find("Cursor")->active(), c.shows);
        EXPECT_TRUE(states_on(*game, "Cursor").empty());  // live from the start: neither look yet
        // Play is held, freed and held again. Each stretch lasts several frames, yet a state is
        // expected once per change: crs4 on the hold, crs3 on the release, crs4 on the second
        // hold. A hidden cursor must record none.
        god.allow = false;
        game->frames(3);
        god.allow = true;
        game->frames(3);
        god.allow = false;
        game->frames(2);
        const std::vector<std::string> expected =
            c.shows ? std::vector<std::string>{"crs4", "crs3", "crs4"} : std::vector<std::string>{};
        EXPECT_EQ(states_on(*game, "Cursor"), expected);
    }
}

TEST(AimAidTest, ThePressHintPlaysOnEveryPress) {
    FixtureContent fixture;
    auto game = weapon_level(fixture, json::array({hint("Press Hint", true, {{"type", "Topcursor"}})}));
    game->seconds(0.5);
    EXPECT_TRUE(states_on(*game, "Press Hint").empty());
    for (int i = 0; i < 2; ++i) {
        game->session().down({2, 2});
        game->frames(1);
        game->session().up();
        // The wait lets the hint fall back to Rest before the next press, so two presses give two
        // full Topcursor and Rest pairs.
        game->seconds(0.5);
    }
    EXPECT_EQ(states_on(*game, "Press Hint"), (std::vector<std::string>{"Topcursor", "Rest", "Topcursor", "Rest"}));
}

namespace {

// The tutorial scene: "Starting", where the tap-to-start filter waits for the tutorial.
class TutorialTest : public ::testing::Test {
protected:
    // The animations and the scene have to be written before the fixture is loaded, and the one
    // frame after the start gives the tutorial time to show its cursors.
    void SetUp() override {
        copy_weapon_content(fixture);
        fixture.file("animations/display.json", display_animations());
        const json extra = json::array({
            hint("Crs", false),
            hint("Hand", false),
            {{"id", "skip"}, {"name", "Skip"}, {"active", false}},
            {{"id", "filter"},
             {"name", "Filter"},
             {"components",
              {{{"type", "Filter"}, {"god", "god"}},
               {{"type", "TapArea"}, {"size", {30, 20}}},
               {{"type", "Animator"}, {"animations", "display"}}}}},
            {{"name", "Tutorial"},
             {"components",
              {{{"type", "Tutorial"},
                {"god", "god"},
                {"filter", "filter"},
                {"crs", "Crs"},
                {"pointer", "Hand"},
                {"skip", "skip"}}}}},
        });
        // The tutorial's target count stays at 1000 or more until its target is done.
        fixture.scene("Starting", level_scene({{"count", 1000}, {"knifecount", 25}}, extra));
        game = std::make_unique<TestGame>(fixture.load());
        game->start(0);
        game->frames(1);
        // A fatal failure here keeps the test body from running on a scene that did not load
        // cleanly.
        ASSERT_TRUE(game->errors().empty()) << game->errors().front();
    }
    // The press and the lift each get a frame of their own, so neither is lost in the other.
    void press() {
        game->session().down({0, 0});
        game->frames(1);
        game->session().up();
        game->frames(1);
    }
    // Looked up anew on every call, because the tutorial can be destroyed during a test; the
    // result is then null, where a kept pointer would dangle.
    Tutorial* tutorial() const { return game->engine().find_first<Tutorial>(); }

    // Members are destroyed in reverse order, so the game goes before the fixture it was loaded
    // from.
    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
};

}  // namespace

TEST_F(TutorialTest, TheFirstPressHoldsPlayAndOnlyPermissionReleasesIt) {
    GOD& god = god_of(*game);
    EXPECT_TRUE(god.allow);  // live at once
    EXPECT_TRUE(game->find("Crs")->active());
    EXPECT_TRUE(game->find("Hand")->active());
    tutorial()->Permission();  // before the first press: nothing
    EXPECT_TRUE(game->find("Crs")->active());
    EXPECT_NE(game->get<TapArea>("Filter"), nullptr);

    press();
    EXPECT_FALSE(god.allow);
    press();  // a second press before the release changes nothing
    game->seconds(1.0);
    EXPECT_FALSE(god.allow);
    EXPECT_TRUE(game->find("Crs")->active());
    // Counts how often the filter's animator entered the state "Filter", which tells a reveal that
    // never came from one that came twice.
    auto revealed = [&] {
        const auto states = states_on(*game, "Filter");
        return std::count(states.begin(), states.end(), "Filter");
    };
    EXPECT_EQ(revealed(), 0);  // the filter waits for the tutorial

    tutorial()->Permission();
    EXPECT_TRUE(god.allow);
    // Permission frees play at once, but the cursors and the tap area are checked a frame later,
    // when the change has gone through.
    game->frames(1);
    EXPECT_FALSE(game->find("Crs")->active());
    EXPECT_FALSE(game->find("Hand")->active());
    EXPECT_EQ(game->get<TapArea>("Filter"), nullptr);
    EXPECT_EQ(revealed(), 1);
    press();
    EXPECT_TRUE(god.allow);  // the tutorial holds play once only
    // Being released does not finish the tutorial: its target is still standing, so it stays and
    // the skip button stays hidden.
    EXPECT_FALSE(game->find("Skip")->active());
    EXPECT_NE(tutorial(), nullptr);
}

TEST_F(TutorialTest, ItGivesWayToTheSkipButtonOnceItsTargetIsDone) {
    GOD& god = god_of(*game);
    // With the count still at 1000 the tutorial must outlast a full second, so its going below is
    // owed to the goal and not to time.
    game->seconds(1.0);
    EXPECT_NE(tutorial(), nullptr);
    god.Goal();  // 999: the target is done, and no win starts
    game->frames(1);
    EXPECT_TRUE(game->find("Skip")->active());
    EXPECT_EQ(tutorial(), nullptr);
    press();  // a press after it has gone holds nothing
    EXPECT_TRUE(god.allow);
    EXPECT_EQ(god.count, 999);
    game->seconds(3.0);
    // The one load is the start of the scene itself; a win begun by the goal would have had three
    // seconds to add another.
    EXPECT_TRUE(game->loads().size() == 1u);
}
