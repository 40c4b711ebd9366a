/*
 * Runs small scenes with animation files written by each test, steps them frame by frame and
 * checks what the Animator does to objects, events and error lists. A test writes its files into
 * the fixture, loads a scene from them, then alternates calls on the Animator with counted frames;
 * at normal time scale 60 frames make one second of clip time. Results are read from three places:
 * the objects' poses, the recorded "animation" events, and a hook log that is shared between tests
 * and so is cleared before each one. Files must be written before the scene is built, because
 * building it loads the content.
 */
#include "app/sim/simulator.h"
#include "platform/animation/animation.h"
#include "platform/animation/animator.h"
#include "platform/graphics/sprite.h"
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
using Lines = std::vector<std::string>;

namespace {

// Art "a" and "b" share this one drawing, since the tests compare art by name and not by picture.
constexpr const char* kArt = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="1 1"></svg>)";
// Clip times are sums of many 1/60 s steps, so exact equality would fail on rounding. A whole
// frame is about 0.0167, far above this tolerance, so being one frame early or late still fails.
constexpr float kTol = 1e-4f;

// Builds the JSON of one scene object. The Animator goes after the components passed in, so it is
// components[0] only when none are passed; the speed test depends on that index.
json animated(const std::string& name, const std::string& file, json more_components = json::array(),
              json extra = json::object()) {
    json components = more_components;
    components.push_back({{"type", "Animator"}, {"animations", file}});
    json o = {{"id", name}, {"name", name}, {"components", components}};
    // A key in extra replaces the one set above as a whole: {"id", "Copy"} gives a second object
    // with the same name but its own id, while a "components" key would throw away the Animator.
    o.update(extra);
    return o;
}

// x follows the clip's time: x = t over [0, length].
json x_is_time(float length) { return {{"property", "position.x"}, {"keys", {{0, 0}, {length, length}}}}; }

// Holds the content that each test writes to and the helpers that turn a run into plain lists of
// strings, so that order and repeats are checked along with the values.
class AnimationTest : public ::testing::Test {
protected:
    // The log outlives a test, so lines left by an earlier one would show up in the comparisons
    // here.
    void SetUp() override {
        hook_log().clear();
        fixture.file("art/a.svg", kArt).file("art/b.svg", kArt);
    }
    void animation(const std::string& name, const json& j) { fixture.file("animations/" + name + ".json", j); }
    // Loads everything written so far and expects no load errors. Tests whose files are meant to
    // have load errors build their TestGame by hand instead. A failed check is recorded but the
    // game is still returned.
    std::unique_ptr<TestGame> scene(json objects) {
        auto game = TestGame::with_scene(fixture, {{"objects", objects}});
        EXPECT_EQ(fixture.errors(), Lines{});
        return game;
    }
    // Gives each recorded "animation" event as "object:state" in the order recorded, so a play
    // that does nothing can be proved by the absence of a line.
    static Lines states(TestGame& game) {
        Lines out;
        for (const GameEvent* e : game.recorder().of_kind("animation"))
            out.push_back(e->data["object"].get<std::string>() + ":" + e->data["state"].get<std::string>());
        return out;
    }
    static Lines acts() {  // the by-name calls, without the Probe's lifecycle hooks
        Lines out;
        // Log lines have the form "label:hook", and the colon in the search keeps a label that
        // merely contains "Ping" or "Mark" from matching. Lines for other methods called by name,
        // such as "Off:Off", are dropped too; a test that needs them reads hook_log() itself.
        for (const std::string& s : hook_log())
            if (s.find(":Ping") != std::string::npos || s.find(":Mark") != std::string::npos) out.push_back(s);
        return out;
    }
    FixtureContent fixture;
};

}  // namespace

TEST_F(AnimationTest, PlayingTheCurrentStateAgainDoesNotRestartIt) {
    animation("box", {{"states",
                       {{"Default", {{"duration", 1}, {"loop", true}}},
                        {"Slide", {{"duration", 1}, {"tracks", {x_is_time(1)}}}}}}});
    auto game = scene({animated("Box", "box")});
    auto* anim = game->get<Animator>("Box");
    EXPECT_EQ(anim->current_state(), "Default");  // the entry state plays on wake
    anim->play("Slide");
    game->frames(30);
    EXPECT_NEAR(game->find("Box")->local().position.x, 0.5f, kTol);
    // Played again at 0.5 s. Six more frames add 0.1 and give 0.6; had the clip restarted, x would
    // be 0.1.
    anim->play("Slide");
    game->frames(6);
    EXPECT_NEAR(game->find("Box")->local().position.x, 0.6f, kTol);
    EXPECT_NEAR(anim->normalized_time(), 0.6f, kTol);
    EXPECT_TRUE(anim->is_playing());
    // 0.6 s plus 30 frames would be 1.1 s, past the 1 s clip, so the normalized time stops at
    // exactly 1 and does not run over.
    game->frames(30);
    EXPECT_FALSE(anim->is_playing());
    EXPECT_FLOAT_EQ(anim->normalized_time(), 1.0f);
    // An ended clip is still the current state: playing it again does nothing either.
    anim->play("Slide");
    game->frames(1);
    EXPECT_FLOAT_EQ(anim->normalized_time(), 1.0f);
    // "Slide" was played three times but is listed once: a play that changes nothing reports no
    // event either.
    EXPECT_EQ(states(*game), (Lines{"Box:Default", "Box:Slide"}));
}

