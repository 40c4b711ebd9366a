/*
 * Tests pointer input from queued raw events up to the taps and button calls that objects receive.
 * The first part feeds scripts of mouse and finger events to Input, steps a frame after each, and
 * compares a short text of the resulting touches. The second part builds scenes with tap areas and
 * buttons, presses through the game session in world coordinates, and reads the hook log. Both
 * rest on the same rule: events are only queued when they arrive, and a frame turns them into
 * phases, at most one per touch.
 */
#include "app/sim/simulator.h"
#include "platform/input/button.h"
#include "platform/input/input.h"
#include "platform/input/tap_area.h"
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
using Log = std::vector<std::string>;

namespace {

// ---- the touch stream ----

// Queues one frame's worth of pointer events: "md X", "mm X", "mu X" for the mouse,
// "fd ID X", "fm ID X", "fu ID X" for fingers, "cancel"; separated by ';'. y is fixed.
void queue(Input& in, const std::string& script) {
    std::stringstream all(script);
    std::string item;
    // An empty script, or an empty piece between semicolons, queues nothing. That is how a case
    // lets a frame pass without events.
    while (std::getline(all, item, ';')) {
        std::stringstream s(item);
        std::string op;
        if (!(s >> op)) continue;
        long id = 0;
        float x = 0;
        // Only finger commands carry an id before x. For "cancel" nothing is left to read and x is
        // not used.
        if (op[0] == 'f') s >> id;
        s >> x;
        const Vec2 p{x, 100.0f};
        // An unknown command fails the test, so a typing error in a script cannot pass as a frame
        // without input.
        if (op == "md")
            in.mouse_down(p);
        else if (op == "mm")
            in.mouse_move(p);
        else if (op == "mu")
            in.mouse_up(p);
        else if (op == "fd")
            in.finger_down(id, p);
        else if (op == "fm")
            in.finger_move(id, p);
        else if (op == "fu")
            in.finger_up(id, p);
        else if (op == "cancel")
            in.cancel_all();
        else
            ADD_FAILURE() << "bad script item " << item;
    }
}

// "p<pointer x> <finger><phase>@<x> ... [pressed] [released] [down]"
std::string summary(const Input& in) {
    std::string out = "p" + std::to_string(static_cast<int>(in.pointer().x));
    for (int i = 0; i < in.touch_count(); ++i) {
        const Touch t = in.touch(i);
        // The phase's number picks its letter, so the letters have to stay in the order of the
        // enum. Positions are cut to whole numbers.
        out += " " + std::to_string(t.finger_id) + "BMSEC"[static_cast<int>(t.phase)] + "@" +
               std::to_string(static_cast<int>(t.position.x));
    }
    if (in.pressed()) out += " pressed";
    if (in.released()) out += " released";
    if (in.pointer_down()) out += " down";
    return out;
}

// frames and expect run in step: entry i of expect is the state after the events of entry i were
// queued and one frame ran.
struct StreamCase {
    const char* what;
    std::vector<std::string> frames;  // events queued before each frame
    std::vector<std::string> expect;  // summary after each frame
};

// A touch shows one phase per frame, so events that need another phase wait. In the first case "md
// 10; mu 10" gives B in frame 1 and E in frame 2, and the touch is gone in frame 3. Printed ids
// are not the queued ones but numbers from 0 that are used again: fingers 7 and 8 show as 0 and 1,
// and finger 9 gets 0 once 7 has lifted. pressed, released and down speak of the primary touch
// only, so finger 8 going on after it sets none of them.
const StreamCase kStreamCases[] = {
    {"a press and release in one frame take two frames",
     {"md 10; mu 10", "", ""},
     {"p10 0B@10 pressed down", "p10 0E@10 released", "p10"}},
    {"a move and a release in one frame: ended next frame",
     {"md 10", "mm 20; mu 20", "", ""},
     {"p10 0B@10 pressed down", "p20 0M@20 down", "p20 0E@20 released", "p20"}},
    {"moves in one frame merge into one moved phase",
     {"md 10", "mm 20; mm 30", ""},
     {"p10 0B@10 pressed down", "p30 0M@30 down", "p30 0S@30 down"}},
    {"a move right after the press waits a frame",
     {"md 10; mm 40", "", ""},
     {"p10 0B@10 pressed down", "p40 0M@40 down", "p40 0S@40 down"}},
    {"the mouse is no touch while a finger is down",
     {"fd 5 10", "md 50; mm 60", "mu 60", "fu 5 10", ""},
     {"p10 0B@10 pressed down", "p10 0S@10 down", "p10 0S@10 down", "p10 0E@10 released", "p10"}},
    {"the first touch stays primary and index 0; a later one never takes over",
     {"fd 7 10", "fd 8 20; fm 7 15", "fu 7 15", "fd 9 30", "fu 8 20", "fu 9 30", ""},
     {"p10 0B@10 pressed down", "p15 0M@15 1B@20 down", "p15 0E@15 1S@20 released", "p15 1S@20 0B@30",
      "p15 1E@20 0S@30", "p15 0E@30", "p15"}},
    {"a press queued with the last release waits for the next frame",
     {"md 10", "mu 10; md 40", "", "mu 40", ""},
     {"p10 0B@10 pressed down", "p10 0E@10 released", "p40 0B@40 pressed down", "p40 0E@40 released", "p40"}},
    {"the mouse pressed as the last finger lifts is kept, as finger 0",
     {"fd 1 10", "fu 1 10; md 50", ""},
     {"p10 0B@10 pressed down", "p10 0E@10 released", "p50 0B@50 pressed down"}},
    {"hover moves the pointer, but not in the frame of a release",
     {"mm 70", "md 10", "mu 10; mm 90", ""},
     {"p70", "p10 0B@10 pressed down", "p10 0E@10 released", "p90"}},
    {"focus lost: every touch ends as canceled, with no release",
     {"fd 1 10; fd 2 20", "cancel", "", "fu 1 10; fu 2 20", ""},
     {"p10 0B@10 1B@20 pressed down", "p10 0C@10 1C@20", "p10", "p10", "p10"}},
    {"a cancel queued with a press waits a frame",
     {"md 10; cancel", "", "mu 10", "md 30"},
     {"p10 0B@10 pressed down", "p10 0C@10", "p10", "p30 0B@30 pressed down"}},
    {"a second down of the same touch is ignored",
     {"md 10", "md 80", "mu 20", ""},
     {"p10 0B@10 pressed down", "p10 0S@10 down", "p20 0E@20 released", "p20"}},
};

// GoogleTest finds this by the argument's type and prints the description on failure instead of
// raw bytes. It must stay in the same namespace as StreamCase.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class InputStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(InputStreamTest, PhasesFrameByFrame) {
    const StreamCase& c = GetParam();
    FixtureContent fixture;
    auto game = TestGame::with_scene(fixture, {{"objects", json::array()}});
    Input& in = game->engine().input();
    // Stops here on unequal lengths, as the loop would index past the end of expect.
    ASSERT_EQ(c.frames.size(), c.expect.size());
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
        queue(in, c.frames[f]);
        game->frames(1);
        EXPECT_EQ(summary(in), c.expect[f]) << "frame " << f;
    }
}

