/*
 * Checks what the engine would draw by reading the list that graphics().collect() returns, so no
 * picture is compared. Scenes are built from JSON with a camera and a few sprites, texts, trails
 * or bodies, then stepped some frames. The tests cover sort order, which components are left out,
 * world transforms, colours, and poses between physics steps. The anchor tests look at object
 * positions instead, which depend on the camera and the size of the screen.
 */
#include "platform/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/sprite.h"
#include "platform/input/button.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// SetUp stores this as art/box.svg, and sprites refer to it as "box".
constexpr const char* kBoxArt =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" data-size="1 1" data-pivot="0.5 0.5">)"
    R"(<rect width="100" height="100" fill="#ffffff"/></svg>)";

// size is half the height of the view in world units. With 5 and a 1280x720 screen the view
// reaches 5 * 16 / 9, about 8.89, to either side. The camera sits at z -10, so a smaller z is
// nearer to it.
json camera(json position = {0, 0, -10}, float size = 5.0f) {
    return {{"name", "Main Camera"}, {"position", position}, {"components", {{{"type", "Camera"}, {"size", size}}}}};
}

// fields goes into the Sprite and more into the object. A "components" key in more replaces the
// whole list, including the Sprite made here. As {} arrives as null, both are checked before
// update().
json sprite(const std::string& name, json fields = json::object(), json more = json::object()) {
    json c = {{"type", "Sprite"}, {"art", "box"}};
    if (fields.is_object()) c.update(fields);
    json o = {{"name", name}, {"components", {c}}};
    if (more.is_object()) o.update(more);
    return o;
}

std::vector<std::string> names(const std::vector<DrawItem>& items) {
    std::vector<std::string> out;
    for (const DrawItem& i : items) out.push_back(i.component().object().name);
    return out;
}

class GraphicsTest : public ::testing::Test {
protected:
    // Runs before a test builds its scene, as the art has to be there when content is loaded.
    void SetUp() override { fixture.file("art/box.svg", kBoxArt); }
    std::unique_ptr<TestGame> scene(json objects) { return TestGame::with_scene(fixture, {{"objects", objects}}); }
    FixtureContent fixture;
};

// what is printed on failure, which tells apart the many calls made in loops.
void expect_near(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

}  // namespace

TEST_F(GraphicsTest, DrawListSortsByLayerThenOrderThenDepthThenCreation) {
    auto game = scene({
        camera(),
        sprite("ui", {{"layer", "UI"}}),
        sprite("back", {{"layer", "Background"}, {"order", 50}}),
        sprite("katana", {{"layer", "Katana"}, {"order", -100}}),
        sprite("near", {{"order", 3}}, {{"position", {0, 0, -1}}}),
        sprite("far", {{"order", 3}}, {{"position", {0, 0, 2}}}),
        sprite("first", {{"order", 3}}),
        sprite("second", {{"order", 3}}),
        sprite("low", {{"order", -2}}),
        {{"name", "label"}, {"components", {{{"type", "Text"}, {"text", "hi"}, {"layer", "Default"}, {"order", 3}}}}},
    });
    game->frames(1);
    // Layer outranks order: "back" comes first despite order 50 and "katana" follows the Default
    // layer despite -100. Among those with order 3 the farthest is drawn first, so z 2 precedes 0
    // and 0 precedes -1. At z 0 creation order decides, and the text takes part in the same sort
    // as the sprites.
    EXPECT_EQ(names(game->engine().graphics().collect()),
              (std::vector<std::string>{"back", "low", "far", "first", "second", "label", "near", "katana", "ui"}));
}

TEST_F(GraphicsTest, DrawListLeavesOutWhatIsNotLive) {
    auto game = scene({
        camera(),
        sprite("shown"),
        sprite("hidden", {}, {{"active", false}}),
        {{"name", "parent"}, {"active", false}, {"children", {sprite("child")}}},
        sprite("no_art", {{"art", ""}}),
        sprite("doomed"),
        {{"name", "empty_text"}, {"components", {{{"type", "Text"}}}}},
    });
    // No frame runs between this and the collect, so an object marked for destruction has to drop
    // out of the list at once.
    game->engine().destroy(game->find("doomed"));
    EXPECT_EQ(names(game->engine().graphics().collect()), (std::vector<std::string>{"shown"}));
    game->frames(1);
    game->find("hidden")->set_active(true);
    // The child is on itself, so switching on its parent is enough to have it drawn.
    game->find("parent")->set_active(true);
    game->get<Sprite>("shown")->object().set_active(false);
    EXPECT_EQ(names(game->engine().graphics().collect()), (std::vector<std::string>{"hidden", "child"}));
}