// The rule above stays; a replay is the explicit way to start the current state over.
TEST_F(AnimationTest, ReplayStartsTheCurrentStateOverWhetherItPlaysOrHasEnded) {
    // An event at time 0 shows whether a replay really begins the clip again or only moves its
    // clock, because it has to run once per start.
    const json mark = {{"time", 0}, {"method", "Mark"}};
    animation("box", {{"states",
                       {{"Default", {{"duration", 1}, {"loop", true}}},
                        {"Slide", {{"duration", 1}, {"tracks", {x_is_time(1)}}, {"events", {mark}}}}}}});
    // The Cue component supplies the Mark method, and its label "Box" is what appears before the
    // colon in the log.
    auto game = scene({animated("Box", "box", {{{"type", "Cue"}, {"label", "Box"}}})});
    auto* anim = game->get<Animator>("Box");
    Object* box = game->find("Box");
    anim->replay("Slide");  // not playing yet: the same as play
    game->frames(30);
    EXPECT_NEAR(box->local().position.x, 0.5f, kTol);
    anim->replay("Slide");
    // The clock is back at 0 straight after the call, before any frame has run.
    EXPECT_FLOAT_EQ(anim->normalized_time(), 0.0f);
    game->frames(6);
    EXPECT_NEAR(box->local().position.x, 0.1f, kTol);
    // From 0.1 s, 60 frames would reach 1.1 s, so the clip has ended and the next replay starts
    // from a stopped Animator.
    game->frames(60);
    EXPECT_FALSE(anim->is_playing());
    anim->replay("Slide");
    EXPECT_TRUE(anim->is_playing());
    game->frames(6);
    EXPECT_NEAR(box->local().position.x, 0.1f, kTol);
    EXPECT_EQ(acts(), (Lines{"Box:Mark", "Box:Mark", "Box:Mark"})) << "its events at 0 run each time";
    // One "Box:Slide" for each replay, unlike play, which stays silent on the state already
    // current.
    EXPECT_EQ(states(*game), (Lines{"Box:Default", "Box:Slide", "Box:Slide", "Box:Slide"}));
}

TEST_F(AnimationTest, EntryStatePlaysOnWakeAndAgainEachTimeTheObjectIsSwitchedOn) {
    animation("curtain",
              {{"states", {{"Default", {{"duration", 2}, {"tracks", {x_is_time(2)}}}}, {"Lift", {{"duration", 1}}}}}});
    auto game = scene({animated("Curtain", "curtain", json::array(), {{"active", false}})});
    // The object starts switched off, so its entry state has not been played or reported yet.
    EXPECT_EQ(states(*game), Lines{});
    Object* curtain = game->find("Curtain");
    auto* anim = curtain->get<Animator>();
    curtain->set_active(true);
    // "Default" lasts 2 s and x equals the time in seconds, so 30 frames give 0.5, a quarter of
    // the clip.
    game->frames(30);
    EXPECT_NEAR(curtain->local().position.x, 0.5f, kTol);
    curtain->set_active(false);
    game->frames(30);  // switched off, it does not move
    EXPECT_NEAR(curtain->local().position.x, 0.5f, kTol);
    curtain->set_active(true);
    // Switching on starts the entry state over at once: the clock reads 0 before the next frame,
    // where resuming would have kept 0.5 s.
    EXPECT_FLOAT_EQ(anim->normalized_time(), 0.0f);
    game->frames(6);
    EXPECT_NEAR(curtain->local().position.x, 0.1f, kTol);
    // A state played while switched off is what plays when switched on.
    curtain->set_active(false);
    anim->play("Lift");
    curtain->set_active(true);
    EXPECT_EQ(anim->current_state(), "Lift");
    // Three switch-ons give three lines. The last is "Lift" with no "Default" before it, so a
    // state chosen while off takes the place of the entry state for that switch-on.
    EXPECT_EQ(states(*game), (Lines{"Curtain:Default", "Curtain:Default", "Curtain:Lift"}));
}

