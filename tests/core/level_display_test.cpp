// The level timer and the small pieces of the level display.

#include "app/registration.h"
#include "core/god.h"
#include "core/level_display.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Builds a timer with the given limit. The text starts as "-", so a test can tell a timer that has
// not written yet from one that has. The sound source sits on the object "Timer", the name
// run_timer filters by, and "god" refers to the level manager in the level's own objects.
json timer_objects(int seconds) {
    return json::array({
        {{"name", "Timer"},
         {"components",
          {{{"type", "Countdown"},
            {"god", "god"},
            {"countdown", "timer_text"},
            {"countscale", "scale"},
            {"seconds", seconds}},
           {{"type", "SoundSource"}, {"clip", "tick"}},
           {{"type", "Animator"}, {"animations", "display"}}}}},
        {{"id", "timer_text"}, {"name", "Timer Text"}, {"components", {{{"type", "Text"}, {"text", "-"}}}}},
        {{"id", "scale"}, {"name", "Scale"}, {"components", {{{"type", "Animator"}, {"animations", "display"}}}}},
    });
}

// What the timer shows, each change with its time after play became live.
struct TimerRun {
    // Holds changes only, as pairs of seconds since the call and the new text. The text already on
    // display when the run starts is not included.
    std::vector<std::pair<double, std::string>> texts;
    // Seconds since the call at which the object "Timer" played a sound. Two ticks may belong to
    // the same second.
    std::vector<double> ticks;
};

// Steps one frame at a time and compares the text before and after, so a change is dated by the
// frame that shows it. The callback runs after the frame, which means that what it changes takes
// effect in the next one.
TimerRun run_timer(TestGame& game, double seconds, const std::function<void(double)>& at_each_frame = {}) {
    TimerRun run;
    const double t0 = game.engine().clock().time();
    // The recorder still holds sounds from before the call; this count lets the loop at the end
    // skip them.
    const std::size_t sounds_before = game.recorder().of_kind("sound").size();
    std::string last = text_of(game, "Timer Text");
    while (game.engine().clock().time() - t0 < seconds) {
        game.frames(1);
        const double t = game.engine().clock().time() - t0;
        if (at_each_frame) at_each_frame(t);
        const std::string now = text_of(game, "Timer Text");
        if (now != last) run.texts.emplace_back(t, now);
        last = now;
    }
    const auto sounds = game.recorder().of_kind("sound");
    for (std::size_t i = sounds_before; i < sounds.size(); ++i)
        if (sounds[i]->data["object"] == "Timer") run.ticks.push_back(sounds[i]->time - t0);
    return run;
}

// Play goes live in the frame after this call; the timer starts in that frame.
constexpr double kLive = 1.0 / 60.0;
// Far below the 0.0167 s of a frame, so a change that comes one frame early or late fails the
// test.
constexpr double kTol = 1e-6;

}  // namespace

// The first number appears half a second after play starts and the others follow a second apart:
// 10 at 0.5, 1 at 9.5 and FAIL at 10.5, each plus kLive. That is 11 texts. The seven from 10 to 4
// give one tick and the last four give two, which makes 15.
TEST(CountdownTest, CountsWholeSecondsAndFailsAtZero) {
    FixtureContent fixture;
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), timer_objects(10));
    god_of(*game).allow = true;
    // Has to be longer than the last change, at about 10.52 s.
    const TimerRun run = run_timer(*game, 11.0);
    std::vector<std::string> expected;
    for (int s = 10; s >= 1; --s) expected.push_back(std::to_string(s));
    expected.push_back("FAIL");
    ASSERT_EQ(run.texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.texts[i].second, expected[i]);
        EXPECT_NEAR(run.texts[i].first, kLive + 0.5 + static_cast<double>(i), kTol) << expected[i];
    }
    // One tick a second, doubled in the last three seconds and at zero.
    EXPECT_EQ(run.ticks.size(), 1u + 6u + 4u * 2u);
    // The scale leaves its resting state once in the whole run and returns to it, while the
    // timer's own animator ends in its Countdown state.
    EXPECT_EQ(states_on(*game, "Scale"), (std::vector<std::string>{"Default", "Countscale", "Default"}));
    EXPECT_EQ(states_on(*game, "Timer").back(), "Countdown");
    EXPECT_FALSE(god_of(*game).plyagain);  // the level fails
    // Reaching zero is charged as a failed try, in the same counter a retry uses.
    EXPECT_EQ(game->run().strivecounter, 1);
}

