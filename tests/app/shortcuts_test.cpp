// The keyboard's shortcuts on the shipped content: each does what a click does, under the
// same rules, and the mouse alone stays enough.

#include "core/god.h"
#include "core/level_fixture.h"
#include "platform/audio/audio.h"
#include "platform/graphics/sprite.h"
#include "platform/input/input.h"
#include "platform/preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace nk;
using namespace nk::test;
namespace fs = std::filesystem;

namespace {

// A missing object, an inactive one and one waiting to be destroyed all count as not live, so a
// false result does not tell which of these it was.
bool live(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return o && o->active() && !o->pending_destroy();
}

void key(TestGame& game, Key k) {
    // One frame runs after the press so that its effect is there when the caller checks. No
    // release is sent.
    game.engine().input().key_down(k);
    game.frames(1);
}

// Level 7 of the second block, behind its tap-to-start filter.
std::unique_ptr<TestGame> level_seven() {
    auto game = std::make_unique<TestGame>(
        shipped_content(), std::map<std::string, int>{{"begin", 1}, {"level", 6}, {"points", 40}, {"wepid", 1}});
    game->start(7);
    game->seconds(0.6);
    return game;
}

}  // namespace

TEST(ShortcutsTest, SpaceOrEnterStartsTheLevelAsATapDoes) {
    for (Key k : {Key::Space, Key::Enter}) {
        // Each key gets a fresh game, since a level already started by the first key would prove
        // nothing about the second.
        auto game = level_seven();
        EXPECT_FALSE(god_of(*game).allow);
        key(*game, Key::R);  // not a start: the filter waits for a tap
        key(*game, k);
        EXPECT_TRUE(god_of(*game).allow);
    }
}

TEST(ShortcutsTest, EscapeOpensTheLevelMenuAndClosesItAgain) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    key(*game, Key::Escape);
    EXPECT_TRUE(live(*game, "Menu Panel"));
    // Play is checked along with the panel, both on opening and on closing: a panel that vanished
    // without giving play back would leave the level stuck.
    EXPECT_FALSE(god_of(*game).allow);
    game->seconds(0.3);
    key(*game, Key::Escape);
    game->seconds(0.1);
    EXPECT_FALSE(live(*game, "Menu Panel"));
    EXPECT_TRUE(god_of(*game).allow);

    // From the options sheet too, and from a question it steps back first.
    key(*game, Key::Escape);
    game->seconds(0.3);
    ASSERT_TRUE(game->session().tap("Quit Link"));
    game->seconds(0.3);
    ASSERT_TRUE(live(*game, "Quit"));
    key(*game, Key::Escape);
    game->seconds(0.3);
    // The first Escape takes away only the question and brings back the main sheet; it needs the
    // second to close the panel.
    EXPECT_FALSE(live(*game, "Quit"));
    EXPECT_TRUE(live(*game, "Main"));
    key(*game, Key::Escape);
    game->seconds(0.1);
    EXPECT_FALSE(live(*game, "Menu Panel"));
    // Stepping back out of the question must not count as a yes.
    EXPECT_FALSE(game->engine().quit_requested());
}

TEST(ShortcutsTest, EscapeDoesNotOpenTheMenuBehindTapToStart) {
    // The menu button shows only once the level has started; a menu opened behind the
    // filter would let the next tap start play under it, and the one after throw.
    auto game = level_seven();
    key(*game, Key::Escape);
    game->seconds(0.3);
    EXPECT_FALSE(live(*game, "Menu Panel"));
    EXPECT_FALSE(god_of(*game).allow);
    // The same key is tried again after the start, which shows that the filter was the reason for
    // the refusal and not a dead key.
    key(*game, Key::Space);
    game->seconds(0.5);
    key(*game, Key::Escape);
    EXPECT_TRUE(live(*game, "Menu Panel"));
    EXPECT_FALSE(god_of(*game).allow);
}

TEST(ShortcutsTest, RAsksForTheRetryAsTheReplayButtonDoes) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    // Not from behind the open menu.
    key(*game, Key::Escape);
    game->seconds(0.3);
    key(*game, Key::R);
    // Both the pending load and the counter are checked, so a retry that was merely delayed or
    // already counted would fail here.
    EXPECT_FALSE(game->engine().load_pending());
    EXPECT_EQ(game->run().strivecounter, 0);
    key(*game, Key::Escape);
    game->seconds(0.3);

    key(*game, Key::R);
    // Play stops in the frame of the key press, well before the load itself.
    EXPECT_FALSE(god_of(*game).allow);
    const double waited = run_until_load(*game, 3.0);
    // The helper has already run one frame by the time the wait is measured; from 1.45 to 1.55
    // seconds passes.
    EXPECT_NEAR(waited, 1.5, 0.05);
    EXPECT_EQ(game->loads().back(), (std::pair<int, std::string>{6, "6"}));
    EXPECT_EQ(game->run().strivecounter, 1);
}