TEST_F(AnimationTest, TracksWriteTheObjectAndItsChildrenAtTheRightTimes) {
    // One clip of 1 s with a track for each kind of value: vectors, single numbers, colours, flags
    // and art names. A target is a path of child names from the animated object, as in "Arm/Hand";
    // a track without one writes the object itself.
    animation(
        "box",
        {{"states",
          {{"Default",
            {{"duration", 1},
             {"tracks",
              {{{"property", "position"}, {"keys", {{0, {0, 0}}, {1, {2, 4}}}}},
               {{"target", "Arm"}, {"property", "rotation"}, {"keys", {{0, 0}, {1, 90}}}},
               {{"target", "Arm"}, {"property", "sprite.color"}, {"keys", {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}}},
               {{"property", "sprite.alpha"}, {"interpolation", "step"}, {"keys", {{0, 1}, {0.5, 0.25}}}},
               {{"target", "Arm/Hand"}, {"property", "active"}, {"keys", {{0.75, false}}}},
               {{"property", "sprite.art"}, {"keys", {{0, "a"}, {0.5, "b"}}}},
               {{"target", "Label"}, {"property", "text.color"}, {"keys", {{0, "#000000"}, {1, "#ffffff"}}}},
               {{"target", "Arm"}, {"property", "scale.x"}, {"interpolation", "ease_in"}, {"keys", {{0, 0}, {1, 1}}}},
               {{"target", "Label"}, {"property", "position.y"}, {"keys", {{0.5, 3}}}}}}}}}}});
    // Label starts at y = 7, a value no key uses, so the test can tell a track that has not begun
    // from one that has written something.
    json box = animated(
        "Box", "box", {{{"type", "Sprite"}, {"art", "a"}}},
        {{"children",
          {{{"name", "Arm"}, {"components", {{{"type", "Sprite"}, {"art", "a"}}}}, {"children", {{{"name", "Hand"}}}}},
           {{"name", "Label"}, {"position", {0, 7}}, {"components", {{{"type", "Text"}, {"text", "hi"}}}}}}}});
    auto game = scene({box});
    Object* o = game->find("Box");
    Object* arm = game->find("Arm");
    Object* hand = game->find("Hand");
    Object* label = game->find("Label");
    Sprite* sprite = o->get<Sprite>();

    // A quarter of the way through, the linear tracks stand at a quarter of their range: position
    // (0.5, 1), rotation 90 * 0.25 = 22.5, and red down to 0.75 while blue is up to 0.25.
    game->frames(15);  // 0.25 s
    EXPECT_NEAR(o->local().position.x, 0.5f, kTol);
    EXPECT_NEAR(o->local().position.y, 1.0f, kTol);
    EXPECT_NEAR(arm->local().rotation, 22.5f, kTol);
    const Color c = arm->get<Sprite>()->color;
    EXPECT_NEAR(c.r, 0.75f, kTol);
    EXPECT_NEAR(c.b, 0.25f, kTol);
    // "ease_in" gives 0.25 * 0.25 = 0.0625 here, where a linear track would give 0.25.
    EXPECT_NEAR(arm->local().scale.x, 0.0625f, kTol);
    EXPECT_NEAR(label->get<Text>()->color.g, 0.25f, kTol);
    // A step track keeps the value of its last key until the next key's time, so alpha is still 1
    // and the art still "a" before 0.5 s.
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);
    EXPECT_EQ(sprite->art.name, "a");
    EXPECT_TRUE(hand->active_self());
    EXPECT_FLOAT_EQ(label->local().position.y, 7.0f);  // before its first key a track leaves it alone

    // 33 frames in all, past the keys at 0.5 s but short of the one at 0.75 s, so alpha, art and
    // the label have changed while Hand is still on.
    game->frames(18);  // 0.55 s
    EXPECT_FLOAT_EQ(sprite->color.a, 0.25f);
    EXPECT_EQ(sprite->art.name, "b");
    EXPECT_FLOAT_EQ(label->local().position.y, 3.0f);
    EXPECT_TRUE(hand->active_self());

    game->frames(15);  // 0.8 s
    EXPECT_FALSE(hand->active_self());

    // 68 frames in all are about 1.13 s. The step that passes the end must still write the pose at
    // exactly 1 s, or the object would stop just short of its last keys.
    game->frames(20);  // past the end: the last pose, then nothing more is written
    EXPECT_NEAR(o->local().position.x, 2.0f, kTol);
    EXPECT_NEAR(o->local().position.y, 4.0f, kTol);
    // Once the clip has ended, other code may move the object: the position set here has to
    // survive the following frames.
    o->local().position = {9, 9};
    game->frames(5);
    EXPECT_FLOAT_EQ(o->local().position.x, 9.0f);
}

TEST_F(AnimationTest, EventsCallTheNamedMethodEachLoopInTimeOrder) {
    // Listed out of order on purpose; 0, 0.1 and 0.35 of a 0.5 s loop.
    animation("ping", {{"states",
                        {{"Default",
                          {{"duration", 0.5},
                           {"loop", true},
                           {"events",
                            {{{"time", 0.35}, {"method", "Ping"}},
                             {{"time", 0.1}, {"method", "Ping"}},
                             {{"time", 0}, {"method", "Ping"}}}}}}}}});
    // The Probe counts its Ping calls, so the checks below need only a running total.
    auto game = scene({animated("P", "ping", {{{"type", "Probe"}, {"label", "p"}}})});
    auto* probe = game->get<Probe>("P");
    // Pairs of frame number and total pings. A loop is 30 frames, with events due at frames 0, 6
    // and 21 of it. Checks that follow an event come one frame later, at 7, 22, 31, 37 and 52, so
    // rounding in the summed time cannot decide the result.
    const std::pair<int, int> timeline[] = {{1, 1}, {5, 1}, {7, 2}, {20, 2}, {22, 3}, {31, 4}, {37, 5}, {52, 6}};
    int at = 0;
    for (auto [frame, pings] : timeline) {
        // The timeline holds absolute frame numbers, while frames() takes how many more to run.
        game->frames(frame - at);
        at = frame;
        EXPECT_EQ(probe->pings, pings) << "after frame " << frame;
    }
    // One frame of two whole loops fires every event of both.
    game->engine().clock().set_time_scale(60.0f);
    // At time scale 60 one frame is 1 s of clip time, two loops of 0.5 s with three events each.
    // Wherever in the loop it starts, that adds 6 to the 6 so far.
    game->frames(1);
    EXPECT_EQ(probe->pings, 12);
}