// With a limit of 4, the 2 appears at 2.5 s and play is held from about 2.6 to 5.6 s. The steps
// due at 3.5, 4.5 and 5.5 s pass without counting, so 1 appears at 6.5 s instead of 3.5 s.
TEST(CountdownTest, HeldPlayPausesTheCountButNotTheTicks) {
    FixtureContent fixture;
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), timer_objects(4));
    GOD& god = god_of(*game);
    god.allow = true;
    // The menu opens once 2 is shown and closes three seconds later.
    const TimerRun run = run_timer(*game, 8.0, [&](double t) {
        // Both borders lie 0.1 s after a step of the timer, so the one frame delay of the callback
        // cannot move a step to the other side of the hold.
        if (t > kLive + 2.6 && t < kLive + 5.6)
            god.allow = false;
        else if (t >= kLive + 5.6)
            god.allow = true;
    });
    std::vector<std::string> texts;
    for (const auto& [t, s] : run.texts) texts.push_back(s);
    EXPECT_EQ(texts, (std::vector<std::string>{"4", "3", "2", "1", "FAIL"}));
    EXPECT_NEAR(run.texts[3].first, kLive + 6.5, kTol);
    // While held: one tick a second at 3.5, 4.5 and 5.5, without counting.
    const auto held =
        std::count_if(run.ticks.begin(), run.ticks.end(), [](double t) { return t > kLive + 3.0 && t < kLive + 6.0; });
    // The display stands at 2, where a running timer ticks twice a second; three ticks in three
    // seconds show that a held one does not double them.
    EXPECT_EQ(held, 3);
}

TEST(CountdownTest, ZeroWithNoTargetLeftNeitherFailsNorShowsIt) {
    FixtureContent fixture;
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), timer_objects(2));
    god_of(*game).allow = true;
    game->seconds(1.0);
    // Writing count directly skips Goal(), so play stays live and the timer runs on. It still
    // steps from 2 to 1, and then zero, due at about 2.52 s, has to pass without FAIL and without
    // ending the level.
    god_of(*game).count = 0;  // the last target is done without ending the level
    run_timer(*game, 3.0);
    EXPECT_EQ(text_of(*game, "Timer Text"), "1");
    EXPECT_TRUE(god_of(*game).plyagain);
}

// After three seconds the timer has shown 10, 9 and 8, the last at about 2.52 s. Goal() stops play
// and with it the count.
TEST(CountdownTest, AWonLevelStopsTheCount) {
    FixtureContent fixture;
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), timer_objects(10));
    god_of(*game).allow = true;
    game->seconds(3.0);
    god_of(*game).Goal();
    const std::string shown = text_of(*game, "Timer Text");
    // Two seconds are enough for two more steps, yet shorter than the 2.25 s after which a win
    // loads the next scene and replaces this timer.
    game->seconds(2.0);
    EXPECT_EQ(text_of(*game, "Timer Text"), shown);
    EXPECT_EQ(shown, "8");
}

// The failure comes at the moment the first number would otherwise appear, and no number is shown
// before it. The time is not spent while play has yet to start: two seconds pass first and the
// text is still "-".
TEST(CountdownTest, ALimitOfZeroOrLessFailsHalfASecondAfterPlayStarts) {
    for (int seconds : {0, -3}) {
        SCOPED_TRACE(seconds);
        FixtureContent fixture;
        auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), timer_objects(seconds));
        game->seconds(2.0);
        EXPECT_EQ(text_of(*game, "Timer Text"), "-");  // waits for play
        god_of(*game).allow = true;
        const TimerRun run = run_timer(*game, 1.0);
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // changed.
        ASSERT_FALSE(run.texts.empty());
        EXPECT_EQ(run.texts.back().second, "FAIL");
        EXPECT_NEAR(run.texts.back().first, kLive + 0.5, kTol);
    }
}

