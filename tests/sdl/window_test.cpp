// The window and its loop on SDL's offscreen video driver: focus, minimising, fullscreen
// keys, the screen the game reads and art drawn again after a resize.

#include "platform/audio/audio.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/game_loop.h"
#include "platform/sdl/window.h"
#include "sdl/sdl_env.h"
#include "support/fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Every test gets an open window, a running one-scene game and an audio device, but no loop: the
// test opens that itself with open_loop, then queues events and takes turns with step.
class WindowLoopTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves the members after it null, and TearDown runs all the same.
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        std::string error;
        window = Window::open(WindowOptions{}, error);
        ASSERT_TRUE(window) << error;
        fixture.file(
            "art/dot.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="1 1" data-pivot="0.5 0.5">)"
            // A disc, not a plain square: plain colours are filled, never rasterised.
            R"(<circle cx="5" cy="5" r="5" fill="#00ff00"/></svg>)");
        game = TestGame::with_scene(
            fixture, json{{"objects",
                           {{{"name", "Main Camera"},
                             {"position", {0, 0, -10}},
                             {"components", {{{"type", "Camera"}, {"size", 5}}}}},
                            {{"name", "dot"}, {"components", {{{"type", "Sprite"}, {"art", "dot"}}}}}}}});
        ASSERT_TRUE(game);
        // The test, the engine's audio and the loop work on this one device, so the tests can read
        // from it whether the loop has muted the sound.
        device = std::make_shared<AudioDevice>();
        game->engine().audio().set_sink(device);
        // Pumping first moves waiting system events into SDL's queue, where the flush can reach
        // them. Left there, a focus or size event from the opening would be handled in a test's
        // first turn.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own opening events
    }
    // Users go before what they use: the loop holds on to window, engine and device, the audio
    // lets go of its sink before the device is dropped, and the window closes while SDL is still
    // up. The check on game covers a SetUp that stopped early.
    void TearDown() override {
        loop.reset();
        if (game) game->engine().audio().set_sink(nullptr);
        device.reset();
        game.reset();
        window.reset();
        SDL_Quit();
    }
    GameLoop& open_loop(bool mute = false) {
        // A second call replaces the loop, and a reference from the first is then dangling.
        loop = std::make_unique<GameLoop>(*window, game->engine(), game->engine().content(), device, mute);
        return *loop;
    }

    // Only queues the event; it takes effect in the next step.
    void send_window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(window->sdl_window());
        SDL_PushEvent(&e);
    }
    // Queues a whole key press, down and then up, with the repeat flag left at 0 so that it counts
    // as a fresh press.
    void send_key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(window->sdl_window());
            e.key.keysym.sym = key;
            e.key.keysym.mod = mod;
            SDL_PushEvent(&e);
        }
    }
    double game_time() { return game->engine().clock().time(); }
    // A turn after a moment, so real time has passed.
    bool step() {
        SDL_Delay(2);
        // False means the loop is to end, as after SDL_QUIT.
        return loop->step(0);
    }

    // These members are set while the fixture is built, before SetUp starts SDL, which reads them.
    // They are restored when the fixture is destroyed, after SDL_Quit in TearDown.
    ScopedEnv video{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
    // GL drivers would load a whole graphics stack, whose leaks the sanitizers report: the
    // software renderer, and the window's surface copied without a GL texture.
    ScopedEnv render{"SDL_RENDER_DRIVER", "software"};
    ScopedEnv framebuffer{"SDL_FRAMEBUFFER_ACCELERATION", "0"};
    std::unique_ptr<Window> window;
    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
    std::shared_ptr<AudioDevice> device;
    std::unique_ptr<GameLoop> loop;
};

}  // namespace

// All three pairs run on the same loop, so each one also needs the pair before it to have come
// back fully.
TEST_F(WindowLoopTest, LosingFocusOrMinimisingFreezesTheGameAndSilencesIt) {
    struct Case {
        Uint8 away, back;
    };
    const Case cases[] = {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                          {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                          {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}};
    GameLoop& l = open_loop();
    ASSERT_TRUE(step());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.away));
        double before = game_time();
        ASSERT_TRUE(step());
        EXPECT_GT(game_time(), before) << "running";
        EXPECT_FALSE(device->muted());

        send_window_event(c.away);
        ASSERT_TRUE(step());
        EXPECT_TRUE(l.suspended());
        EXPECT_TRUE(device->muted());
        // Read only after the turn that handled the event, so whatever that turn did to the clock
        // does not disturb the comparison below.
        before = game_time();
        // The frame number is compared as well, since a frame run with a time step of zero would
        // not show in the time.
        const long long frame = game->engine().clock().frame();
        // Each turn waits 2 ms, so at least 6 ms of real time pass while the game clock must not
        // move.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(step());
        EXPECT_EQ(game_time(), before) << "the game clock stands still";
        EXPECT_EQ(game->engine().clock().frame(), frame) << "no frames run";

        send_window_event(c.back);
        ASSERT_TRUE(step());
        EXPECT_FALSE(l.suspended());
        EXPECT_FALSE(device->muted());
        EXPECT_GT(game_time(), before);
        EXPECT_LT(game_time() - before, 0.05) << "the time away is not game time";
    }
}