TEST_F(AnimationTest, EventsCrossedInOneFrameRunInTimeOrderOnTheFirstComponentWithTheMethod) {
    animation("show", {{"states",
                        {{"Default",
                          {{"duration", 1},
                           {"events",
                            {{{"time", 0.5}, {"method", "Mark"}},
                             {{"time", 0.2}, {"method", "Ping"}},
                             {{"time", 0}, {"method", "Mark"}},
                             {{"time", 1}, {"method", "Ping"}}}}}}}}});
    // Two Probes have a Ping method, and the one listed first must get the call; the label
    // "second" must not appear in the log. Mark goes past the first Probe to the Cue.
    json o = animated("S", "show",
                      {{{"type", "Probe"}, {"label", "first"}},
                       {{"type", "Cue"}, {"label", "c"}},
                       {{"type", "Probe"}, {"label", "second"}}});
    auto game = scene({o});
    // One frame now covers the whole 1 s clip, so all four events fall due together and the order
    // comes from their times, not from the file.
    game->engine().clock().set_time_scale(60.0f);
    game->frames(2);
    // The times are 0, 0.2, 0.5 and 1, so an event exactly at the end of the clip runs too. Two
    // frames were run and each event is still there once.
    EXPECT_EQ(acts(), (Lines{"c:Mark", "first:Ping", "c:Mark", "first:Ping"}));
}

TEST_F(AnimationTest, ClipSpeedMultipliesTheParameterTheAnimatorSpeedAndGameTime) {
    animation("spin",
              {{"parameters", {{"Rise", 1}}},
               {"states",
                {{"Default",
                  {{"duration", 10}, {"speed", 0.5}, {"speed_parameter", "Rise"}, {"tracks", {x_is_time(10)}}}}}}});
    json o = animated("W", "spin");
    // The Animator's own speed is set here, apart from the clip's "speed" of 0.5 and the "Rise"
    // parameter; the test needs all three to multiply.
    o["components"][0]["speed"] = 2;
    auto game = scene({o});
    auto* anim = game->get<Animator>("W");
    const auto x = [&] { return game->find("W")->local().position.x; };
    EXPECT_FLOAT_EQ(anim->get_float("Rise"), 1.0f);  // the file's starting value
    // A parameter that the file doesn't declare reads as 0.
    EXPECT_FLOAT_EQ(anim->get_float("Torque"), 0.0f);
    game->frames(30);
    EXPECT_NEAR(x(), 0.5f, kTol);  // 0.5 s * 0.5 * 1 * 2
    // A new parameter value changes the pace from here on and does not rescale time already
    // played: 0.5 + 0.5 s * 0.5 * 3 * 2 = 2. Rescaling the whole second would give 3.
    anim->set_float("Rise", 3.0f);
    EXPECT_FLOAT_EQ(anim->get_float("Rise"), 3.0f);
    game->frames(30);
    EXPECT_NEAR(x(), 2.0f, kTol);
    // Time scale 0 stands for a paused game: frames still run, but the clip must not move.
    game->engine().clock().set_time_scale(0.0f);
    game->frames(30);
    EXPECT_NEAR(x(), 2.0f, kTol);
    game->engine().clock().set_time_scale(2.0f);
    // 15 frames at time scale 2 are 0.5 s of game time, times 0.5 * 3 * 2 = 1.5, which takes x
    // from 2 to 3.5.
    game->frames(15);
    EXPECT_NEAR(x(), 3.5f, kTol);
}

TEST_F(AnimationTest, NonLoopingClipGoesOnToItsNextState) {
    animation(
        "door",
        {{"states",
          {{"Default", {{"duration", 1}, {"loop", true}}},
           {"Open", {{"duration", 0.5}, {"next", "Idle"}, {"tracks", {x_is_time(0.5)}}}},
           {"Idle",
            {{"duration", 1}, {"loop", true}, {"tracks", {{{"property", "position.x"}, {"keys", {{0, 7}}}}}}}}}}});
    auto game = scene({animated("Door", "door")});
    auto* anim = game->get<Animator>("Door");
    anim->play("Open");
    // "Open" lasts 30 frames, so it is still current after 20 and has handed over by frame 35.
    game->frames(20);
    EXPECT_EQ(anim->current_state(), "Open");
    game->frames(15);
    EXPECT_EQ(anim->current_state(), "Idle");
    EXPECT_TRUE(anim->is_playing());
    // "Idle" has a single key at time 0, and its value holds for the whole clip; 7 also lies
    // outside the range "Open" writes, so it can only come from "Idle".
    EXPECT_FLOAT_EQ(game->find("Door")->local().position.x, 7.0f);
    // The automatic change is reported like a play made by hand.
    EXPECT_EQ(states(*game), (Lines{"Door:Default", "Door:Open", "Door:Idle"}));
}