TEST(LevelDisplayTest, LevelBonusGrowsWithTheLevel) {
    struct Case {
        int scene;
        int amount;
    };
    // Both ends of each range are listed, so a limit that is off by one shows: 4 still gives 50
    // and 5 gives 100. Level 50 gives nothing.
    const Case cases[] = {{1, 50},   {4, 50},   {5, 100},  {9, 100},  {10, 150}, {19, 150},
                          {20, 250}, {34, 250}, {35, 400}, {49, 400}, {50, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // The bonus and the level manager both act in the level's first frame. Trying both object
        // orders shows that the total does not depend on which of them starts first.
        for (bool bonus_first : {false, true}) {
            SCOPED_TRACE(bonus_first ? "bonus before the level manager" : "bonus after it");
            FixtureContent fixture;
            json bonus = {{"name", "Bonus"},
                          {"components", {{{"type", "Levelpoint"}, {"god", "god"}, {"levelpass", "bonus_text"}}}}};
            json bonus_text = {
                {"id", "bonus_text"}, {"name", "Bonus Text"}, {"components", {{{"type", "Text"}, {"text", "x"}}}}};
            json objects = level_objects();
            if (bonus_first)
                objects.insert(objects.begin(), bonus);
            else
                objects.push_back(bonus);
            objects.push_back(bonus_text);
            const json scene = {{"objects", objects}};
            // Only the scene under test gets these objects; the maker returns null for other scene
            // numbers.
            TestGame game(
                game_content(fixture, [&](int n, const std::string&) { return n == c.scene ? scene : json(); }),
                {{"level", c.scene}, {"points", 100}});
            game.start(c.scene);
            game.frames(1);
            EXPECT_EQ(god_of(game).points, 100 + c.amount);
            // The counter is moved along with the balance. If refpoint stayed at 100, the bonus
            // would be counted up frame by frame.
            EXPECT_EQ(god_of(game).refpoint, 100 + c.amount);
            EXPECT_EQ(text_of(game, "Points Text"), std::to_string(100 + c.amount));  // the counter jumps at once
            // A bonus of zero leaves the text untouched, so the "x" is still there at level 50.
            EXPECT_EQ(text_of(game, "Bonus Text"), c.amount ? std::to_string(c.amount) : "x");
        }
    }
}

// Level 10 brings a bonus of 150, and as the fifth level of its block its win saves the balance:
// 100 + 150 = 250. No points are won by throws, so the difference is the bonus alone. The bonus
// has no text to write to here, which must not stop it.
TEST(LevelDisplayTest, TheBonusOfAWinningFifthLevelIsSavedWithTheBlock) {
    FixtureContent fixture;
    json extra = json::array({{{"name", "Bonus"}, {"components", {{{"type", "Levelpoint"}, {"god", "god"}}}}}});
    auto game = start_level(fixture, 10, {{"level", 6}, {"points", 100}}, json::object(), extra);
    god_of(*game).Goal();
    run_until_load(*game, 5.0);
    EXPECT_EQ(game->settings().get("points"), 250);
}

// The five places are 0.55 apart around the middle, following the remainder of (level - 1) / 5.
// Level 12 has remainder 1 and stands at -1.1 + 0.55 = -0.55; levels 10 and 50 have remainder 4
// and stand at 1.1.
TEST(LevelDisplayTest, ProgressDotStandsAtTheLevelsPlaceInItsBlock) {
    const std::pair<int, float> cases[] = {{10, 1.1f}, {11, -1.1f}, {12, -0.55f}, {13, 0.0f}, {14, 0.55f}, {50, 1.1f}};
    for (const auto& [scene, x] : cases) {
        SCOPED_TRACE(scene);
        FixtureContent fixture;
        // The dot starts away from zero on each axis, so a y or z left unwritten is noticed. Its
        // parent is shifted as well, because the place is meant in the parent's coordinates.
        json extra = json::array({
            {{"name", "Marks"},
             {"position", {3, 4}},
             {"components", {{{"type", "Progress"}, {"Dot", "dot"}}}},
             {"children", {{{"id", "dot"}, {"name", "Dot"}, {"position", {7, 7}}, {"z", 2}}}}},
        });
        auto game = start_level(fixture, scene, {{"level", 6}}, json::object(), extra);
        const Object* dot = game->find("Dot");
        EXPECT_FLOAT_EQ(dot->local().position.x, x);
        EXPECT_FLOAT_EQ(dot->local().position.y, 0.0f);
        EXPECT_FLOAT_EQ(dot->local().z, 0.0f);
    }
}

// An empty text is filled in with the level, and one the scene already provides is kept.
TEST(LevelDisplayTest, LevelTitleShowsTheLevelOfFiftyUnlessItIsABonus) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {7, "", "7/50"}, {50, "", "50/50"}, {12, "BONUS", "BONUS"}};
    for (const auto& [scene, given, shown] : cases) {
        SCOPED_TRACE(scene);
        FixtureContent fixture;
        json extra =
            json::array({{{"id", "title"},
                          {"name", "Title"},
                          {"components",
                           {{{"type", "Text"}, {"text", given}}, {{"type", "Currentlevel"}, {"Curlevel", "title"}}}}}});
        // The title is read straight after this call, without running a frame, so the components
        // have had their start by the time it returns.
        auto game = start_level(fixture, scene, {{"level", 6}}, json::object(), extra);
        EXPECT_EQ(text_of(*game, "Title"), shown);
    }
}

