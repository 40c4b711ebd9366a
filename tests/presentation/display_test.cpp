/*
 * Runs small scenes and reads what the screen, frame rate and music components made of them. Most
 * of it concerns DeviceCheck, which sets the camera from the screen's shape and its diagonal in
 * inches. Two helpers serve those tests: density_writing() searches for a density whose diagonal
 * has a given text, and fitted_size() runs a scene on such a screen and returns the camera size.
 * Screen, frame rate and seed are set after the game is built and before it starts, so that
 * components meet them at start-up.
 */
#include "platform/camera.h"
#include "platform/clock.h"
#include "presentation/display.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// The camera is authored with size 5 at y 0.5, so a row expecting 5.0f and 0.5f means it was left
// alone. Of the two fitted sizes, only the large one goes with a move, to y 1.
struct FitCase {
    const char* what;
    Screen screen;
    float size;
    float y;  // the camera starts at (2, 0.5, -10)
};

// The first two rows have long diagonals, about 27.4 and 44.7 inches, and still expect the small
// size, so the screen's shape goes before its diagonal. The same holds for the row with no height,
// whose diagonal is 1280 / 96 = 13.3 inches.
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

}  // namespace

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

namespace {

// The density at which a 2048 x 1536 screen's diagonal writes as `text`; 0 if none is near.
float density_writing(const std::string& text) {
    // In the default C locale stof() stops at a comma and would read `10,16384` as 10.
    std::string dotted = text;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    // 2560 is the diagonal of 2048 x 1536 pixels, so 10.16384 inches need about 2560 / 10.16384 =
    // 251.87 dpi.
    const float start = 2560.0f / std::stof(dotted);
    // Rounding can put the computed diagonal a digit off the wanted text, so the search walks
    // outwards one representable float at a time, up to 255 steps each way.
    float up = start, down = start;
    for (int i = 0; i < 256; ++i) {
        for (float dpi : {up, down})
            if (comma_decimal_text(DeviceCheck::DeviceDiagonalSizeInInches({2048, 1536, dpi})) == text) return dpi;
        up = std::nextafter(up, 1e9f);
        down = std::nextafter(down, 0.0f);
    }
    return 0.0f;
}

float fitted_size(const Screen& screen) {
    FixtureContent fixture;
    fixture.scene("Main", json{{"objects",
                                {{{"name", "Main Camera"},
                                  {"position", {0, 0, -10}},
                                  {"components", {comp("Camera", {{"size", 5}}), comp("DeviceCheck")}}}}}});
    TestGame game(fixture.load());
    game.engine().screen() = screen;
    game.start(0);
    return game.find("Main Camera")->get<Camera>()->size;
}

}  // namespace

TEST(DeviceCheckTest, EveryDeviceOfTheTableKeepsTheScenesFramingAndOnlyThose) {
    // Each entry, and a diagonal one digit off it in the last place, which is not in the table.
    const std::pair<const char*, const char*> kEntries[] = {
        {"12,75315", "12,75316"}, {"10,86564", "10,86563"}, {"18,35756", "18,35757"}, {"9,802048", "9,802049"},
        {"7,774602", "7,774603"}, {"12,23837", "12,23836"}, {"24,47675", "24,47676"}, {"10,16384", "10,16385"},
        {"12,08539", "12,08538"}, {"9,514469", "9,514468"}, {"9,760738", "9,760739"},
    };
    for (const auto& [entry, near_miss] : kEntries) {
        SCOPED_TRACE(entry);
        const float dpi = density_writing(entry);
        ASSERT_GT(dpi, 0.0f);
        EXPECT_FLOAT_EQ(fitted_size({2048, 1536, dpi}), 5.0f);
        const float other = density_writing(near_miss);
        ASSERT_GT(other, 0.0f);
        // The shape rule does not catch a 4:3 screen, and the shortest near miss, 7.774603 inches,
        // is above the small limit of 6.5, so all of them get the large size.
        EXPECT_FLOAT_EQ(fitted_size({2048, 1536, other}), DeviceCheck::kLargeSize);
    }
}

TEST(DeviceCheckTest, SixAndAHalfInchesIsStillSmall) {
    // 1600 x 1200 pixels have a diagonal of 2000: at 2000 / 6.5 dpi it is 6.5 inches, a
    // little more density-starved and it is just over.
    const float at_most = DeviceCheck::DeviceDiagonalSizeInInches({1600, 1200, 2000.0f / 6.5f});
    ASSERT_LE(at_most, 6.5f);
    EXPECT_FLOAT_EQ(fitted_size({1600, 1200, 2000.0f / 6.5f}), DeviceCheck::kSmallSize);
    // A lower density makes a longer diagonal: 307.69 * 0.999 = 307.38 dpi gives about 6.507
    // inches, clear of rounding at the limit.
    const float dpi_above = std::nextafter(2000.0f / 6.5f, 0.0f) * 0.999f;
    ASSERT_GT(DeviceCheck::DeviceDiagonalSizeInInches({1600, 1200, dpi_above}), 6.5f);
    EXPECT_FLOAT_EQ(fitted_size({1600, 1200, dpi_above}), DeviceCheck::kLargeSize);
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
    // Another rate is set first, so the 60 must come from ApplicationSet and not from a default.
    game.engine().clock().set_target_fps(30);
    game.start(0);
    EXPECT_EQ(game.engine().clock().target_fps(), 60);
}

TEST(AmbientTest, FirstMusicPlaysOnThroughLaterScenes) {
    FixtureContent fixture;
    // Both scenes contain this same object, so the second load would leave two if neither gave
    // way.
    json music = obj("Music", {comp("Ambient"), comp("SoundSource", {{"clip", "click"}, {"play_on_awake", true}})});
    auto content =
        screen_content(fixture, {{"1", {{"objects", {camera(), music}}}}, {"2", {{"objects", {camera(), music}}}}});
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
    // A single entry shows that the track was not restarted and that the second scene's copy made
    // no sound before it went.
    EXPECT_EQ(sounds_of(game), (Lines{"Music:click"}));
}

TEST(AmbientTest, ControllerSwitchesOnOneOfTheTwo) {
    int first = 0;
    // The seeds are fixed, so the outcome repeats. An even choice gives about 20 of 40; the bounds
    // accept 6 to 34 and catch a controller that heavily favours one side.
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        FixtureContent fixture;
        fixture.scene("Main", json{{"objects",
                                    {obj("Ctrl", {comp("Ambientctrl", {{"Ambient1", "A1"}, {"Ambient2", "A2"}})}),
                                     obj("A1", json::array(), false), obj("A2", json::array(), false)}}});
        TestGame game(fixture.load());
        game.engine().random().set_seed(seed);
        game.start(0);
        game.frames(1);
        // Both start switched off; unequal states mean that exactly one was switched on.
        ASSERT_NE(active(game, "A1"), active(game, "A2"));
        first += active(game, "A1");
    }
    EXPECT_GT(first, 5);
    EXPECT_LT(first, 35);
}