TEST_F(AnimationTest, RemovedAnimatorStopsForGoodAtOnce) {
    animation("idle", {{"states",
                        {{"Default",
                          {{"duration", 1},
                           {"loop", true},
                           {"tracks", {x_is_time(1)}},
                           {"events", {{{"time", 0.06}, {"method", "Ping"}}}}}},
                         {"Other", {{"duration", 1}}}}}});
    auto game = scene({animated("Knife", "idle", {{{"type", "Probe"}, {"label", "k"}}})});
    Object* knife = game->find("Knife");
    auto* anim = knife->get<Animator>();
    // Three frames are 0.05 s, just short of the event at 0.06 s; the fourth would reach about
    // 0.067 s and cross it.
    game->frames(3);
    // Kept so that the later check proves no step wrote the position after the removal.
    const float x = knife->local().position.x;
    // Removed before the frame whose step crosses the event: that step already leaves it alone.
    game->engine().destroy(anim);
    // The pointer is used here for the last time before a frame runs, as the object has no
    // Animator after that. A play on a removed Animator must neither start it again nor report a
    // state.
    anim->play("Other");
    // The Animator leaves the animation system's count inside destroy(), without waiting for the
    // next frame.
    EXPECT_EQ(game->engine().animation().count(), 0u);
    game->frames(1);
    EXPECT_EQ(knife->get<Animator>(), nullptr);
    game->frames(60);
    EXPECT_FLOAT_EQ(knife->local().position.x, x);
    EXPECT_EQ(knife->get<Probe>()->pings, 0);
    EXPECT_EQ(states(*game), Lines{"Knife:Default"});
}

TEST_F(AnimationTest, HandlerThatStopsOrSwitchesEndsTheFramesRemainingEvents) {
    // Each state: the act at 0.2, a Mark at 0.3 that must not follow it.
    json st = json::object();
    // Each state is named after the method it calls, so one name serves for object, state and
    // method. Only what the method does to the Animator or its object differs.
    for (const char* act : {"Switch", "Vanish", "Off", "Unplug"})
        st[act] = {{"duration", 1},
                   {"tracks", {x_is_time(1)}},
                   {"events", {{{"time", 0.2}, {"method", act}}, {{"time", 0.3}, {"method", "Mark"}}}}};
    // The state switched to has a pose of its own, x = 5, and a Mark at 0, which shows both when
    // the new pose is written and when the new events begin.
    st["Other"] = {{"duration", 1},
                   {"tracks", {{{"property", "position.x"}, {"keys", {{0, 5}}}}}},
                   {"events", {{{"time", 0}, {"method", "Mark"}}}}};
    animation("acts", {{"states", st}});
    const auto actor = [](const std::string& name, json cue) {
        // An argument of {} arrives as null JSON; assigning by key turns it into an object, so
        // actors without settings need no special case.
        cue["type"] = "Cue";
        cue["label"] = name;
        // Starting at x = -1, which no track writes, makes any pose written by a clip visible.
        return animated(name, "acts", {cue}, {{"position", {-1, 0}}});
    };
    auto game =
        scene({actor("Switch", {{"state", "Other"}}), actor("Vanish", {}), actor("Off", {}), actor("Unplug", {})});
    for (const char* name : {"Switch", "Vanish", "Off", "Unplug"}) game->get<Animator>(name)->play(name);
    // The 0.5 s step crosses both the act at 0.2 and the Mark at 0.3, so the Mark is already due
    // when the act runs.
    game->engine().clock().set_time_scale(30.0f);  // one frame is half a second of the clip
    game->frames(1);
    // The full log is compared because acts() would hide these method names. No Mark follows any
    // act, not even in "Switch", whose new state has one at 0.
    EXPECT_EQ(hook_log(), (Lines{"Switch:Switch", "Vanish:Vanish", "Off:Off", "Unplug:Unplug"}));
    // The switch shows the new state's first pose now and fires its events from the next frame.
    EXPECT_EQ(game->get<Animator>("Switch")->current_state(), "Other");
    EXPECT_FLOAT_EQ(game->find("Switch")->local().position.x, 5.0f);
    // The clip stood at 0.5 s in this step, but x is still -1: when a handler switches the object
    // off, that frame's pose is not written.
    EXPECT_FLOAT_EQ(game->find("Off")->local().position.x, -1.0f);
    EXPECT_FALSE(game->find("Off")->active_self());
    EXPECT_EQ(game->find("Vanish"), nullptr);
    game->engine().clock().set_time_scale(1.0f);
    game->frames(60);
    // The one Mark comes from "Other", entered by the switch. In the remaining second the other
    // three neither resume nor run the Mark they skipped.
    EXPECT_EQ(acts(), (Lines{"Switch:Mark"}));
    EXPECT_FLOAT_EQ(game->find("Unplug")->local().position.x, -1.0f);
}