// Test names may not contain spaces or punctuation, so the index is used in place of the
// description.
INSTANTIATE_TEST_SUITE_P(Rules, InputStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A plain test despite the shared suite name: the cases above are registered under the prefix
// "Rules/", so the two do not mix.
TEST(InputStreamTest, MovedTouchesCarryTheirDeltaAndOutOfRangeIsEnded) {
    FixtureContent fixture;
    auto game = TestGame::with_scene(fixture, {{"objects", json::array()}});
    Input& in = game->engine().input();
    in.finger_down(3, {10, 10});
    game->frames(1);
    EXPECT_EQ(in.touch(0).delta, (Vec2{0, 0}));
    in.finger_move(3, {14, 7});
    game->frames(1);
    // From (10, 10) to (14, 7) is (4, -3). The delta covers one frame only and is zero again when
    // the finger rests.
    EXPECT_EQ(in.touch(0).delta, (Vec2{4, -3}));
    game->frames(1);
    EXPECT_EQ(in.touch(0).delta, (Vec2{0, 0}));
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
    // With one touch, index 1 and -1 are both out of range. They give a touch that counts as
    // ended, so callers need not test the index first.
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Ended);
    EXPECT_EQ(in.touch(-1).phase, TouchPhase::Ended);
}

// ---- taps and buttons ----