TEST(ShortcutsTest, QuitAsksInTheLevelMenuAndEndsAtOnceOnTheTitleScreen) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    key(*game, Key::Escape);
    game->seconds(0.3);
    ASSERT_TRUE(game->session().tap("Quit Link"));
    game->seconds(0.3);
    // The link only opens the question; the request to quit must wait for the yes.
    EXPECT_FALSE(game->engine().quit_requested());
    ASSERT_TRUE(game->session().tap("Yes Button"));
    EXPECT_TRUE(game->engine().quit_requested());
    // Quitting saves nothing of its own: the block is unfinished.
    EXPECT_TRUE(game->recorder().of_kind("save").empty());

    // A second game is needed because the first has already asked to quit. Here a single tap is
    // enough, with no question between.
    TestGame title(shipped_content(), {{"begin", 1}, {"level", 6}});
    title.start("s1");
    title.frames(2);
    ASSERT_TRUE(title.session().tap("Quit Button"));
    EXPECT_TRUE(title.engine().quit_requested());
}

TEST(ShortcutsTest, EscapeLeavesTheShopEndingAndEpisodeScreensByTheirWayBack) {
    struct Case {
        const char* scene;
        int wait_frames;
        const char* lands_in;
    };
    // Each row names the scene to leave, the frames to let pass before the key, and the scene
    // expected next. The game is rebuilt for every row, so a load from one cannot satisfy another.
    for (const Case& c : {Case{"Armor Shop", 60, "11"}, Case{"Ending", 30, "Episodes"}, Case{"Episodes", 30, "s1"}}) {
        // Puts the scene's name into the message of a failing check, which would otherwise not
        // tell the rows apart.
        SCOPED_TRACE(c.scene);
        TestGame game(shipped_content(), {{"begin", 1}, {"level", 11}, {"points", 40}, {"wepid", 1}});
        game.start(c.scene);
        game.frames(c.wait_frames);
        key(game, Key::Escape);
        run_until_load(game, 3.0);
        EXPECT_EQ(game.loads().back().second, c.lands_in);
    }
}

TEST(ShortcutsTest, AGivenUpTryIsToldOnTheShippedCurtain) {
    auto game = level_seven();
    key(*game, Key::Space);
    game->seconds(0.5);
    // The retry test sees one R take this counter from 0 to 1, so starting from 1 makes this the
    // second try given up.
    game->run().strivecounter = 1;
    key(*game, Key::R);
    // This falls inside the roughly 1.5 seconds between the key and the load, while the curtain
    // can still be read.
    game->seconds(0.9);
    EXPECT_EQ(text_of(*game, "Reason"), "Try given up");
    EXPECT_EQ(text_of(*game, "Block"), "Last try of this block next: one more miss sends you back a block");
}