TEST_F(AnimationTest, ObjectThatLacksWhatItsFileNamesIsReportedOnceWhenItWakes) {
    animation("curtain", {{"states",
                           {{"Default",
                             {{"duration", 1},
                              {"loop", true},
                              {"tracks",
                               {{{"target", "Ghost"}, {"property", "rotation"}, {"keys", {{0, 0}}}},
                                {{"property", "sprite.alpha"}, {"keys", {{0, 1}}}}}},
                              {"events", {{{"time", 0.5}, {"method", "Exterminate"}}}}}}}}});
    // Two copies, played and looping for a while: still one line per problem.
    auto game =
        scene({animated("Curtain", "curtain"), animated("Curtain", "curtain", json::array(), {{"id", "Copy"}})});
    // An unknown state name is reported and leaves the current state playing; the second call
    // further down must not add another line.
    game->get<Animator>("Curtain")->play("Fall");
    // Two seconds are two loops for both copies, so the event without a method comes due four
    // times and still gives a single error line.
    game->frames(120);
    game->get<Animator>("Curtain")->play("Fall");
    // Both objects are named "Curtain", so their messages are identical and appear once. The three
    // found on waking come first, the failed play last.
    EXPECT_EQ(game->errors(),
              (Lines{"content/animations/curtain.json: states.Default.tracks[0].target: object \"Curtain\" has no "
                     "child \"Ghost\"",
                     "content/animations/curtain.json: states.Default.tracks[1]: object \"Curtain\" has no Sprite",
                     "content/animations/curtain.json: states.Default.events[0].method: no component of object "
                     "\"Curtain\" has a method \"Exterminate\"",
                     "content/animations/curtain.json: no state \"Fall\" (played on object \"Curtain\")"}));
    EXPECT_EQ(game->get<Animator>("Curtain")->current_state(), "Default");
    // The content check finds what the objects lack without waking them.
    const Lines at_run_time = game->errors();
    // The fourth line is left out of the comparison: it comes from a play call made while running,
    // which a check of the content alone cannot find.
    EXPECT_EQ(check_content(fixture.root(), test_registry()), Lines(at_run_time.begin(), at_run_time.begin() + 3));
}