json probe_with(const std::string& name, Vec2 at, json components, json more = json::object()) {
    // The Probe always comes first in the list, which puts its hooks ahead of those of a second
    // Probe on the same object. Keys in more replace the defaults, position included.
    json list = json::array({{{"type", "Probe"}, {"label", name}}});
    for (auto& c : components) list.push_back(c);
    json o = {{"id", name}, {"name", name}, {"position", {at.x, at.y}}, {"components", list}};
    o.update(more);
    return o;
}

json area(json extra = json::object()) {
    json a = {{"type", "TapArea"}};
    a.update(extra);
    return a;
}

// Ping is a method the Probe offers, so a button beside a Probe works without a target.
json button(json extra = json::object()) {
    json b = {{"type", "Button"}, {"method", "Ping"}};
    b.update(extra);
    return b;
}

class TapTest : public ::testing::Test {
protected:
    void SetUp() override { hook_log().clear(); }

    void start(json objects) { game = TestGame::with_scene(fixture, {{"objects", objects}}); }

    // Press at one point, release at another (the same by default), a frame each.
    void tap(Vec2 at) { tap(at, at); }
    // Takes three frames: press, move, release. Both points are in world units. All three run even
    // if the points are equal, so the release has been handled when this returns.
    void tap(Vec2 down, Vec2 up) {
        game->session().down(down);
        game->frames(1);
        game->session().move(up);
        game->frames(1);
        game->session().up();
        game->frames(1);
    }

    // The tap hooks and by-name calls so far; the lifecycle is left out.
    Log taps() const {
        // Filtering by the ending keeps the label in front, so a test can see which object was
        // hit.
        Log out;
        for (const auto& e : hook_log())
            if (e.ends_with(":tap") || e.ends_with(":tap_down") || e.ends_with(":Ping") || e.ends_with(":once"))
                out.push_back(e);
        return out;
    }

    // Declared before game, so the game is destroyed first and the content it came from last.
    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
};

TEST_F(TapTest, PressGivesTapDownAndReleaseOnTheSameObjectGivesTap) {
    start({probe_with("a", {-3, 0}, {area()}), probe_with("b", {3, 0}, {area()})});
    game->session().down({-3, 0});
    game->frames(1);
    EXPECT_EQ(taps(), (Log{"a:tap_down"}));
    game->session().move({-3.4f, 0.3f});  // wandering inside the area is fine
    game->frames(1);
    game->session().up();
    game->frames(1);
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
}

TEST_F(TapTest, TapThatEndsElsewhereIsNoTap) {
    start({probe_with("a", {-3, 0}, {area()}), probe_with("b", {3, 0}, {area()})});
    tap({-3, 0}, {3, 0});  // onto another object
    tap({3, 0}, {0, 0});  // onto nothing
    // The press has already been heard by the object under it; only the tap depends on where the
    // release falls.
    EXPECT_EQ(taps(), (Log{"a:tap_down", "b:tap_down"}));
    tap({0, 0}, {3, 0});  // from nothing: no tap down either
    EXPECT_EQ(taps(), (Log{"a:tap_down", "b:tap_down"}));
}

TEST_F(TapTest, PressAndReleaseInOneFrameStillTap) {
    start({probe_with("a", {0, 0}, {area()})});
    game->session().down({0, 0});
    // Queued behind the press of the same frame. The release is held back until the next frame, so
    // the tap comes one frame after the tap down.
    game->session().up();
    game->frames(1);
    EXPECT_EQ(taps(), (Log{"a:tap_down"}));
    game->frames(1);
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
}

TEST_F(TapTest, CanceledPressIsNoTap) {
    start({probe_with("a", {0, 0}, {area()})});
    game->session().down({0, 0});
    game->frames(1);
    // Ends the touch as canceled, which is not a release. The up that follows finds no touch to
    // end and so cannot bring the tap about either.
    game->engine().input().cancel_all();
    game->frames(1);
    game->session().up();
    game->frames(2);
    EXPECT_EQ(taps(), (Log{"a:tap_down"}));
}

