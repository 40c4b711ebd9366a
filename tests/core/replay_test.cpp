// The replay and skip buttons and the small greeters around the level flow.

#include "core/god.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// In both lists the usual entry comes first and the one for being sent back second: "replay" and
// "press", then "back" and "back". The Button finds ButtonActive by its name.
json replay_button() {
    return {{"name", "Replay Button"},
            {"components",
             {{{"type", "Sprite"}},
              {{"type", "SoundSource"}},
              {{"type", "Animator"}, {"animations", "display"}},
              {{"type", "Replay"}, {"god", "god"}, {"Options", {"replay", "back"}}, {"library", {"press", "back"}}},
              {{"type", "Button"}, {"method", "ButtonActive"}}}}};
}

// Does the work of start_level in its own steps, because the number of tries used has to be set
// between the start and the first frame. start_level has already run a frame when it returns, too
// late for a button that picks its look as the level starts.
std::unique_ptr<TestGame> replay_level(FixtureContent& fixture, int scene, int saved_level, int tries_used,
                                       const json& god = json::object()) {
    auto game = std::make_unique<TestGame>(
        game_content(fixture,
                     [&](int n, const std::string&) {
                         return n == scene ? level_scene(god, json::array({replay_button()})) : json();
                     }),
        std::map<std::string, int>{{"level", saved_level}, {"points", 10}});
    game->start(scene);
    game->run().strivecounter = tries_used;
    game->frames(3);
    return game;
}

// Takes one object's sounds out of the recording, so that clips played elsewhere in the scene do
// not count.
std::vector<std::string> sounds_of(TestGame& game, const std::string& object) {
    std::vector<std::string> out;
    for (const GameEvent* e : game.recorder().of_kind("sound"))
        if (e->data["object"] == object) out.push_back(e->data["clip"].get<std::string>());
    return out;
}

}  // namespace

TEST(ReplayTest, OnTheBlocksLastTryItWarnsAndThePressSendsThePlayerBack) {
    FixtureContent fixture;
    // Two tries are used, so this press is the third. The saved level 6 drops by five to 1, and
    // the scene loaded is 5.
    auto game = replay_level(fixture, 8, 6, 2);
    EXPECT_EQ(game->get<Sprite>("Replay Button")->art.name, "back");
    god_of(*game).allow = true;
    ASSERT_TRUE(game->session().tap("Replay Button"));
    EXPECT_FALSE(god_of(*game).allow);
    EXPECT_EQ(sounds_of(*game, "Replay Button"), (std::vector<std::string>{"back"}));
    EXPECT_EQ(states_on(*game, "Replay Button").back(), "Prev");
    EXPECT_EQ(game->get<Sprite>("Replay Button")->color, (Color{0.0f, 0.0f, 0.0f, 0.5f}));
    // Being sent back takes 1.5 s, three times the half second of a plain retry.
    EXPECT_NEAR(run_until_load(*game, 3.0), 1.5, 1e-6);
    game->frames(1);
    EXPECT_EQ(game->engine().scene_number(), 5);
    EXPECT_EQ(game->settings().get("level"), 1);
}

