#include "app/sim/simulator.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

using Lines = std::vector<std::string>;

// A 1 x 1 square pivoting at its centre, and one pivoting at its bottom left corner.
constexpr const char* kBox = R"(<svg xmlns="http://www.w3.org/2000/svg" data-size="1 1" data-pivot="0.5 0.5"></svg>)";
constexpr const char* kCorner = R"(<svg xmlns="http://www.w3.org/2000/svg" data-size="1 1" data-pivot="0 0"></svg>)";

json camera(json position, double size, bool fitted = true) {
    json components = {{{"type", "Camera"}, {"size", size}}};
    if (fitted) components.push_back({{"type", "DeviceCheck"}});
    return {{"name", "Main Camera"}, {"position", position}, {"components", components}};
}

// An object that the check takes for a hazard, drawn as `art`.
json plate(const std::string& name, json position, const std::string& art = "box") {
    return {{"name", name},
            {"position", position},
            {"components", {{{"type", "Plate"}}, {{"type", "Sprite"}, {"art", art}}}}};
}

json level(json cam, json pieces) {
    json objects = {cam,
                    {{"name", "GOD"}, {"components", {{{"type", "GOD"}}}}},
                    {{"name", "Weapons"}, {"components", {{{"type", "Weapons"}}}}}};
    for (const json& p : pieces) objects.push_back(p);
    return {{"objects", objects}};
}

Lines check(const json& scene) {
    FixtureContent fixture;
    fixture.file("art/box.svg", kBox).file("art/corner.svg", kCorner);
    fixture.scene("Level", scene);
    fixture.load();
    return check_content(fixture.root(), test_registry());
}

std::string outside(const std::string& object, const std::string& by) {
    return "content/scenes/Level.json: object \"" + object + "\": outside the area every window shows (" + by + ")";
}

}  // namespace

// With a camera of size 5 at the origin, a device in the table keeps that framing: at 4:3 it
// shows x from -6.67 to 6.67, which is narrower than the small screens' 7.13.
TEST(ShownAreaTest, RefusesAPieceOutsideTheNarrowestFraming) {
    EXPECT_EQ(check(level(camera({0, 0, -10}, 5), {plate("Cannon", {7, 0}), plate("Inside", {6.1, 4.4})})),
              Lines{outside("Cannon", "x 7.5 > 6.67")});
}

// Each side of the area comes from whichever framing is tightest there: a camera at (2, 3)
// of size 7.25 keeps x 2 +- 7.13 (small screens), y up to 8.25 (large screens, lifted to
// height 1) and down to -2.35 (small screens around the camera).
TEST(ShownAreaTest, EverySideComesFromTheTightestFraming) {
    const json cam = camera({2, 3, -10}, 7.25);
    EXPECT_EQ(check(level(cam, {plate("Left", {-4.6, 3}), plate("Right", {8.6, 3}), plate("Low", {2, -1.8}),
                                plate("High", {2, 7.7})})),
              Lines{});
    EXPECT_EQ(check(level(cam, {plate("Left", {-4.7, 3}), plate("Right", {8.7, 3}), plate("Low", {2, -1.9}),
                                plate("High", {2, 7.8})})),
              (Lines{outside("Left", "x -5.2 < -5.13"), outside("Right", "x 9.2 > 9.13"),
                     outside("Low", "y -2.4 < -2.35"), outside("High", "y 8.3 > 8.25")}));
}

// Without DeviceCheck the camera keeps its own framing on every window.
TEST(ShownAreaTest, ACameraThatIsNotFittedShowsItsOwnFraming) {
    EXPECT_EQ(check(level(camera({1, 1, -10}, 5, false), {plate("Right", {7.2, 1}), plate("Top", {1, 5.6})})),
              (Lines{outside("Right", "x 7.7 > 7.67"), outside("Top", "y 6.1 > 6")}));
}

TEST(ShownAreaTest, BoundsFollowPivotScaleRotationAndChildren) {
    const json cam = camera({0, 0, -10}, 5);
    const json pieces = {
        // Pivot at the corner, scaled 2: it reaches 2 to the right of its place.
        {{"name", "Scaled"},
         {"position", {5, 0}},
         {"scale", 2},
         {"components", {{{"type", "Plate"}}, {{"type", "Sprite"}, {"art", "corner"}}}}},
        // Turned 90 degrees, a 3 x 0.2 bar stands 3 tall.
        {{"name", "Turned"},
         {"position", {0, 3.6}},
         {"rotation", 90},
         {"components", {{{"type", "Plate"}}, {{"type", "Sprite"}, {"art", "box"}, {"size", {3, 0.2}}}}}},
        // The sprite is on a child; the piece is named by its outermost carrier, once.
        {{"name", "Chain"},
         {"position", {-6, 0}},
         {"components", {{{"type", "Hangingchains"}}}},
         {"children", {plate("Link", {-0.5, 0}), plate("Link 2", {-0.8, 0})}}},
    };
    EXPECT_EQ(check(level(cam, pieces)), (Lines{outside("Scaled", "x 7 > 6.67"), outside("Turned", "y 5.1 > 5"),
                                                outside("Chain", "x -7.3 < -6.67")}));
}

// A saw turns its round blade in place, but what it carries swings around it.
TEST(ShownAreaTest, SpinningPartsAreCheckedOverTheirTurn) {
    const json cam = camera({0, 0, -10}, 5);
    const json saw = {
        {"name", "Saw"},
        {"position", {5.8, 0}},
        {"components", {{{"type", "Circlesaw"}}, {{"type", "Sprite"}, {"art", "box"}, {"size", {1.5, 1.5}}}}}};
    EXPECT_EQ(check(level(cam, {saw})), Lines{});
    json armed = saw;
    armed["position"] = {5, 0};
    armed["children"] = {
        {{"name", "Tooth"}, {"position", {0, 1.2}}, {"components", {{{"type", "Sprite"}, {"art", "box"}}}}}};
    EXPECT_EQ(check(level(cam, {armed})), Lines{outside("Saw", "x 6.7 > 6.67")});
}

TEST(ShownAreaTest, OnlyLevelsAndOnlyWhatStartsSwitchedOn) {
    json pattern = plate("Pattern", {20, 0});
    pattern["active"] = false;
    // A scene without a Weapons is no level: a menu may keep pieces anywhere.
    json menu = level(camera({0, 0, -10}, 5), {plate("Far", {20, 0})});
    menu["objects"].erase(2);
    EXPECT_EQ(check(menu), Lines{});
    // A switched-off piece is a pattern for run-time copies; a sprite switched off is not shown yet.
    json hidden = plate("Fruit", {0, 0});
    hidden["children"] = {{{"name", "Half"},
                           {"active", false},
                           {"position", {20, 0}},
                           {"components", {{{"type", "Sprite"}, {"art", "box"}}}}}};
    EXPECT_EQ(check(level(camera({0, 0, -10}, 5), {pattern, hidden})), Lines{});
}