TEST_F(TapTest, EveryLiveComponentOfTheObjectHearsTheTap) {
    json second = {{"type", "Probe"}, {"label", "a2"}};
    start({probe_with("a", {0, 0}, {area(), second})});
    tap({0, 0});
    // Components hear each event in the order they are listed, and all hear the tap down before
    // any hears the tap.
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a2:tap_down", "a:tap", "a2:tap"}));
}

struct HitCase {
    const char* what;
    json area;  // the TapArea of "a"
    json transform;  // object keys of "a"
    Vec2 inside, outside;
};

TEST_F(TapTest, AreaShapesFollowTheObjectTransform) {
    // Points lie just within and just beyond each edge. A circle of radius 1 holds (0.6, 0.6) at
    // distance 0.85 but not (0.8, 0.8) at 1.13, which a box of that size would hold. The scaled
    // box is 4 wide, so 1.9 is inside its half width of 2. The turned one has its long side
    // upright, so 1.9 hits along y and misses along x.
    const HitCase cases[] = {
        {"box", {{"size", {2, 1}}}, json::object(), {0.9f, 0.45f}, {1.1f, 0}},
        {"box with offset", {{"size", {1, 1}}, {"offset", {2, 0}}}, json::object(), {2.4f, 0}, {0, 0}},
        {"circle", {{"shape", "circle"}, {"radius", 1}}, json::object(), {0.6f, 0.6f}, {0.8f, 0.8f}},
        {"scaled box", {{"size", {1, 1}}}, {{"scale", {4, 1}}}, {1.9f, 0}, {0, 0.6f}},
        {"rotated box", {{"size", {4, 0.5}}}, {{"rotation", 90}}, {0, 1.9f}, {1.9f, 0}},
        {"moved circle", {{"shape", "circle"}, {"radius", 0.5}}, {{"position", {3, -2}}}, {3.3f, -2.3f}, {0, 0}},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        hook_log().clear();
        // A fresh fixture for each case, so no scene is left from the one before.
        FixtureContent f;
        json o = probe_with("a", {0, 0}, {area(c.area)});
        // Replaces whole keys: the moved circle's position takes the place of the (0, 0) given
        // above.
        o.update(c.transform);
        auto g = TestGame::with_scene(f, {{"objects", {o}}});
        ASSERT_TRUE(g->errors().empty()) << g->errors()[0];
        // Asked directly, with no frame or press in between: hit tests work as soon as the scene
        // is loaded.
        EXPECT_EQ(g->engine().input().tap_area_at(c.inside), g->get<TapArea>("a"));
        EXPECT_EQ(g->engine().input().tap_area_at(c.outside), nullptr);
    }
}

struct TopCase {
    const char* what;
    json a, b;  // object keys / sprite of each
    const char* winner;
};

TEST_F(TapTest, TopmostAreaAloneGetsTheTap) {
    auto sprite = [](const char* layer, int order) {
        return json{{"type", "Sprite"}, {"layer", layer}, {"order", order}};
    };
    // The rows follow the order in which ties are broken: depth, then layer, then order in the
    // layer, then having a sprite at all, then the later object. In each row the rules above the
    // tested one are level or, in the first two, the lower ones favour the loser.
    const TopCase cases[] = {
        {"nearer depth wins over layer", {{"z", -1}}, {{"sprite", sprite("UI", 5)}}, "a"},
        {"higher layer at equal depth", {{"sprite", sprite("UI", 0)}}, {{"sprite", sprite("Default", 9)}}, "a"},
        {"higher order in one layer", {{"sprite", sprite("Default", 1)}}, {{"sprite", sprite("Default", 2)}}, "b"},
        {"a sprite beats none", {{"sprite", sprite("Background", 0)}}, json::object(), "a"},
        {"otherwise the later object", json::object(), json::object(), "b"},
    };
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.what);
        hook_log().clear();
        FixtureContent f;
        json objects = json::array();
        for (auto [name, keys] : {std::pair{"a", c.a}, std::pair{"b", c.b}}) {
            // Both areas are 2x2 around the origin, so the tap at (0.5, 0.5) lies in both and only
            // the ranking decides.
            json comps = json::array({area({{"size", {2, 2}}})});
            if (keys.contains("sprite")) comps.push_back(keys["sprite"]);
            json more = keys.contains("z") ? json{{"z", keys["z"]}} : json::object();
            objects.push_back(probe_with(name, {0, 0}, comps, more));
        }
        game = TestGame::with_scene(f, {{"objects", objects}});
        ASSERT_TRUE(game->errors().empty()) << game->errors()[0];
        tap({0.5f, 0.5f});
        const std::string w = c.winner;
        EXPECT_EQ(taps(), (Log{w + ":tap_down", w + ":tap"}));
        // The game is a member but its fixture is local to this pass, so the game has to go before
        // the fixture does.
        game.reset();
    }
}

