/*
 * Builds SDL events by hand, passes them through feed_event into the engine's Input and checks the
 * touches, keys and taps that come out. Mouse positions start as window points and finger
 * positions as fractions of the window; both end as drawable pixels counted from the bottom left.
 * The result of feed_event tells whether the event was used, while its effect on Input is read
 * after the next frame. The last tests follow a click all the way to a TapArea in a scene.
 */
#include "platform/input/input.h"
#include "platform/sdl/events.h"
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// A HiDPI window: 640x360 points drawn on 1280x720 pixels.
const WindowMetrics kRetina{640, 360, 1280, 720};

// The which field names the mouse. SDL_TOUCH_MOUSEID there marks an event that SDL made from a
// touch.
SDL_Event mouse_button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouse_motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Here x and y run from 0 to 1 across the window, not in points. A device of SDL_MOUSE_TOUCHID
// marks a finger made from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

class SdlEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook log is shared by the tests in this process, so entries of an earlier one are
        // dropped first.
        hook_log().clear();
        game = TestGame::with_scene(fixture, {{"objects", json::array()}});
    }
    Input& input() { return game->engine().input(); }
    bool feed(const SDL_Event& e, const WindowMetrics& m = kRetina) { return feed_event(input(), e, m); }

    // Declared before the game, so it is destroyed after it.
    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
};

}  // namespace

TEST(SdlEventsMapping, WindowPointsBecomeDrawablePixelsFromTheBottomLeft) {
    struct Case {
        WindowMetrics m;
        Vec2 window, screen;
    };
    // A point maps to its centre times the pixel density, with y turned over. In the last case the
    // density is 1.5: x is 500.5 * 1.5 = 750.75 and y is 750 - 250.5 * 1.5 = 374.25.
    const Case cases[] = {
        {{800, 600, 800, 600}, {10, 20}, {10.5f, 579.5f}},
        {kRetina, {0, 0}, {1, 719}},  // top-left point: its 2x2 pixels' centre
        {kRetina, {639, 359}, {1279, 1}},  // bottom-right point
        {{1000, 500, 1500, 750}, {500, 250}, {750.75f, 374.25f}},  // fractional density
    };
    for (const Case& c : cases) {
        const Vec2 s = window_to_screen(c.window, c.m);
        EXPECT_FLOAT_EQ(s.x, c.screen.x) << c.window.x << "," << c.window.y;
        EXPECT_FLOAT_EQ(s.y, c.screen.y) << c.window.x << "," << c.window.y;
    }
    // Fingers get no half-point shift, since their position is already continuous: 0.25 * 1280 =
    // 320 and (1 - 0.25) * 720 = 540.
    EXPECT_EQ(touch_to_screen(0.25f, 0.25f, kRetina), (Vec2{320, 540}));
    EXPECT_EQ(touch_to_screen(0.0f, 1.0f, kRetina), (Vec2{0, 0}));
}

TEST(SdlEventsMapping, HintsKeepMouseAndTouchApart) {
    set_input_hints();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
}

TEST_F(SdlEventsTest, LeftMouseButtonAndMotionBecomeTheMouseTouch) {
    EXPECT_TRUE(feed(mouse_button(SDL_MOUSEBUTTONDOWN, 100, 50)));
    game->frames(1);
    ASSERT_EQ(input().touch_count(), 1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Began);
    // 100.5 * 2 = 201 across and 720 - 50.5 * 2 = 619 up.
    EXPECT_EQ(input().touch(0).position, (Vec2{201, 619}));
    EXPECT_TRUE(feed(mouse_motion(110, 50)));
    game->frames(1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Moved);
    // Ten window points are twenty pixels; the delta is in pixels too.
    EXPECT_EQ(input().touch(0).delta, (Vec2{20, 0}));
    EXPECT_TRUE(feed(mouse_button(SDL_MOUSEBUTTONUP, 110, 50)));
    game->frames(1);
    EXPECT_TRUE(input().released());
}