namespace {

// One faulty file and the one line expected for it.
struct BadFile {
    // Shown with a failure, as the loop runs through many rows and a line number alone would not
    // say which one failed.
    const char* what;
    // The file's raw text rather than a JSON value, since a row may hold text that does not parse.
    const char* text;
    const char* line;  // after "content/animations/curtain.json"
};

// A macro and not a constant, because the rows join it to their own text as neighbouring string
// literals. The list must match the loader's message word for word, order included.
#define NK_PROPERTIES                                                                                                  \
    "one of \"position\", \"position.x\", \"position.y\", \"rotation\", \"scale\", \"scale.x\", \"scale.y\", "         \
    "\"sprite.color\", \"sprite.alpha\", \"sprite.art\", \"text.color\", \"text.alpha\", \"active\""

const BadFile kBadFiles[] = {
    {"bad JSON", R"({"states": {"Open": }})",
     ":1:21: invalid JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
    {"not an object", R"([1])", R"(: expected {"states": {...}})"},
    {"unknown key", R"({"states": {}, "loops": 1})", R"(: unknown key "loops")"},
    {"states not an object", R"({"states": []})", R"(: states: expected an object of named states, got [])"},
    {"bad parameter", R"({"parameters": {"Rise": "fast"}, "states": {}})",
     R"(: parameters.Rise: expected a number, got "fast")"},
    {"state not an object", R"({"states": {"Open": 3}})",
     R"(: states.Open: expected a clip {"duration": seconds, "tracks": [...], "events": [...]}, got 3)"},
    {"unknown state key", R"({"states": {"Open": {"duration": 1, "lop": true}}})",
     R"(: states.Open: unknown key "lop")"},
    {"no duration", R"({"states": {"Open": {"tracks": []}}})", R"(: states.Open: missing "duration" (seconds))"},
    {"negative duration", R"({"states": {"Open": {"duration": -1}}})",
     R"(: states.Open.duration: expected a number of seconds >= 0, got -1)"},
    {"endless loop", R"({"states": {"Open": {"duration": 0, "loop": true}}})",
     R"(: states.Open.duration: a looping clip needs a duration above 0)"},
    {"bad loop flag", R"({"states": {"Open": {"duration": 1, "loop": "yes"}}})",
     R"(: states.Open.loop: expected true or false, got "yes")"},
    {"negative speed", R"({"states": {"Open": {"duration": 1, "speed": -2}}})",
     R"(: states.Open.speed: expected a number >= 0, got -2)"},
    {"undeclared speed parameter", R"({"states": {"Open": {"duration": 1, "speed_parameter": "Rise"}}})",
     R"(: states.Open.speed_parameter: no parameter "Rise" in "parameters" (declare it with its starting value))"},
    {"unknown next state", R"({"states": {"Open": {"duration": 1, "next": "Closed"}}})",
     R"(: states.Open.next: no state "Closed" in this file)"},
    {"next after a loop",
     R"({"states": {"Idle": {"duration": 1}, "Open": {"duration": 1, "loop": true, "next": "Idle"}}})",
     R"(: states.Open.next: a looping clip never ends, so it cannot go on to "Idle")"},
    {"tracks not a list", R"({"states": {"Open": {"duration": 1, "tracks": {}}}})",
     R"(: states.Open.tracks: expected a list of tracks, got {})"},
    {"no property", R"({"states": {"Open": {"duration": 1, "tracks": [{"keys": [[0, 1]]}]}}})",
     ": states.Open.tracks[0]: missing \"property\" (" NK_PROPERTIES ")"},
    {"unknown property",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "colour", "keys": [[0, 1]]}]}}})",
     ": states.Open.tracks[0].property: expected " NK_PROPERTIES ", got \"colour\""},
    {"unknown interpolation",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "rotation", "interpolation": "cubic", "keys": [[0, 1]]}]}}})",
     R"(: states.Open.tracks[0].interpolation: expected one of "linear", "step", "ease_in", "ease_out", "ease_in_out", got "cubic")"},
    {"blended flag",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "active", "interpolation": "linear", "keys": [[0, true]]}]}}})",
     R"(: states.Open.tracks[0].interpolation: "active" changes in steps only; expected "step")"},
    {"bad target",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"target": "/Arm", "property": "rotation", "keys": [[0, 1]]}]}}})",
     R"(: states.Open.tracks[0].target: expected a child path such as "Child/Grandchild" ("" for the object itself), got "/Arm")"},
    {"no keys", R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "rotation", "keys": []}]}}})",
     R"(: states.Open.tracks[0].keys: expected a non-empty list of [time, value])"},
    {"key not a pair",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "rotation", "keys": [[0, 1]]}, {"property": "rotation", "keys": [0.5]}]}}})",
     R"(: states.Open.tracks[1].keys[0]: expected [time, value])"},
    {"key past the end",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "rotation", "keys": [[0, 1], [2, 0]]}]}}})",
     R"(: states.Open.tracks[0].keys[1][0]: time 2 is past the end of the clip (1 s))"},
    {"keys out of order",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "rotation", "keys": [[0.5, 0], [0.25, 1]]}]}}})",
     R"(: states.Open.tracks[0].keys[1][0]: keys must be in time order: 0.25 comes after 0.5)"},
    {"bad position",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "position", "keys": [[0, [1]]]}]}}})",
     R"(: states.Open.tracks[0].keys[0][1]: expected a 2D vector [x, y], got [1])"},
    {"bad number", R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "rotation", "keys": [[0, "x"]]}]}}})",
     R"(: states.Open.tracks[0].keys[0][1]: expected a number, got "x")"},
    {"bad colour",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "sprite.color", "keys": [[0, "#12"]]}]}}})",
     R"(: states.Open.tracks[0].keys[0][1]: expected a colour [r, g, b, a] (0..1) or "#rrggbb[aa]", got "#12")"},
    {"alpha out of range",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "text.alpha", "keys": [[0, 2]]}]}}})",
     R"(: states.Open.tracks[0].keys[0][1]: expected an alpha from 0 to 1, got 2)"},
    {"bad flag", R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "active", "keys": [[0, 1]]}]}}})",
     R"(: states.Open.tracks[0].keys[0][1]: expected true or false, got 1)"},
    {"missing art",
     R"({"states": {"Open": {"duration": 1, "tracks": [{"property": "sprite.art", "keys": [[0, "ghost"]]}]}}})",
     R"(: states.Open.tracks[0].keys[0][1]: no art named "ghost" in content/art)"},
    {"event without method", R"({"states": {"Open": {"duration": 1, "events": [{"time": 0.5}]}}})",
     R"(: states.Open.events[0]: expected an event {"time": seconds, "method": name}, got {"time":0.5})"},
    {"event past the end", R"({"states": {"Open": {"duration": 1, "events": [{"time": 3, "method": "Ping"}]}}})",
     R"(: states.Open.events[0].time: time 3 is past the end of the clip (1 s))"},
};

}  // namespace

TEST_F(AnimationTest, BadFilesAreReportedAsOneLineNamingThePlace) {
    for (const BadFile& c : kBadFiles) {
        SCOPED_TRACE(c.what);
        // Fresh content for each row keeps one row's errors and its curtain.json out of the next.
        FixtureContent content;
        content.file("animations/curtain.json", std::string(c.text));
        content.scene("Main", json{{"objects", {animated("Curtain", "curtain")}}});
        TestGame game(content.load());
        // Exactly one line is expected, so a fault must not set off further messages, for example
        // about values that depend on the faulty one.
        EXPECT_EQ(content.errors(), Lines{std::string("content/animations/curtain.json") + c.line});
        // The file is still known, so the scene naming it is not reported again.
        game.start(0);
        // Starting the scene wakes an object that uses the faulty file, and this must add no
        // run-time error to the load error already given.
        EXPECT_EQ(game.errors(), Lines{});
        EXPECT_TRUE(game.engine().content().animations().has("curtain"));
    }
}