TEST_F(TapTest, FullScreenAreaHidesOthersUntilRemoved) {
    start({probe_with("a", {2, 1}, {area()}), probe_with("cover", {0, 0}, {area({{"size", {40, 40}}})}, {{"z", -2}})});
    tap({2, 1});
    EXPECT_EQ(taps(), (Log{"cover:tap_down", "cover:tap"}));
    hook_log().clear();
    // Only marked here; the area no longer takes the press that tap() queues next.
    game->engine().destroy(game->get<TapArea>("cover"));
    tap({2, 1});
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
    EXPECT_TRUE(game->find("cover"));  // only the area went
}

TEST_F(TapTest, RemovedAreaStopsAtOnceAndSwitchedOffObjectsAreSkipped) {
    start({probe_with("a", {0, 0}, {area()}), probe_with("b", {0, 0}, {area()}, {{"z", -1}})});
    // Removing the area in the press frame: the release is no tap, even before the end of the frame.
    game->session().down({0, 0});
    game->frames(1);
    game->engine().destroy(game->get<TapArea>("b"));
    EXPECT_EQ(game->engine().input().tap_area_at({0, 0}), game->get<TapArea>("a"));
    // The release now falls on a, but the press belonged to b. Neither gets a tap.
    game->session().up();
    game->frames(1);
    EXPECT_EQ(taps(), (Log{"b:tap_down"}));
    hook_log().clear();
    // b has lost its area by now, so with a switched off there is nothing to hit.
    game->find("a")->set_active(false);
    tap({0, 0});
    EXPECT_TRUE(taps().empty());
    game->find("a")->set_active(true);
    tap({0, 0});
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
}

TEST_F(TapTest, AreasAddedAtRunTimeTakeTaps) {
    start({probe_with("a", {1, 1}, json::array())});
    tap({1, 1});
    EXPECT_TRUE(taps().empty());
    // An area added from code needs no reload or extra call to be hit. (1.3, 1.3) is 0.42 from the
    // centre at (1, 1), inside the radius of 0.5.
    auto* added = game->find("a")->add<TapArea>();
    added->shape = TapShape::Circle;
    added->radius = 0.5f;
    tap({1.3f, 1.3f});
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
    game->engine().destroy(added);
    game->frames(1);
    // Adds nothing to the log: the removed area is gone for good, though its object lives on.
    tap({1, 1});
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
    EXPECT_EQ(game->get<TapArea>("a"), nullptr);
}

TEST_F(TapTest, TapsGoThroughTheCamera) {
    json cam = {
        {"name", "cam"}, {"position", {20, 10}}, {"z", -10}, {"components", {{{"type", "Camera"}, {"size", 2}}}}};
    start({cam, probe_with("a", {21, 10.5f}, {area({{"size", {0.5, 0.5}}})})});
    Input& in = game->engine().input();
    // 1280x720 with size 2: 180 pixels per unit from the centre (640, 360).
    EXPECT_NEAR(in.to_world({640 + 180, 360 + 90}).x, 21.0f, 1e-4f);
    // Screen y counts upward here: 90 pixels above the centre are 0.5 units up, so 10 becomes
    // 10.5.
    EXPECT_NEAR(in.to_world({640 + 180, 360 + 90}).y, 10.5f, 1e-4f);
    // The session turns world points into pixels and Input turns them back, so the tap only lands
    // if both use the same camera.
    tap({21.1f, 10.4f});
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap"}));
}