// Each event here must be refused by feed_event and also leave no trace in Input after a frame.
TEST_F(SdlEventsTest, OtherButtonsAndMouseEventsMadeFromTouchAreDropped) {
    EXPECT_FALSE(feed(mouse_button(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_RIGHT)));
    EXPECT_FALSE(feed(mouse_button(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(feed(mouse_motion(120, 50, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(feed(finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)));
    EXPECT_FALSE(feed(window_event(SDL_WINDOWEVENT_MOVED)));
    game->frames(1);
    EXPECT_EQ(input().touch_count(), 0);
    EXPECT_FALSE(input().pressed());
}

TEST_F(SdlEventsTest, OneTouchGestureGivesOneTouchEvenWithItsMirroredMouse) {
    // What SDL sends for a finger when touch-to-mouse is left on: the finger and a copy.
    feed(finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
    // The copy sits on the finger's own point, 0.25 of 640 by 0.25 of 360. If it were taken, there
    // would be a second touch.
    feed(mouse_button(SDL_MOUSEBUTTONDOWN, 160, 90, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    game->frames(1);
    ASSERT_EQ(input().touch_count(), 1);
    // This is the finger's position; the mouse copy would have given (321, 539).
    EXPECT_EQ(input().touch(0).position, (Vec2{320, 540}));
    feed(finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f));
    feed(mouse_motion(320, 90, SDL_TOUCH_MOUSEID));
    game->frames(1);
    EXPECT_EQ(input().touch(0).position, (Vec2{640, 540}));
    feed(finger(SDL_FINGERUP, 7, 0.5f, 0.25f));
    feed(mouse_button(SDL_MOUSEBUTTONUP, 320, 90, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    game->frames(1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input().released());
    // An ended touch stays listed for one frame so that the game can see its last phase, then
    // goes.
    game->frames(1);
    EXPECT_EQ(input().touch_count(), 0);
}

TEST_F(SdlEventsTest, LosingFocusOrGoingAwayCancelsEveryTouch) {
    // The second round uses the same finger ids again, so it also shows that a cancelled finger
    // can start anew.
    for (const SDL_Event& away : {window_event(SDL_WINDOWEVENT_FOCUS_LOST), window_event(SDL_WINDOWEVENT_MINIMIZED)}) {
        feed(finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
        feed(finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
        game->frames(1);
        EXPECT_TRUE(feed(away));
        game->frames(1);
        // Cancelled touches are still listed for this frame, though the pointer no longer counts
        // as down.
        ASSERT_EQ(input().touch_count(), 2);
        EXPECT_EQ(input().touch(0).phase, TouchPhase::Canceled);
        EXPECT_EQ(input().touch(1).phase, TouchPhase::Canceled);
        EXPECT_FALSE(input().pointer_down());
        game->frames(1);
        EXPECT_EQ(input().touch_count(), 0);
    }
}

TEST_F(SdlEventsTest, TheGamesKeysArriveOncePerPressAndOthersPassBy) {
    auto key = [](SDL_Keycode sym, Uint8 repeat = 0, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    };
    struct Case {
        SDL_Event event;
        std::optional<Key> becomes;
    };
    // Both Enter keys become the same key. An auto-repeat, R held with Ctrl and a key the game
    // does not use are all refused.
    const Case cases[] = {{key(SDLK_ESCAPE), Key::Escape},
                          {key(SDLK_SPACE), Key::Space},
                          {key(SDLK_RETURN), Key::Enter},
                          {key(SDLK_KP_ENTER), Key::Enter},
                          {key(SDLK_r), Key::R},
                          {key(SDLK_ESCAPE, 1), std::nullopt},
                          {key(SDLK_r, 0, KMOD_LCTRL), std::nullopt},
                          {key(SDLK_a), std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.event.key.keysym.sym));
        EXPECT_EQ(feed(c.event), c.becomes.has_value());
        game->frames(1);
        // An empty optional equals no key, so for a refused event this expects all four to be
        // unpressed.
        for (Key k : {Key::Escape, Key::Space, Key::Enter, Key::R}) EXPECT_EQ(input().key_pressed(k), c.becomes == k);
        game->frames(1);
        EXPECT_FALSE(c.becomes && input().key_pressed(*c.becomes));  // one frame only
    }
}

TEST(SdlEventsTap, MouseClickInAHiDpiWindowTapsTheAreaUnderIt) {
    hook_log().clear();
    FixtureContent fixture;
    // Default view on 1280x720: 72 pixels per unit; (2, 1) is pixel (784, 432), window point (392, 144).
    json a = {{"name", "a"},
              {"position", {2, 1}},
              {"components", {{{"type", "Probe"}, {"label", "a"}}, {{"type", "TapArea"}, {"size", {0.1, 0.1}}}}}};
    auto game = TestGame::with_scene(fixture, {{"objects", {a}}});
    Input& in = game->engine().input();
    // The click lands on pixel (785, 431) from the bottom left, one pixel off the object's centre
    // at (784, 432) on each axis: about 0.014 units, well within the area.
    feed_event(in, mouse_button(SDL_MOUSEBUTTONDOWN, 392, 144), kRetina);
    game->frames(1);
    feed_event(in, mouse_button(SDL_MOUSEBUTTONUP, 392, 144), kRetina);
    game->frames(1);
    // Read as drawable pixels, the same point would land units away and miss.
    EXPECT_EQ(hook_log(), (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:tap_down", "a:tap"}));
}

// A 3:1 HiDPI window shows a 2.2:1 view between bands: 1080x360 points on 2160x720 pixels,
// the view 1584 pixels wide from x 288, 72 pixels a unit. (2, 1) is pixel (1224, 288),
// window point (612, 144).
TEST(SdlEventsTap, ClicksGoThroughTheLetterbox) {
    // Twice as many pixels as points on both axes; the screen set below has to match these pixels.
    const WindowMetrics wide{1080, 360, 2160, 720};
    struct Case {
        int x, y;
        bool hits;
    };
    // At 652 the click is at pixel 1305, some 80 pixels or 1.1 units right of the object. At 100
    // it is at pixel 201, inside the left band that ends at 288.
    const Case cases[] = {{612, 144, true}, {652, 144, false}, {100, 144, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Each case starts its own scene, and a tap left from the case before would count as a
        // hit.
        hook_log().clear();
        FixtureContent fixture;
        json camera = {
            {"name", "Main Camera"}, {"position", {0, 0, -10}}, {"components", {{{"type", "Camera"}, {"size", 5}}}}};
        json a = {{"name", "a"},
                  {"position", {2, 1}},
                  {"components", {{{"type", "Probe"}, {"label", "a"}}, {{"type", "TapArea"}, {"size", {0.2, 0.2}}}}}};
        auto game = TestGame::with_scene(fixture, {{"objects", {camera, a}}});
        game->engine().screen() = Screen{2160, 720, 96.0f};
        Input& in = game->engine().input();
        feed_event(in, mouse_button(SDL_MOUSEBUTTONDOWN, c.x, c.y), wide);
        game->frames(1);
        feed_event(in, mouse_button(SDL_MOUSEBUTTONUP, c.x, c.y), wide);
        game->frames(1);
        // The log also holds the object's start-up hooks, so the tap is searched for rather than
        // compared with the whole list.
        const bool tapped = std::find(hook_log().begin(), hook_log().end(), "a:tap") != hook_log().end();
        EXPECT_EQ(tapped, c.hits);
    }
}