// Coming back must restore the mute the loop was opened with, not simply switch sound on. The
// device's mute is also kept apart from the engine's paused state, which stays false throughout.
TEST_F(WindowLoopTest, MuteStaysOnWhenTheWindowComesBack) {
    open_loop(true);
    ASSERT_TRUE(step());
    EXPECT_TRUE(device->muted());
    // Both events wait in the queue and are handled in order within the single step that follows.
    send_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    send_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(step());
    EXPECT_TRUE(device->muted());
    EXPECT_FALSE(game->engine().audio().paused()) << "the game's own sound toggle is left alone";
}

TEST_F(WindowLoopTest, FullscreenKeysToggleAndAreNotPassedOn) {
    EXPECT_FALSE(window->fullscreen());
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        bool toggles;
    };
    const Case cases[] = {{SDLK_F11, KMOD_NONE, true},
                          {SDLK_RETURN, KMOD_LALT, true},
                          {SDLK_KP_ENTER, KMOD_RALT, true},
                          {SDLK_RETURN, KMOD_NONE, false},
                          {SDLK_a, KMOD_LALT, false}};
    // The window is asked directly here, without the loop. The result of handle says whether the
    // event was used up; for a toggling key that includes the release, or the game would see a key
    // come up that never went down.
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        const bool was = window->fullscreen();
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.keysym.sym = c.key;
        down.key.keysym.mod = c.mod;
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        EXPECT_EQ(window->handle(down), c.toggles) << "used up here";
        EXPECT_EQ(window->handle(up), c.toggles);
        // Each row starts from the state the last one left, so the three toggling rows switch
        // fullscreen on, off and on again.
        EXPECT_EQ(window->fullscreen(), c.toggles ? !was : was);
    }
    // Held down, the key repeats: that is not another toggle.
    const bool was = window->fullscreen();
    // The repeat is still used up although it changes nothing, so the game does not see the held
    // key either.
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.sym = SDLK_F11;
    repeat.key.repeat = 1;
    EXPECT_TRUE(window->handle(repeat));
    EXPECT_EQ(window->fullscreen(), was);

    // Through the loop.
    open_loop();
    // The rows above leave the window fullscreen, so this press takes it back to a plain window.
    send_key(SDLK_F11);
    ASSERT_TRUE(step());
    EXPECT_EQ(window->fullscreen(), !was);
}

TEST_F(WindowLoopTest, TheGameReadsTheDrawableAreaAndArtIsDrawnAgainAfterAResize) {
    GameLoop& l = open_loop();
    ASSERT_TRUE(step());
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(window->renderer(), &w, &h);
    EXPECT_EQ(game->engine().screen().width, w);
    EXPECT_EQ(game->engine().screen().height, h);
    // The size that default WindowOptions give.
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_GT(game->engine().screen().dpi, 0.0f);
    // A running count of drawings made from SVG. The disc is the only art in the scene, so the
    // first turn brings it to 1.
    const int rasterised = l.renderer().art().rasterised();
    EXPECT_EQ(rasterised, 1);

    // The height drops from 720 to 500, so the disc covers a different number of pixels and its
    // old picture no longer fits. One more drawing is expected, and none in the turn after, when
    // the size stays the same.
    SDL_SetWindowSize(window->sdl_window(), 1000, 500);
    ASSERT_TRUE(step());
    SDL_GetRendererOutputSize(window->renderer(), &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(game->engine().screen().width, 1000);
    EXPECT_EQ(game->engine().screen().height, 500);
    EXPECT_EQ(l.renderer().art().rasterised(), rasterised + 1) << "sharp art for the new size";
    ASSERT_TRUE(step());
    EXPECT_EQ(l.renderer().art().rasterised(), rasterised + 1) << "and only once";
}

// The quit event makes the very turn that handles it return false.
TEST_F(WindowLoopTest, ClosingTheWindowEndsTheLoop) {
    open_loop();
    ASSERT_TRUE(step());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(step());
}

// A believable report is used as it is: 220 stays 220 although the drawable is twice as wide as
// the window. Otherwise the result is 96 times drawable width over window width, as in 96 * 1280 /
// 640 = 192. Reports of 10 and 5000 are turned down just like 0.
TEST(WindowTest, PixelDensityIsTheDisplaysOrADefaultPerPoint) {
    struct Case {
        float reported;
        int window_width, drawable_width;
        float expected;
    };
    const Case cases[] = {
        {110.0f, 1280, 1280, 110.0f}, {220.0f, 640, 1280, 220.0f},  // hardware reports count real pixels
        {0.0f, 1280, 1280, 96.0f},  // no report
        {0.0f, 640, 1280, 192.0f},  // no report on a double-density display
        {5000.0f, 1280, 1280, 96.0f},  // nonsense
        {10.0f, 1280, 1280, 96.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Window::pixel_density(c.reported, c.window_width, c.drawable_width), c.expected)
            << c.reported << " " << c.window_width << " " << c.drawable_width;
}