TEST_F(TapTest, ButtonsAreHitBeforeTapAreasAndCallOnRelease) {
    // The button is behind the area in depth, yet the UI layer is hit first.
    start({probe_with("area", {0, 0}, {area({{"size", {4, 4}}})}, {{"z", -5}}), probe_with("b", {0, 0}, {button()})});
    auto* b = game->get<Button>("b");
    game->session().down({0.2f, 0});
    game->frames(1);
    EXPECT_TRUE(taps().empty());  // a button runs on release, and gets no tap hooks
    // pressed() means the press began here and is still held; hovered() means the pointer is over
    // the button now. The pressed look needs both.
    EXPECT_TRUE(b->pressed());
    EXPECT_TRUE(b->hovered());
    EXPECT_EQ(b->look(), Button::Look::Pressed);
    EXPECT_EQ(b->tint(), b->pressed_color);
    game->session().move({3, 0});  // off the button while held
    game->frames(1);
    // Leaving the button does not give up the press. Coming back before the release still makes
    // the call, as the next steps show.
    EXPECT_TRUE(b->pressed());
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(b->look(), Button::Look::Normal);
    game->session().move({0, 0});
    game->frames(1);
    game->session().up();
    game->frames(1);
    EXPECT_EQ(taps(), (Log{"b:Ping"}));
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(game->get<Probe>("b")->pings, 1);

    tap({0, 0}, {1.5f, 0});  // released over the area, off the button
    EXPECT_EQ(taps(), (Log{"b:Ping"}));
    // The area hears the start of the press, but the release hits the button. That is no tap for
    // the area and no call for the button, which was never pressed.
    tap({1.5f, 0}, {0, 0});  // began on the area, released over the button
    EXPECT_EQ(taps(), (Log{"b:Ping", "area:tap_down"}));
}

TEST_F(TapTest, NonInteractableButtonIgnoresPresses) {
    start({probe_with("area", {0, 0}, {area({{"size", {4, 4}}})}),
           probe_with("b", {0, 0}, {button({{"interactable", false}})}, {{"z", -1}})});
    auto* b = game->get<Button>("b");
    EXPECT_EQ(b->tint(), b->disabled_color);
    // A button that is not interactable does not block what lies behind it, although it is the
    // nearer one here. Once it is interactable it takes the same tap and the area hears nothing.
    tap({0, 0});
    EXPECT_EQ(taps(), (Log{"area:tap_down", "area:tap"}));
    hook_log().clear();
    b->interactable = true;
    tap({0, 0});
    EXPECT_EQ(taps(), (Log{"b:Ping"}));
    hook_log().clear();
    // Made non-interactable while held: the release does nothing.
    game->session().down({0, 0});
    game->frames(1);
    // The flag is looked at again on release, so being pressed while interactable is not enough.
    b->interactable = false;
    game->session().up();
    game->frames(1);
    EXPECT_TRUE(taps().empty());
}

TEST_F(TapTest, ButtonOnADestroyedOrSwitchedOffObjectIsNotPressed) {
    start({probe_with("b", {0, 0}, {button()}), probe_with("c", {3, 0}, {button()})});
    game->session().down({0, 0});
    game->frames(1);
    // The press is still held when the object is marked. The release must find that out before it
    // calls anything.
    game->engine().destroy(game->find("b"));
    game->session().up();
    game->frames(1);
    game->find("c")->set_active(false);
    tap({3, 0});
    EXPECT_TRUE(taps().empty());
}

TEST_F(TapTest, ButtonMethodsBindByNameToTheTarget) {
    json timeline = {
        {"id", "tl"}, {"name", "tl"}, {"components", {{{"type", "Timeline"}, {"label", "t"}, {"first", 100}}}}};
    // A target names another object by its id. Without one, the button looks for the method on its
    // own object, as "own" does.
    start({probe_with("other", {5, 0}, json::array()), timeline, probe_with("own", {0, 0}, {button()}),
           probe_with("far", {-3, 0}, {button({{"target", "other"}})}),
           probe_with("seq", {3, 0}, {button({{"target", "tl"}, {"method", "Once"}})})});
    ASSERT_TRUE(game->errors().empty()) << game->errors()[0];
    tap({0, 0});
    tap({-3, 0});
    // Compared as a difference, since the Timeline may have sequences of its own running already.
    const std::size_t before = game->engine().running_sequences();
    tap({3, 0});  // a sequence method starts on its behaviour
    EXPECT_EQ(taps(), (Log{"own:Ping", "other:Ping", "t:once"}));
    EXPECT_EQ(game->engine().running_sequences(), before + 1);
    EXPECT_EQ(game->get<Probe>("own")->pings, 1);
    EXPECT_EQ(game->get<Probe>("other")->pings, 1);
}