TEST_F(GraphicsTest, UnknownLayerDrawsOnDefaultAndIsReportedOnce) {
    auto game = scene({camera(), sprite("a", {{"layer", "Nowhere"}, {"order", 1}}), sprite("b", {{"order", 0}}),
                       sprite("c", {{"layer", "Nowhere"}}), sprite("k", {{"layer", "Katana"}})});
    // Several frames, and two sprites naming the same unknown layer, still give one error. It
    // names "a", the first of the two. Both are sorted as if on Default, where c with order 0
    // comes after b and before a with order 1.
    game->frames(3);
    EXPECT_EQ(names(game->engine().graphics().collect()), (std::vector<std::string>{"b", "c", "a", "k"}));
    const auto errors = game->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "content/scenes/Main.json: object \"a\": Sprite.layer: expected a draw layer (\"Background\", "
                         "\"Default\", \"Katana\", \"Trigger\", \"UI\"), got \"Nowhere\"; drawn on \"Default\"");
}

TEST_F(GraphicsTest, ChildrenAreDrawnWithTheirParentsTransform) {
    auto game = scene({camera(),
                       {{"name", "parent"},
                        {"position", {2, 1, 0}},
                        {"rotation", 90},
                        {"scale", {2, 2}},
                        {"children", {sprite("child", {}, {{"position", {1, 0, 0.5}}, {"rotation", 10}})}}}});
    game->frames(1);
    const auto items = game->engine().graphics().collect();
    ASSERT_EQ(items.size(), 1u);
    // The child's (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and moved by (2,
    // 1) to (2, 3). Rotations add up to 100, and z adds up to 0.5 without being scaled.
    expect_near(items[0].pose.position, {2, 3}, "position");
    EXPECT_NEAR(items[0].pose.rotation, 100.0f, 1e-4f);
    expect_near(items[0].pose.scale, {2, 2}, "scale");
    EXPECT_NEAR(items[0].pose.z, 0.5f, 1e-4f);
}

TEST_F(GraphicsTest, SpriteColourAndTextColourReachTheDrawList) {
    // Colours may be given as a list of numbers or as a hex string. In the string the last pair is
    // alpha: 80 is 128 of 255.
    auto game = scene({camera(),
                       sprite("s", {{"color", {1, 0.5, 0.25, 0.5}}}),
                       {{"name", "t"}, {"components", {{{"type", "Text"}, {"text", "x"}, {"color", "#ff000080"}}}}}});
    const auto items = game->engine().graphics().collect();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].color, (Color{1, 0.5f, 0.25f, 0.5f}));
    EXPECT_NEAR(items[1].color.r, 1.0f, 1e-3f);
    EXPECT_NEAR(items[1].color.a, 128.0f / 255.0f, 1e-3f);
}

// Anchored pieces follow the view edges at any aspect; past 2.2:1 or under 4:3 the view is
// the letterboxed part of the window.
TEST_F(GraphicsTest, AnchorsKeepTheirPlaceOnTheViewAtEveryAspect) {
    struct Case {
        int width, height;
        float half_width;
    };
    // Half widths are for a camera of size 5. 2400x800 is 3:1 and is held to 2.2, 600x800 is 3:4
    // and is raised to 4:3.
    const Case cases[] = {{1280, 720, 5.0f * 16 / 9},
                          {1024, 768, 5.0f * 4 / 3},
                          {2400, 800, 5.0f * 2.2f},
                          {600, 800, 5.0f * 4 / 3},
                          {1920, 1080, 5.0f * 16 / 9}};
    // anchor is a fraction of the view, with (0, 0) at the bottom left and (1, 1) at the top
    // right. offset is added in world units.
    auto anchored = [](const std::string& name, json anchor, json offset) {
        return json{{"name", name},
                    {"position", {0, 0, 1}},
                    {"components", {{{"type", "UiAnchor"}, {"anchor", anchor}, {"offset", offset}}}}};
    };
    auto game = scene({camera({3, -1, -10}, 4.0f), anchored("top_left", {0, 1}, {0.5, -0.5}),
                       anchored("bottom_right", {1, 0}, {-1, 1}), anchored("centre", {0.5, 0.5}, {0, 0})});
    for (const Case& c : cases) {
        // The new size takes effect with the next frame, which moves the anchored objects.
        game->engine().screen().width = c.width;
        game->engine().screen().height = c.height;
        game->frames(1);
        // The table assumes size 5 but this camera has size 4, so widths shrink by 4/5. For
        // 1280x720 that is 7.11, which puts top_left at x 3 - 7.11 + 0.5 = -3.61 and y -1 + 4 -
        // 0.5 = 2.5.
        const float hw = c.half_width * 4.0f / 5.0f;
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
        expect_near(game->find("top_left")->position(), {3 - hw + 0.5f, -1 + 4 - 0.5f}, "top_left " + at);
        expect_near(game->find("bottom_right")->position(), {3 + hw - 1, -1 - 4 + 1}, "bottom_right " + at);
        expect_near(game->find("centre")->position(), {3, -1}, "centre " + at);
        // Anchoring sets x and y only; the depth from the scene stays.
        EXPECT_FLOAT_EQ(game->find("centre")->z(), 1.0f);
    }
}

TEST_F(GraphicsTest, AnchorIsPlacedAsSoonAsItIsSwitchedOn) {
    auto game =
        scene({camera(),
               {{"name", "corner"}, {"active", false}, {"components", {{{"type", "UiAnchor"}, {"anchor", {1, 1}}}}}}});
    game->find("corner")->set_active(true);
    expect_near(game->find("corner")->position(), {5.0f * 16 / 9, 5}, "before any frame");
}