TEST(ReplayTest, LookAndPressSoundFollowTheTriesAndLevelOne) {
    struct Case {
        int scene, tries;
        const char* look;
        std::vector<std::string> sounds;  // after three presses
        const char* state;
    };
    // Scene 8 changes its look at two used tries, while level 1 with the same two keeps the usual
    // one. Three presses give one sound in scene 8 and three in level 1.
    const Case cases[] = {
        {8, 0, "replay", {"press"}, "Replay"},
        {8, 1, "replay", {"press"}, "Replay"},
        {8, 2, "back", {"back"}, "Prev"},
        // Level 1 never sends anyone back, and every press sounds.
        {1, 2, "replay", {"press", "press", "press"}, "Replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scene) + "/" + std::to_string(c.tries));
        FixtureContent fixture;
        auto game = replay_level(fixture, c.scene, 6, c.tries);
        EXPECT_EQ(game->get<Sprite>("Replay Button")->art.name, c.look);
        for (int i = 0; i < 3; ++i) game->session().tap("Replay Button");
        EXPECT_EQ(sounds_of(*game, "Replay Button"), c.sounds);
        EXPECT_EQ(states_on(*game, "Replay Button").back(), c.state);
        game->seconds(0.5);  // the retry follows half a second after the first press, once
        // Three presses still cost one try: with 2 used the counter stands at 3, in level 1 as
        // well, where each press sounded.
        EXPECT_EQ(game->run().strivecounter, c.tries + 1);
    }
}

TEST(ReplayTest, WithNoTargetLeftTheButtonIsDimmedAndDoesNothing) {
    FixtureContent fixture;
    auto game = replay_level(fixture, 8, 6, 0);
    // `allow` is set to true along with this, so the missing target is the one thing that can stop
    // the button.
    god_of(*game).count = 0;
    god_of(*game).allow = true;
    game->frames(1);
    EXPECT_EQ(game->get<Sprite>("Replay Button")->color, (Color{0.0f, 0.0f, 0.0f, 0.5f}));
    game->session().tap("Replay Button");
    EXPECT_TRUE(god_of(*game).allow);
    EXPECT_TRUE(sounds_of(*game, "Replay Button").empty());
    // run_until_load comes back early when a scene loads, so a result near the 2 s limit means
    // that none did.
    EXPECT_GT(run_until_load(*game, 2.0), 1.9);
    EXPECT_EQ(game->run().strivecounter, 0);
}

// The wait is a whole number drawn from 3 up to 6, 6 excluded.
TEST(ReplayTest, TheIconWigglesEveryThreeToFiveSecondsAfterAQuietFirstWait) {
    FixtureContent fixture;
    json extra =
        json::array({{{"name", "Icon"},
                      {"components", {{{"type", "Animator"}, {"animations", "display"}}, {{"type", "Replayicon"}}}}}});
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), extra);
    const double t0 = game->engine().clock().time();
    // With gaps of 3 to 5 s, a minute holds at least 12 wiggles and at most 20, so the 10 asked
    // for below leave some room.
    game->seconds(60.0);
    std::vector<double> wiggles;
    for (const GameEvent* e : game->recorder().of_kind("animation"))
        if (e->data["object"] == "Icon" && e->data["state"] == "Replayicon") wiggles.push_back(e->time - t0);
    ASSERT_GE(wiggles.size(), 10u);
    std::set<long> gaps;
    // Starting from 0 makes the first gap the wait before the first wiggle, so that wait must also
    // be 3, 4 or 5 s.
    double last = 0.0;
    for (double t : wiggles) {
        const double gap = t - last;
        EXPECT_NEAR(gap, std::round(gap), 1e-6) << t;
        gaps.insert(std::lround(gap));
        last = t;
    }
    // Comparing the whole set asks for two things: no other gap occurs, and each of the three
    // comes up at least once in the minute. The second depends on the numbers drawn, so a change
    // in how they are drawn can show up here.
    EXPECT_EQ(gaps, (std::set<long>{3, 4, 5}));
}