TEST_F(TapTest, ButtonWhoseTargetIsGoneCallsNothing) {
    // The button's own object has a Probe with Ping too. A target that was given and has gone must
    // not fall back to it.
    start({probe_with("other", {5, 0}, json::array()), probe_with("far", {0, 0}, {button({{"target", "other"}})})});
    game->engine().destroy(game->find("other"));
    game->frames(1);
    tap({0, 0});  // not the button's own Probe either
    EXPECT_TRUE(taps().empty());
}

TEST_F(TapTest, UnknownMethodIsReportedOnceAtWake) {
    start({probe_with("other", {5, 0}, json::array()),
           {{"name", "menu"}, {"components", {button({{"target", "other"}, {"method", "Pnig"}})}}}});
    // The error is there before any frame or tap. It lists the methods on offer and names the
    // object that holds the button, not the target.
    EXPECT_EQ(game->errors(), (std::vector<std::string>{
                                  "content/scenes/Main.json: object \"menu\": Button.method: expected a method that a "
                                  "component of \"other\" offers (Probe.Ping), got \"Pnig\""}));
    // Tapping neither calls anything nor adds a second report.
    tap({0, 0});
    EXPECT_TRUE(taps().empty());
    EXPECT_EQ(game->errors().size(), 1u);
    // The content check finds the same without waking anything.
    EXPECT_EQ(check_content(fixture.root(), test_registry()), game->errors());
}

TEST_F(TapTest, HoverFollowsTheMouseButNotALiftedFinger) {
    start({probe_with("b", {0, 0}, {button()})});
    auto* b = game->get<Button>("b");
    game->session().move({0, 0});
    game->frames(1);
    EXPECT_TRUE(b->hovered());
    EXPECT_EQ(b->look(), Button::Look::Normal);
    game->session().move({3, 0});
    game->frames(1);
    EXPECT_FALSE(b->hovered());
    Input& in = game->engine().input();
    // Input takes pixels, while the session takes world points, so the point is converted before
    // it is used directly.
    const Vec2 px = game->session().to_screen({0, 0});
    in.finger_down(4, px);
    game->frames(1);
    EXPECT_TRUE(b->hovered());
    in.finger_up(4, px);
    game->frames(1);
    // The pointer stays where the finger was lifted, so its place alone does not tell. Only a
    // mouse, or a finger still down, counts as hovering.
    EXPECT_FALSE(b->hovered());
    EXPECT_EQ(taps(), (Log{"b:Ping"}));
}

TEST_F(TapTest, SessionTapAimsAtTheButtonOrAreaCentre) {
    // Hit boxes off the object's own position, on a turned and scaled object.
    start(
        {probe_with("a", {-3, 0}, {area({{"size", {0.4, 0.4}}, {"offset", {1, 0}}})}, {{"rotation", 90}, {"scale", 2}}),
         probe_with("b", {3, 0}, {button({{"size", {0.4, 0.4}}, {"offset", {0, -1}}})})});
    // The offset (1, 0) is doubled and turned by 90 degrees to (0, 2), so the area of "a" is
    // centred on (-3, 2) with sides of 0.8. The button of "b" is centred on (3, -1). A tap on
    // either object's own position would miss.
    EXPECT_TRUE(game->session().tap("a"));
    EXPECT_TRUE(game->session().tap("b"));
    // An unknown name gives false and sends no press, so the log below holds only the first two.
    EXPECT_FALSE(game->session().tap("nobody"));
    EXPECT_EQ(taps(), (Log{"a:tap_down", "a:tap", "b:Ping"}));
}

}  // namespace