TEST_F(GraphicsTest, TrailFollowsItsObjectAndForgetsOldPoints) {
    auto game = scene(
        {camera(), {{"name", "blade"}, {"components", {{{"type", "Trail"}, {"time", 0.1}, {"min_distance", 0.05}}}}}});
    Object* blade = game->find("blade");
    auto* trail = blade->get<Trail>();
    // Each move is one unit, well over min_distance, so each frame adds a point.
    for (int i = 0; i < 3; ++i) {
        blade->set_position({static_cast<float>(i), 0});
        game->frames(1);
    }
    ASSERT_EQ(trail->points().size(), 3u);
    expect_near(trail->points().back().position, {2, 0}, "head");
    game->frames(1);  // standing still adds nothing
    EXPECT_EQ(trail->points().size(), 3u);
    blade->set_position({2.01f, 0});
    game->frames(1);  // closer than min_distance
    EXPECT_EQ(trail->points().size(), 3u);
    game->frames(6);  // 0.1 s on, only the head is left
    // The point left is at 2.01, where the object stands, not at 2, where the last one was added.
    ASSERT_EQ(trail->points().size(), 1u);
    expect_near(trail->points()[0].position, {2.01f, 0}, "head kept");
    blade->set_position({5, 0});
    game->frames(1);
    ASSERT_EQ(trail->points().size(), 2u);
    expect_near(trail->points()[1].position, {5, 0}, "fresh point");

    // The object moves while it is off. Points kept from before would draw a line from (5, 0) to
    // (9, 9).
    blade->set_active(false);
    blade->set_position({9, 9});
    blade->set_active(true);
    EXPECT_TRUE(trail->points().empty()) << "a trail switched back on must not streak from its old place";

    game->frames(1);
    EXPECT_EQ(names(game->engine().graphics().collect()), (std::vector<std::string>{"blade"}));
    // Removing the component alone ends the drawing, as the blade has nothing else to draw.
    game->engine().destroy(trail);
    game->frames(1);
    EXPECT_TRUE(game->engine().graphics().collect().empty());
}

TEST_F(GraphicsTest, ButtonLooksTintItsSprite) {
    // The list under "components" replaces the one the helper builds, so the Sprite is repeated
    // next to the Button.
    auto game = scene({camera(), sprite("button", {{"color", {1, 0.5, 1, 1}}},
                                        {{"components",
                                          {{{"type", "Sprite"}, {"art", "box"}, {"color", {1, 0.5, 1, 1}}},
                                           {{"type", "Button"},
                                            {"normal_color", {1, 1, 0.5, 1}},
                                            {"pressed_color", {0.5, 0.5, 0.5, 1}},
                                            {"disabled_color", {0.8, 0.8, 0.8, 0.5}}}}}})});
    // Reads the list anew on each call. at(0) throws if nothing is drawn, rather than reading past
    // the end.
    auto colour = [&] { return game->engine().graphics().collect().at(0).color; };
    game->frames(1);
    EXPECT_EQ(colour(), (Color{1, 0.5f, 0.5f, 1})) << "normal";
    game->session().down({0, 0});
    game->frames(1);
    // The tint multiplies the sprite's own colour channel by channel: (1, 0.5, 1) by 0.5 gives
    // (0.5, 0.25, 0.5).
    EXPECT_EQ(colour(), (Color{0.5f, 0.25f, 0.5f, 1})) << "held down";
    game->session().up();
    game->frames(2);
    EXPECT_EQ(colour(), (Color{1, 0.5f, 0.5f, 1})) << "released";
    // No frame follows, so the look must be worked out when the list is collected and not stored
    // by an update.
    game->find("button")->get<Button>()->interactable = false;
    EXPECT_EQ(colour(), (Color{0.8f, 0.4f, 0.8f, 0.5f})) << "not interactable";
}

// Bodies are drawn between physics steps; what they carry follows that drawn pose.
TEST_F(GraphicsTest, FallingBodyAndItsChildrenAreDrawnBetweenSteps) {
    auto game = scene(
        {camera(),
         {{"name", "crate"},
          {"position", {0, 3}},
          {"components", {{{"type", "Body"}}, {{"type", "CircleCollider"}}, {{"type", "Sprite"}, {"art", "box"}}}},
          {"children", {sprite("label", {}, {{"position", {1, 0}}})}}}});
    game->frames(20);  // 1/3 s of frames over 0.02 s steps: the last step is 2/3 of a step back
    const auto items = game->engine().graphics().collect();
    ASSERT_EQ(items.size(), 2u);
    const Object* crate = game->find("crate");
    // Makes sure the crate has really fallen; otherwise the comparisons with the drawn pose would
    // mean nothing.
    ASSERT_LT(crate->position().y, 3.0f);
    const Vec2 drawn = items[0].pose.position;
    EXPECT_GT(drawn.y, crate->position().y) << "a falling body is drawn a little behind its last step";
    EXPECT_LT(drawn.y, 3.0f);
    expect_near(items[1].pose.position, drawn + Vec2{1, 0}, "the child rides the drawn body");
}