// Which look is picked is left open; the test counts the active ones and wants exactly one.
TEST(LevelDisplayTest, PointsPopupShowsOneLookAndGoesAfterAQuarterSecond) {
    FixtureContent fixture;
    json looks = json::array();
    for (int i = 0; i < 3; ++i) looks.push_back({{"name", "Look" + std::to_string(i)}, {"active", false}});
    json extra = json::array(
        {{{"name", "Popup"},
          {"components", {{{"type", "Points"}, {"variations", {"popup/Look0", "popup/Look1", "popup/Look2"}}}}},
          {"id", "popup"},
          {"children", looks}}});
    auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), extra);
    int shown = 0;
    for (int i = 0; i < 3; ++i) shown += game->find("Look" + std::to_string(i))->active_self() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    // 14 frames are 0.233 s and 16 are 0.267 s, so the quarter second falls between the two
    // checks.
    game->frames(14);
    EXPECT_NE(game->find("Popup"), nullptr);
    game->frames(2);
    EXPECT_EQ(game->find("Popup"), nullptr);
}

namespace {
// Stands in for the scenery's backdrop until it is registered: only its two flags matter here.
class StandInBackground : public Behaviour {
public:
    bool Morning = false;
    bool Noon = false;
    // Ties the field names used in the scene's JSON to the two members; without it the flags given
    // there could not reach them.
    static void describe(Describer<StandInBackground>& d) {
        d.field("Morning", &StandInBackground::Morning).field("Noon", &StandInBackground::Noon);
    }
};

// Built on the first call and kept until the program ends, so its address can be handed to
// start_level.
const Registry& registry_with_background() {
    static const Registry registry = [] {
        Registry r;
        register_game(r);
        if (!r.find("Background")) r.add<StandInBackground>("Background");
        return r;
    }();
    return registry;
}
}  // namespace

// An empty drawing is enough for both art files, since the test compares the name of the art and
// not its picture.
constexpr const char* kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" data-size="1 1" data-pivot="0.5 0.5"/>)";

TEST(LevelDisplayTest, ProgressRingTakesTheDaytimeLookInTheMorningAndAtNoon) {
    struct Case {
        bool morning, noon, bg;
        const char* art;
    };
    // Either flag alone gives the day look. The last case has no backdrop reference at all and
    // falls back to night.
    const Case cases[] = {{true, false, true, "day"},
                          {false, true, true, "day"},
                          {false, false, true, "night"},
                          {false, false, false, "night"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.morning) + std::to_string(c.noon) + std::to_string(c.bg));
        FixtureContent fixture;
        fixture.file("art/day.svg", kSvg);
        fixture.file("art/night.svg", kSvg);
        json extra = json::array({
            {{"id", "bg"},
             {"name", "Backdrop"},
             {"components", {{{"type", "Background"}, {"Morning", c.morning}, {"Noon", c.noon}}}}},
            {{"name", "Ring"},
             {"components",
              {{{"type", "Sprite"}},
               {{"type", "Progresscircle"}, {"Options", {"day", "night"}}, {"Bg", c.bg ? json("bg") : json()}}}}},
        });
        // Passes the registry with the Background type, which the backdrop object in this scene
        // needs.
        auto game = start_level(fixture, 7, {{"level", 6}}, json::object(), extra, &registry_with_background());
        EXPECT_EQ(game->get<Sprite>("Ring")->art.name, c.art);
    }
}