TEST(SkipTest, StartsAtLevelOneHalfASecondAfterThePressKeepingAPositiveBalance) {
    // "level" -4: the third failure in the first block led here; a balance kept through a
    // progress reset must survive the skip. An empty balance starts with the gift of 10.
    struct Case {
        int saved, after;
    };
    // The gift replaces the balance and is not added to it: -20 ends at 10, not at -10.
    const Case cases[] = {{340, 340}, {0, 10}, {-20, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        FixtureContent fixture;
        json extra = json::array({
            {{"name", "Skip"},
             {"components",
              {{{"type", "Skip"}, {"god", "god"}, {"blackin", "blackin"}, {"skip", "look"}},
               {{"type", "SoundSource"}, {"clip", "click"}},
               {{"type", "Button"}, {"method", "ButtonActive"}}}}},
            {{"id", "look"},
             {"name", "Skip Look"},
             {"components", {{{"type", "Animator"}, {"animations", "display"}}}}},
        });
        // The weapon kind and "s1" are stored only so that the checks at the end can tell whether
        // the skip left them alone.
        auto game = start_level(fixture, 0, {{"level", -4}, {"points", c.saved}, {"wepid", 5}, {"s1", 1}},
                                json::object(), extra);
        god_of(*game).allow = true;
        game->session().tap("Skip");
        EXPECT_FALSE(god_of(*game).allow);
        EXPECT_EQ(sounds_of(*game, "Skip"), (std::vector<std::string>{"click"}));
        EXPECT_EQ(states_on(*game, "Skip Look").back(), "Skip2");
        game->session().tap("Skip");  // leaving already: only the look replays
        EXPECT_EQ(sounds_of(*game, "Skip").size(), 1u);
        // The press was two frames ago.
        EXPECT_NEAR(run_until_load(*game, 2.0) + 2.0 / 60.0, 0.5, 1e-6);
        EXPECT_EQ(loads_of(*game).back().name, "1");
        EXPECT_EQ(game->settings().get("points"), c.after);
        EXPECT_EQ(game->settings().get("level"), 1);
        EXPECT_EQ(game->settings().get("wepid"), 5);
        EXPECT_TRUE(game->settings().has("s1"));
        // Points and level reach the store in a single save, and the second press adds none.
        EXPECT_EQ(saves_of(*game), 1);
    }
}

TEST(RestartTest, ATapLeadsToSceneS1AQuarterSecondLater) {
    FixtureContent fixture;
    json extra = json::array({{{"name", "Restart"}, {"components", {{{"type", "TapArea"}}, {{"type", "Restart"}}}}}});
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), extra);
    game->session().tap("Restart");
    // A quarter of a second is 15 frames of 1/60 s, so the load falls on a whole frame and the
    // tolerance can stay tiny.
    EXPECT_NEAR(run_until_load(*game, 1.0), 0.25, 1e-6);
    EXPECT_EQ(loads_of(*game).back().name, "s1");
}

TEST(WelcomeTest, GreetsOnceOnArrivalWhereThePlayResumesAndAlwaysBeforeAnyLevel) {
    struct Case {
        int level, scene;
        int greetings;  // over the start and one reload of the scene
    };
    // Saved level 16 greets in scene 16 on arrival but not after the reload, and not at all in
    // scene 17. With saved level 0 both the start and the reload greet, which makes 2.
    const Case cases[] = {{16, 16, 1}, {16, 17, 0}, {0, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " in " + std::to_string(c.scene));
        FixtureContent fixture;
        json extra =
            json::array({{{"name", "Welcome"},
                          {"components", {{{"type", "Welcome"}}, {{"type", "SoundSource"}, {"clip", "hello"}}}}}});
        auto game = start_level(fixture, c.scene, {{"level", c.level}}, json::object(), extra);
        game->engine().load_scene(c.scene);
        // The frames let the reloaded scene come up and its new Welcome start. The recording runs
        // on across the reload, so the count below covers both visits.
        game->frames(2);
        EXPECT_EQ(static_cast<int>(sounds_of(*game, "Welcome").size()), c.greetings);
    }
}

TEST(PureTest, TheBlockBannerShowsForTwoSecondsAtTheResumedBlocksFirstLevel) {
    // The saved level is 6, so scene 6 is where play resumes; scene 7 is the counterexample, in
    // which the banner plays nothing and is not switched off.
    for (int scene : {6, 7}) {
        SCOPED_TRACE(scene);
        FixtureContent fixture;
        json extra =
            json::array({{{"name", "Banner"},
                          {"components", {{{"type", "Animator"}, {"animations", "display"}}, {{"type", "Pure"}}}}}});
        auto game = start_level(fixture, scene, {{"level", 6}}, json::object(), extra);
        // The checks stand on either side of the two seconds: 1.9 s is still before the end, and
        // 0.2 s more makes 2.1.
        game->seconds(1.9);
        EXPECT_TRUE(game->find("Banner")->active_self());
        game->seconds(0.2);
        const bool resumed = scene == 6;
        EXPECT_EQ(game->find("Banner")->active_self(), !resumed);
        const auto states = states_on(*game, "Banner");
        EXPECT_EQ(std::count(states.begin(), states.end(), "Showbegins"), resumed ? 1 : 0);
    }
}
