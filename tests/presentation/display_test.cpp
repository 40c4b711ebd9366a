#include "platform/camera.h"
#include "platform/clock.h"
#include "presentation/display.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

struct FitCase {
    const char* what;
    Screen screen;
    float size;
    float y;  // the camera starts at (2, 0.5, -10)
};

const FitCase kFits[] = {
    {"twice as long as high, whatever the diagonal", {2400, 1080, 96.0f}, DeviceCheck::kSmallSize, 0.5f},
    {"exactly twice", {2000, 1000, 50.0f}, DeviceCheck::kSmallSize, 0.5f},
    {"16:9 phone of 5.5 inches", {1920, 1080, 400.0f}, DeviceCheck::kSmallSize, 0.5f},
    {"16:9 monitor not in the table", {1920, 1080, 96.0f}, DeviceCheck::kLargeSize, 1.0f},
    {"device table entry 10,16384", {2048, 1536, 251.873215f}, 5.0f, 0.5f},
    {"device table entry 24,47675", {2048, 1536, 104.589035f}, 5.0f, 0.5f},
    {"density 0: infinite diagonal", {1024, 768, 0.0f}, DeviceCheck::kLargeSize, 1.0f},
    {"no height at all (minimised)", {1280, 0, 96.0f}, DeviceCheck::kSmallSize, 0.5f},
};

} // namespace

TEST(DeviceCheckTest, FitsTheCameraToTheScreen) {
    for (const FitCase& c : kFits) {
        SCOPED_TRACE(c.what);
        FixtureContent fixture;
        fixture.scene("Main", json{{"objects",
                                    {{{"name", "Main Camera"},
                                      {"position", {2, 0.5, -10}},
                                      {"components", {comp("Camera", {{"size", 5}}), comp("DeviceCheck")}}}}}});
        TestGame game(fixture.load());
        game.engine().screen() = c.screen;
        game.start(0);
        Object* cam = game.find("Main Camera");
        EXPECT_FLOAT_EQ(cam->get<Camera>()->size, c.size);
        EXPECT_FLOAT_EQ(cam->position().x, 2.0f);
        EXPECT_FLOAT_EQ(cam->position().y, c.y);
        EXPECT_FLOAT_EQ(cam->z(), -10.0f);
    }
}

TEST(DeviceCheckTest, DiagonalTextMatchesTheDeviceTable) {
    EXPECT_EQ(comma_decimal_text(DeviceCheck::DeviceDiagonalSizeInInches({2048, 1536, 251.873215f})), "10,16384");
    EXPECT_EQ(comma_decimal_text(9.802048f), "9,802048");
    EXPECT_EQ(comma_decimal_text(10.0f), "10");
    EXPECT_EQ(comma_decimal_text(6.5f), "6,5");
    EXPECT_EQ(comma_decimal_text(0.001234567f), "0,001234567");
    EXPECT_EQ(comma_decimal_text(12345678.0f), "12345680");  // seven digits, no exponent
    EXPECT_TRUE(std::isinf(DeviceCheck::DeviceDiagonalSizeInInches({1024, 768, 0.0f})));
}

TEST(ApplicationSetTest, FixesSixtyFramesASecond) {
    FixtureContent fixture;
    fixture.scene("Main", json{{"objects", {obj("App", {comp("ApplicationSet")})}}});
    TestGame game(fixture.load());
    game.engine().clock().set_target_fps(30);
    game.start(0);
    EXPECT_EQ(game.engine().clock().target_fps(), 60);
}

TEST(AmbientTest, FirstMusicPlaysOnThroughLaterScenes) {
    FixtureContent fixture;
    json music = obj("Music", {comp("Ambient"), comp("SoundSource", {{"clip", "click"}, {"play_on_awake", true}})});
    auto content = screen_content(fixture, {{"1", {{"objects", {camera(), music}}}},
                                            {"2", {{"objects", {camera(), music}}}}});
    TestGame game(content);
    game.start(1);
    game.frames(1);
    Object* first = game.find("Music");
    ASSERT_NE(first, nullptr);
    game.engine().load_scene(2);
    game.frames(2);
    // The scene's own music object removed itself; the first one is still the one playing.
    std::vector<Object*> musics;
    for (const auto& o : game.engine().objects())
        if (o && o->name == "Music" && !o->pending_destroy()) musics.push_back(o.get());
    ASSERT_EQ(musics.size(), 1u);
    EXPECT_EQ(musics[0], first);
    EXPECT_EQ(sounds_of(game), (Lines{"Music:click"}));
}

TEST(AmbientTest, ControllerSwitchesOnOneOfTheTwo) {
    int first = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        FixtureContent fixture;
        fixture.scene("Main", json{{"objects",
                                    {obj("Ctrl", {comp("Ambientctrl", {{"Ambient1", "A1"}, {"Ambient2", "A2"}})}),
                                     obj("A1", json::array(), false), obj("A2", json::array(), false)}}});
        TestGame game(fixture.load());
        game.engine().random().set_seed(seed);
        game.start(0);
        game.frames(1);
        ASSERT_NE(active(game, "A1"), active(game, "A2"));
        first += active(game, "A1");
    }
    EXPECT_GT(first, 5);
    EXPECT_LT(first, 35);
}