TEST(SettingsSheetTest, VolumesAndAimAidChangeAtOnceAndAreThereAfterARestart) {
    FixtureContent fixture;  // only for its fresh folder
    const fs::path file = fixture.root() / "preferences.json";
    {
        // Declared before the session that is given its address, so it is destroyed after it. The
        // path lies outside this block, so the file can be read again once both are gone.
        Preferences prefs(file);
        SessionConfig config;
        config.content = shipped_content();
        config.settings = {{"begin", 1}, {"level", 1}, {"points", 10}, {"wepid", 1}};
        config.preferences = &prefs;
        Session session(std::move(config));
        ASSERT_TRUE(session.engine().start_scene(1));
        session.seconds(0.6);
        session.engine().input().key_down(Key::Space);
        session.seconds(0.5);
        session.engine().input().key_down(Key::Escape);
        session.seconds(0.3);
        // The settings are reached through the options, so the order of these taps matters, and a
        // failed one ends the test.
        for (const char* step : {"Options Button", "Settings Link"}) {
            ASSERT_TRUE(session.tap(step)) << step;
            session.seconds(0.3);
        }
        // A press at the object found by its path, as a click there would be.
        auto press = [&](const std::string& path) {
            // A path is needed because the name alone is ambiguous: both Music and Effects have a
            // button called Less.
            Object* o = session.find_path(path, true);
            if (!o) return false;
            session.down(tap_point(*o));
            // The frame between press and release lets the game see the two as separate events;
            // the one after the release lets the button's effect show.
            session.frames(1);
            session.up();
            session.frames(1);
            return true;
        };
        Object* music = session.find_path("Settings/Music/Value", true);
        ASSERT_TRUE(music);
        EXPECT_EQ(music->get<Text>()->text, "10");
        // The ambient track plays under the music volume, a click under the effects'.
        const auto& voices = session.engine().audio().recorder().voices();
        auto level_of = [&](const std::string& clip) {
            for (const auto& v : voices)
                if (v.clip == clip) return v.volume;
            // A clip with no voice gives -1, below any real volume, so the larger of two results
            // belongs to the ambient track that plays. With neither playing, the check for a
            // positive level fails.
            return -1.0f;
        };
        const float music_before = std::max(level_of("ambient1"), level_of("ambient2"));
        ASSERT_GT(music_before, 0.0f);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(press("Settings/Music/Less"));
        EXPECT_EQ(music->get<Text>()->text, "7");
        // Three presses take the setting from 10 to 7, so a track already playing must drop to
        // seven tenths: 0.5 would become 0.35.
        EXPECT_NEAR(std::max(level_of("ambient1"), level_of("ambient2")), music_before * 0.7f, 1e-5);
        ASSERT_TRUE(press("Settings/Effects/Less"));

        // The hand is checked before the switch as well, so that its absence afterwards can be put
        // down to the switch.
        EXPECT_TRUE(session.find_path("First Steps/Hand", false)->active());
        ASSERT_TRUE(press("Settings/Aim aid/Value"));
        session.frames(1);
        EXPECT_EQ(session.find_path("Settings/Aim aid/Value", true)->get<Text>()->text, "Off");
        EXPECT_FALSE(session.find_path("First Steps/Hand", false)->active());
        // The result of this press is checked only through the file, where fullscreen must read
        // true although a fresh file has it false.
        ASSERT_TRUE(press("Settings/Screen/Value"));

        // Esc steps back from the settings to the options.
        session.engine().input().key_down(Key::Escape);
        session.seconds(0.3);
        EXPECT_TRUE(session.find_path("Options", true));
    }
    // A new object on the same file stands in for the restart. Three steps down from 10 give 7 for
    // music, and one step gives 9 for effects.
    Preferences again(file);
    EXPECT_EQ(again.music_volume(), 7);
    EXPECT_EQ(again.effects_volume(), 9);
    EXPECT_FALSE(again.aim_aid());
    EXPECT_TRUE(again.fullscreen());
}

TEST(PreferencesTest, AFreshFileHasFullVolumesTheAimAidAndNoWindowPlace) {
    FixtureContent fixture;
    Preferences p(fixture.root() / "preferences.json");
    EXPECT_EQ(p.music_volume(), Preferences::kMaxVolume);
    EXPECT_EQ(p.effects_volume(), Preferences::kMaxVolume);
    EXPECT_TRUE(p.aim_aid());
    EXPECT_FALSE(p.fullscreen());
    EXPECT_FALSE(p.window_place());
    p.set_music_volume(25);  // out of range is held at the ends
    p.set_effects_volume(-3);
    EXPECT_EQ(p.music_volume(), Preferences::kMaxVolume);
    EXPECT_EQ(p.effects_volume(), 0);
    p.set_window_place({10, 20, 100, 100});  // smaller than any window the game opens
    // The place that is too small is dropped, not enlarged to fit, so there is still no value.
    EXPECT_FALSE(p.window_place());
    p.set_window_place({10, 20, 1600, 900});
    // This ends the test on failure, because the next line reads through the value and needs one
    // to be there.
    ASSERT_TRUE(p.window_place());
    EXPECT_EQ(p.window_place()->width, 1600);
}

TEST(SettingsSheetTest, TheTitleScreenOpensTheSameSettingsAndEscapeClosesThem) {
    TestGame game(shipped_content(), {{"begin", 1}, {"level", 6}});
    game.start("s1");
    game.frames(2);
    ASSERT_TRUE(game.session().tap("Settings Button"));
    game.seconds(0.3);
    ASSERT_TRUE(live(game, "Settings Panel"));
    // The title screen's sheet sits under its own panel name, so the path differs from the one
    // used inside a level.
    Object* less = game.session().find_path("Settings Panel/Music/Less", true);
    ASSERT_TRUE(less);
    game.session().down(tap_point(*less));
    game.frames(1);
    game.session().up();
    game.frames(1);
    // The stored value and the text are checked separately: one press must take both from 10 to 9.
    EXPECT_EQ(game.engine().preferences().music_volume(), 9);
    EXPECT_EQ(game.session().find_path("Settings Panel/Music/Value", true)->get<Text>()->text, "9");
    key(game, Key::Escape);
    game.seconds(0.3);
    EXPECT_FALSE(live(game, "Settings Panel"));
}