TEST_F(AnimationTest, FileWithABadStateStillPlaysItsGoodOnes) {
    animation(
        "box",
        {{"states",
          {{"Default", {{"duration", 1}, {"loop", true}, {"tracks", {x_is_time(1)}}}},
           {"Broken", {{"duration", 1}, {"tracks", {{{"property", "rotation"}, {"keys", {{0, 1}, {5, 2}}}}}}}}}}});
    // The scene is written and loaded by hand because scene() expects no load errors, and this
    // file has one.
    fixture.scene("Main", json{{"objects", {animated("Box", "box")}}});
    TestGame game(fixture.load());
    // The message names the bad key by state, track and key index; the good "Default" beside it is
    // not mentioned.
    EXPECT_EQ(fixture.errors(), Lines{"content/animations/box.json: states.Broken.tracks[0].keys[1][0]: time 5 is past "
                                      "the end of the clip (1 s)"});
    game.start(0);
    // Half a second into "Default" x is 0.5, so the error in "Broken" did not cost the file its
    // other state.
    game.frames(30);
    EXPECT_NEAR(game.find("Box")->local().position.x, 0.5f, kTol);
    // The faulty state can still be played by name: it becomes current, and the problem reported
    // at load is not repeated.
    game.get<Animator>("Box")->play("Broken");
    EXPECT_EQ(game.get<Animator>("Box")->current_state(), "Broken");
    EXPECT_EQ(game.errors(), Lines{});
}

TEST_F(AnimationTest, TrackThatSwitchesItsOwnObjectOffStopsItUntilSwitchedOnAgain) {
    animation("banner",
              {{"states",
                {{"Default",
                  {{"duration", 0.5},
                   {"tracks", {x_is_time(0.5), {{"property", "active"}, {"keys", {{0, true}, {0.25, false}}}}}}}}}}});
    auto game = scene({animated("Banner", "banner")});
    Object* banner = game->find("Banner");
    // The track turns the object off at 0.25 s, which is frame 15, so by frame 20 it has been off
    // for a few frames.
    game->frames(20);
    EXPECT_FALSE(banner->active_self());
    // An Animator whose object is off leaves the count, so the clip cannot reach its own later
    // frames and turn the object on again.
    EXPECT_EQ(game->engine().animation().count(), 0u);
    // The tolerance is wider than one frame's 0.0167, so it does not matter whether rounding puts
    // the switch at frame 15 or 16.
    EXPECT_NEAR(banner->local().position.x, 0.25f, 0.02f);  // it stopped where it switched off
    // Played over from time 0, the "active" track writes true again, so the object stays on until
    // the clip next reaches 0.25 s.
    banner->set_active(true);
    game->frames(6);
    EXPECT_TRUE(banner->active_self());
    EXPECT_NEAR(banner->local().position.x, 0.1f, kTol);
    EXPECT_EQ(states(*game), (Lines{"Banner:Default", "Banner:Default"}));
}

// An object switched on during the animation step is drawn in that frame: it must show its
// entry state's first pose, not the pose it was switched off in.
TEST_F(AnimationTest, ObjectSwitchedOnDuringTheStepShowsItsFirstPoseInThatFrame) {
    const json show_sheet = {{"target", "Sheet"}, {"property", "active"}, {"keys", {{0.2, true}}}};
    animation("opener",
              {{"states", {{"Default", {{"duration", 0.1}}}, {"Open", {{"duration", 1}, {"tracks", {show_sheet}}}}}}});
    // The scale runs from 0.5 to 1.5 over 1 s, so it is 0.5 plus the time, and the first pose
    // differs from any later one.
    const json grow = {{"property", "scale"}, {"keys", {{0, 0.5}, {1, 1.5}}}};
    animation("sheet", {{"states", {{"Default", {{"duration", 1}, {"tracks", {grow}}}}}}});
    // 1.07 is a starting scale that is not the first pose, so a sheet shown with its old scale is
    // noticed at once.
    json sheet = animated("Sheet", "sheet", json::array(), {{"active", false}, {"scale", 1.07}});
    auto game = scene({animated("Opener", "opener", json::array(), {{"children", {sheet}}})});
    Object* s = game->find("Sheet");
    // The loop below runs one frame at a time to stop in the very frame that turns the sheet on.
    // Its limit of 1 s of game time ends the test with a failure instead of hanging if that never
    // happens.
    game->get<Animator>("Opener")->play("Open");
    while (!s->active_self() && game->engine().clock().time() < 1.0) game->frames(1);
    ASSERT_TRUE(s->active());
    EXPECT_FLOAT_EQ(s->local().scale.x, 0.5f);
    EXPECT_FLOAT_EQ(s->get<Animator>()->normalized_time(), 0.0f) << "its clock starts with the next frame";
    // Six frames are 0.1 s, so 0.5 + 0.1 = 0.6; counting the frame that switched the sheet on
    // would give about 0.617.
    game->frames(6);
    EXPECT_NEAR(s->local().scale.x, 0.6f, kTol);
}
