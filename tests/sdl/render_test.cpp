// The renderer on the software path, with no window: what must be on the picture, not an
// exact image.

#include "platform/camera.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/sprite.h"
#include "platform/input/button.h"
#include "platform/physics/body.h"
#include "platform/preferences.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

bool near(SDL_Color c, int r, int g, int b, int tolerance = 12) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

std::string show(SDL_Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A game on some content, drawn on an offscreen canvas of the given size.
struct Picture {
    std::unique_ptr<OffscreenCanvas> canvas;
    std::unique_ptr<TestGame> game;
    std::unique_ptr<Renderer> renderer;

    Picture(std::shared_ptr<const Content> content, const std::string& scene, int width, int height) {
        std::string error;
        canvas = OffscreenCanvas::create(width, height, error);
        EXPECT_TRUE(canvas) << error;
        game = std::make_unique<TestGame>(content);
        game->engine().screen() = canvas->screen();
        EXPECT_TRUE(game->start(scene));
        renderer = std::make_unique<Renderer>(canvas->renderer(), *content);
    }
    void draw(int frames = 1) {
        game->frames(frames);
        renderer->draw(game->engine());
        SDL_RenderFlush(canvas->renderer());
    }
    SDL_Color at(int x, int y) const { return canvas->pixel(x, y); }
    // Pixels within `tolerance` of a colour inside a box (renderer pixels, from the top left).
    int count(SDL_Rect box, int r, int g, int b, int tolerance = 16) const {
        int n = 0;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) n += near(at(x, y), r, g, b, tolerance);
        return n;
    }
};

const SDL_Color kBand = Renderer::kBandColour;

}  // namespace

TEST(ShowcaseRender, SkyAboveGroundBelowAndTheTitleInBetween) {
    Picture p(shipped_content(), "Showcase", 1280, 720);
    p.draw(3);
    int sky = 0, earth = 0;
    for (int x = 0; x < 1280; ++x) {
        const SDL_Color top = p.at(x, 3), bottom = p.at(x, 712);
        sky += top.b > 180 && top.b > top.r + 60;
        earth += bottom.r > bottom.b + 30 && bottom.r < 200;
    }
    EXPECT_GT(sky, 1280 * 3 / 4) << "sky blue along the top";
    EXPECT_GT(earth, 1280 * 3 / 4) << "earth along the bottom";
    // The title "Nagekiri" is paper white (#fbf4e2) with an ink outline, centred at y 3.45.
    const SDL_Rect title{640 - 260, 111 - 45, 520, 90};
    const int paper = p.count(title, 0xfb, 0xf4, 0xe2);
    const int ink = p.count(title, 0x2e, 0x1f, 0x1a, 24);
    EXPECT_GT(paper, 4000) << "letters of the title";
    EXPECT_GT(ink, 2000) << "outline of the title";
    p.game->find("Title")->set_active(false);
    p.draw();
    EXPECT_LT(p.count(title, 0xfb, 0xf4, 0xe2), paper / 10) << "the paper colour came from the title";
}

TEST(ShowcaseRender, WideAndNarrowWindowsGetBands) {
    struct Case {
        int width, height;
        SDL_Point band, inside;
    };
    // 3:1 is wider than 2.2:1 (bands left and right); 1:1 is narrower than 4:3 (above and below).
    const Case cases[] = {{2160, 720, {100, 360}, {1080, 3}},
                          {2160, 720, {2100, 360}, {1080, 3}},
                          {720, 720, {360, 40}, {360, 95}},
                          {720, 720, {360, 690}, {360, 620}}};
    for (const Case& c : cases) {
        Picture p(shipped_content(), "Showcase", c.width, c.height);
        p.draw();
        const SDL_Color band = p.at(c.band.x, c.band.y);
        EXPECT_TRUE(near(band, kBand.r, kBand.g, kBand.b, 0))
            << c.width << "x" << c.height << " band at " << c.band.x << "," << c.band.y << ": " << show(band);
        EXPECT_FALSE(near(p.at(c.inside.x, c.inside.y), kBand.r, kBand.g, kBand.b, 8))
            << c.width << "x" << c.height << " view at " << c.inside.x << "," << c.inside.y;
    }
}

// Small fixture art with a known shape shows where pivots, rotation and flips put things.
// Left half red, right half blue, pivot at the bottom left corner; and a green square.
std::shared_ptr<const Content> fixture_content(FixtureContent& fixture, json objects) {
    fixture.file(
        "art/bar.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100" data-size="2 1" data-pivot="0 0">)"
        R"(<rect width="100" height="100" fill="#ff0000"/><rect x="100" width="100" height="100" fill="#0000ff"/></svg>)");
    fixture.file(
        "art/dot.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" data-size="1 1" data-pivot="0.5 0.5">)"
        R"(<rect width="100" height="100" fill="#00ff00"/></svg>)");
    json all = json::array({{{"name", "Main Camera"},
                             {"position", {0, 0, -10}},
                             {"components", {{{"type", "Camera"}, {"size", 5}, {"background", "#808080"}}}}}});
    for (auto& o : objects) all.push_back(o);
    fixture.scene("Main", json{{"objects", all}});
    return fixture.load();
}

json with(json object, json component) {
    object["components"] = json::array({component});
    return object;
}

// 1000x500 pixels show x -10..10 and y -5..5: 50 pixels per unit, the origin at (500, 250).
TEST(Render, PivotRotationAndFlipPlaceTheArt) {
    struct Case {
        const char* what;
        json object;
        json sprite;
        SDL_Point red, blue;
    };
    const Case cases[] = {
        // Unturned: from the pivot at (500, 250), red over x 500..550, blue 550..600, above it.
        {"plain", json::object(), json::object(), {525, 225}, {575, 225}},
        // A quarter turn counter-clockwise stands it up: red above the pivot, blue above the red.
        {"turned 90", {{"rotation", 90}}, json::object(), {475, 225}, {475, 175}},
        {"turned -90", {{"rotation", -90}}, json::object(), {525, 275}, {525, 325}},
        // Mirrored, the pivot corner is still at the object: the bar reaches to the left.
        {"flip_x", json::object(), {{"flip_x", true}}, {475, 225}, {425, 225}},
        {"negative scale", {{"scale", {-1, 1}}}, json::object(), {475, 225}, {425, 225}},
        {"flip_y", json::object(), {{"flip_y", true}}, {525, 275}, {575, 275}},
        {"sized", {{"position", {2, 1}}}, {{"size", {4, 2}}}, {650, 150}, {750, 150}},
        {"child of a turned parent",
         {{"position", {-2, 0}}, {"rotation", 90}, {"children", {{{"name", "inner"}, {"position", {2, 0}}}}}},
         json::object(),
         {375, 125},
         {375, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureContent fixture;
        json sprite = {{"type", "Sprite"}, {"art", "bar"}};
        sprite.update(c.sprite);
        json object = {{"name", "bar"}};
        object.update(c.object);
        if (object.contains("children"))
            object["children"][0] = with(object["children"][0], sprite);
        else
            object = with(object, sprite);
        Picture p(fixture_content(fixture, json::array({object})), "Main", 1000, 500);
        p.draw();
        EXPECT_TRUE(near(p.at(c.red.x, c.red.y), 255, 0, 0)) << "red: " << show(p.at(c.red.x, c.red.y));
        EXPECT_TRUE(near(p.at(c.blue.x, c.blue.y), 0, 0, 255)) << "blue: " << show(p.at(c.blue.x, c.blue.y));
    }
}

// A size or scale out of the art's proportions stretches it: the half-red, half-blue bar
// (2 x 1) drawn 1 x 3 fills a column 50 pixels wide and 150 high above its pivot.
TEST(Render, SizeAndScaleStretchTheArt) {
    struct Case {
        const char* what;
        json object;
        json sprite;
    };
    const Case cases[] = {
        {"size", json::object(), {{"size", {1, 3}}}},
        {"scale", {{"scale", {0.5, 3}}}, json::object()},
        {"size and scale", {{"scale", {0.5, 1.5}}}, {{"size", {2, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureContent fixture;
        json sprite = {{"type", "Sprite"}, {"art", "bar"}};
        sprite.update(c.sprite);
        json object = {{"name", "bar"}};
        object.update(c.object);
        Picture p(fixture_content(fixture, json::array({with(object, sprite)})), "Main", 1000, 500);
        p.draw();
        // Red over x 500..525, blue over 525..550, both all the way from y 250 up to 100.
        for (int y : {245, 175, 105}) {
            EXPECT_TRUE(near(p.at(512, y), 255, 0, 0)) << "red at y " << y << ": " << show(p.at(512, y));
            EXPECT_TRUE(near(p.at(538, y), 0, 0, 255)) << "blue at y " << y << ": " << show(p.at(538, y));
        }
        EXPECT_TRUE(near(p.at(512, 95), 128, 128, 128)) << "above the top: " << show(p.at(512, 95));
        EXPECT_TRUE(near(p.at(555, 175), 128, 128, 128)) << "right of the side: " << show(p.at(555, 175));
    }
}

// Two doors of a curtain: sprites that meet in the world meet on screen, even where the
// edge falls between pixels and the widths are not whole (an animated scale).
TEST(Render, SpritesThatMeetLeaveNoSeam) {
    FixtureContent fixture;
    auto door = [](const std::string& name, float x) {
        return with({{"name", name}, {"position", {x, 0}}, {"scale", {1.01, 1}}}, {{"type", "Sprite"}, {"art", "dot"}});
    };
    // 1.01 units wide each, meeting at x 0.013: pixel 500.65.
    Picture p(fixture_content(fixture, json::array({door("left", 0.013f - 0.505f), door("right", 0.013f + 0.505f)})),
              "Main", 1000, 500);
    p.draw();
    for (int x = 490; x <= 510; ++x) EXPECT_TRUE(near(p.at(x, 250), 0, 255, 0)) << x << ": " << show(p.at(x, 250));
}

TEST(Render, ColourAlphaAndOrderReachThePixels) {
    FixtureContent fixture;
    auto dot = [](const std::string& name, json sprite, float x) {
        json s = {{"type", "Sprite"}, {"art", "dot"}};
        s.update(sprite);
        return with({{"name", name}, {"position", {x, 0}}}, s);
    };
    Picture p(fixture_content(fixture, json::array({
                                           dot("white", {{"color", "#ffffff"}}, -4),
                                           dot("tinted", {{"color", "#ff00ff"}}, -2),  // green times magenta: black
                                           dot("half", {{"color", {1, 1, 1, 0.5}}}, 0),
                                           dot("front", {{"order", 1}, {"color", "#0000ff"}}, 2.25),
                                           dot("back", {{"order", 0}}, 2),
                                       })),
              "Main", 1000, 500);
    p.draw();
    EXPECT_TRUE(near(p.at(300, 250), 0, 255, 0)) << show(p.at(300, 250));
    EXPECT_TRUE(near(p.at(400, 250), 0, 0, 0)) << show(p.at(400, 250));
    EXPECT_TRUE(near(p.at(500, 250), 64, 192, 64)) << "half green over grey: " << show(p.at(500, 250));
    EXPECT_TRUE(near(p.at(615, 250), 0, 0, 0))
        << "the blue-tinted dot drawn over the green one: " << show(p.at(615, 250));
    EXPECT_TRUE(near(p.at(580, 250), 0, 255, 0)) << "the green one behind: " << show(p.at(580, 250));
}

TEST(Render, TrailIsARibbonAlongThePathOfItsObject) {
    FixtureContent fixture;
    Picture p(fixture_content(
                  fixture, json::array({with({{"name", "blade"}, {"position", {-4, 0}}}, {{"type", "Trail"},
                                                                                          {"time", 10},
                                                                                          {"width", 0.4},
                                                                                          {"end_width", 0.4},
                                                                                          {"color", "#ffff00"},
                                                                                          {"end_color", "#ffff00"}})})),
              "Main", 1000, 500);
    Object* blade = p.game->find("blade");
    for (int i = 0; i <= 8; ++i) {
        blade->set_position({-4.0f + i, 0.0f});
        p.game->frames(1);
    }
    p.draw(0);
    for (int x : {320, 500, 680}) EXPECT_TRUE(near(p.at(x, 250), 255, 255, 0)) << x << ": " << show(p.at(x, 250));
    EXPECT_TRUE(near(p.at(500, 265), 128, 128, 128)) << "0.4 wide: " << show(p.at(500, 265));
    EXPECT_TRUE(near(p.at(250, 250), 128, 128, 128)) << "nothing before the first point";
    EXPECT_TRUE(near(p.at(750, 250), 128, 128, 128)) << "nothing past the head";
}

TEST(Render, TextIsAlignedOnItsObject) {
    struct Case {
        const char* align;
        int left, right;  // columns that must hold some of the text / none of it
    };
    const Case cases[] = {{"left", 510, 490}, {"right", 490, 510}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        FixtureContent fixture;
        Picture p(
            fixture_content(
                fixture,
                json::array({with(
                    {{"name", "label"}},
                    {{"type", "Text"}, {"text", "HHHH"}, {"size", 1}, {"align", c.align}, {"color", "#ffffff"}})})),
            "Main", 1000, 500);
        p.draw();
        const int x_lit = c.left, x_dark = c.right;
        const auto column = [&](int x) { return p.count({x < 500 ? x - 150 : x, 200, 150, 100}, 255, 255, 255, 40); };
        EXPECT_GT(column(x_lit), 500);
        EXPECT_EQ(column(x_dark), 0);
        // Capitals 1 unit high, centred on the object: rows 225..275.
        EXPECT_GT(p.count({300, 230, 400, 40}, 255, 255, 255, 40), 500);
        EXPECT_EQ(p.count({300, 180, 400, 40}, 255, 255, 255, 40), 0) << "above the capitals";
        EXPECT_EQ(p.count({300, 280, 400, 40}, 255, 255, 255, 40), 0) << "below the capitals";
    }
}

// Pieces a million units away, or a million times enlarged, land past what an int holds
// in pixels: they are left off the screen, and what is near still draws.
TEST(Render, FarAndHugePiecesLeaveTheRestOfTheViewAlone) {
    FixtureContent fixture;
    const auto far = [](const char* name) {
        return json{{"name", name}, {"position", {999999, -999999}}, {"scale", {1000000, 1000000}}};
    };
    const json pieces = json::array({
        with(far("huge bar"), {{"type", "Sprite"}, {"art", "bar"}, {"size", {1000000, 1000000}}}),
        with(far("huge text"), {{"type", "Text"}, {"text", "H"}, {"size", 1000000}}),
        with({{"name", "dot"}}, {{"type", "Sprite"}, {"art", "dot"}}),
    });
    Picture p(fixture_content(fixture, pieces), "Main", 1000, 500);
    p.draw(2);
    EXPECT_TRUE(near(p.at(500, 250), 0, 255, 0)) << show(p.at(500, 250));
    EXPECT_EQ(p.count({0, 0, 1000, 500}, 128, 128, 128, 4), 1000 * 500 - 50 * 50) << "only the dot on the grey";
}

TEST(ArtCacheTest, KeepsOneTexturePerSizeAndRoundsAnimatedSizes) {
    FixtureContent fixture;
    auto content = fixture_content(fixture, json::array());
    std::string error;
    auto canvas = OffscreenCanvas::create(64, 64, error);
    ASSERT_TRUE(canvas) << error;
    ArtCache cache(canvas->renderer(), *content);
    SDL_Texture* a = cache.get("dot", 100, 100, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache.get("dot", 100, 100, false), a);
    EXPECT_NE(cache.get("dot", 120, 120, false), a) << "a new window size gets sharp art of its own";
    EXPECT_EQ(cache.rasterised(), 2);
    // Sizes that animate share steps of about 9 %, never below what was asked.
    SDL_Texture* b = cache.get("dot", 101, 101, true);
    EXPECT_EQ(cache.get("dot", 103, 103, true), b);
    int w = 0, h = 0;
    SDL_QueryTexture(b, nullptr, nullptr, &w, &h);
    EXPECT_GE(w, 103);
    EXPECT_LE(w, 112);
    EXPECT_EQ(cache.rasterised(), 3);
    for (int px : {17, 50, 100, 333, 1000, 4000}) {
        EXPECT_GE(ArtCache::bucket(px), px);
        EXPECT_LE(ArtCache::bucket(px), px * 1.0906 + 1) << px;
    }
    EXPECT_EQ(cache.get("nothing", 10, 10, false), nullptr);
    // Sizes no longer drawn are let go.
    for (int i = 0; i < 5; ++i) {
        cache.get("dot", 100, 100, false);
        cache.end_frame(2);
    }
    EXPECT_EQ(cache.texture_count(), 1u);
}

TEST(ArtCacheTest, RasterisesAtTheStretchedSizeKeyedByBothSides) {
    FixtureContent fixture;
    auto content = fixture_content(fixture, json::array());
    std::string error;
    auto canvas = OffscreenCanvas::create(64, 64, error);
    ASSERT_TRUE(canvas) << error;
    ArtCache cache(canvas->renderer(), *content);
    auto size = [](SDL_Texture* t) {
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        return std::make_pair(w, h);
    };
    SDL_Texture* wide = cache.get("dot", 200, 50, false);
    SDL_Texture* tall = cache.get("dot", 50, 200, false);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(tall, nullptr);
    EXPECT_NE(wide, tall);
    EXPECT_EQ(size(wide), std::make_pair(200, 50));
    EXPECT_EQ(size(tall), std::make_pair(50, 200));
    // Animated sizes round each side up on its own.
    const auto animated = size(cache.get("dot", 130, 30, true));
    EXPECT_EQ(animated, std::make_pair(ArtCache::bucket(130), ArtCache::bucket(30)));
}

TEST(ArtCacheTest, StretchedSvgRewritesOnlyTheRootSize) {
    const std::string tail = R"(<rect width="10" height="10"/></svg>)";
    struct Case {
        const char* what;
        std::string svg;
        std::optional<std::string> root;  // the stretched root element, or nothing
    };
    const std::string stretch = R"( width="30" height="20" preserveAspectRatio="none")";
    const Case cases[] = {
        {"plain", R"(<svg viewBox="0 0 10 10">)", "<svg" + stretch + R"( viewBox="0 0 10 10">)"},
        {"own size and aspect replaced",
         R"(<svg width="5" viewBox="0 0 10 10" height='5' preserveAspectRatio="xMidYMid meet" data-size="1 1">)",
         "<svg" + stretch + R"( viewBox="0 0 10 10" data-size="1 1">)"},
        {"declaration, comment and doctype first",
         "<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\"> -->\n<!DOCTYPE svg>\n<svg\nviewBox=\"0 0 10 10\">",
         "<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\"> -->\n<!DOCTYPE svg>\n<svg" + stretch +
             "\nviewBox=\"0 0 10 10\">"},
        {"a '>' inside a value", R"(<svg data-note="a>b" viewBox="0 0 10 10">)",
         "<svg" + stretch + R"( data-note="a>b" viewBox="0 0 10 10">)"},
        {"no viewBox", R"(<svg width="10" height="10">)", std::nullopt},
        {"not an svg", R"(<svgx viewBox="0 0 10 10">)", std::nullopt},
        {"unclosed value", R"(<svg viewBox="0 0 10 10>)", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = stretched_svg(c.svg + tail, 30, 20);
        if (!c.root) {
            EXPECT_FALSE(out) << *out;
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, *c.root + tail) << "the drawing itself is left alone";
    }
}

// The curtains in the armory at every window shape, the widest view (a camera size of 7.25
// just under 2:1) included. Shut, they hide the whole view; at either end of a slide they
// are clear of it. Everything else is hidden over a magenta backdrop, so magenta in the
// view is what the curtain leaves uncovered.
TEST(CurtainRender, ShutCurtainsCoverTheViewAndOpenOnesClearIt) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1280, 720}, {1600, 1200}, {2160, 720}, {1432, 720}};
    struct Case {
        const char* what;
        const char* curtain;
        double closing_after;  // < 0: the opening curtain, seen this long after the start
        double seconds;
        bool covered;
    };
    const Case cases[] = {
        {"opening curtain at the start", "Blackqout", -1, 0.0, true},
        // It starts to lift 0.25 s in, slides for 0.42 s and switches off at 0.7 s.
        {"opening curtain at the end of its slide", "Blackqout", -1, 0.68, false},
        {"closing curtain where its slide starts", "Blackin", 1.0, 0.0, false},
        {"closing curtain shut", "Blackin", 1.0, 0.4, true},
    };
    for (const Case& c : cases) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            Picture p(shipped_content(), "Armor Shop", size.width, size.height);
            Engine& engine = p.game->engine();
            if (c.closing_after >= 0) {
                p.game->seconds(c.closing_after);  // the opening curtain has lifted and gone
                p.game->find(c.curtain)->set_active(true);
            }
            p.game->seconds(c.seconds);
            Object* curtain = p.game->find(c.curtain);
            ASSERT_NE(curtain, nullptr);
            ASSERT_TRUE(curtain->active());
            Camera* camera = engine.main_camera();
            ASSERT_NE(camera, nullptr);
            camera->background = {1.0f, 0.0f, 1.0f, 1.0f};
            for (const auto& o : engine.objects())
                if (!o->parent() && o.get() != curtain && o.get() != &camera->object()) o->set_active(false);
            p.draw(0);
            const Viewport v = Camera::viewport(engine.screen());
            const SDL_Rect view{static_cast<int>(std::lround(v.x)),
                                static_cast<int>(std::lround(size.height - v.y - v.height)),
                                static_cast<int>(std::lround(v.width)), static_cast<int>(std::lround(v.height))};
            const int uncovered = p.count(view, 255, 0, 255, 40);
            if (c.covered)
                EXPECT_EQ(uncovered, 0);
            else
                EXPECT_EQ(uncovered, view.w * view.h);
        }
    }
}

// The showcase's buttons: pressed ones darken while held, the locked armory one is faded;
// and its garden has music.
TEST(ShowcaseRender, ButtonsShowTheirLooksAndTheGardenHasMusic) {
    Picture p(shipped_content(), "Showcase", 1280, 720);
    p.draw(2);
    const auto sounds = p.game->sounds();
    EXPECT_TRUE(std::find(sounds.begin(), sounds.end(), "ambient1") != sounds.end() ||
                std::find(sounds.begin(), sounds.end(), "ambient2") != sounds.end());
    auto centre = [&](const std::string& name) {
        const Vec2 s = p.game->session().to_screen(p.game->find(name)->position());
        return SDL_Point{static_cast<int>(s.x), 720 - static_cast<int>(s.y)};
    };
    auto brightness = [&](SDL_Point at) {
        int sum = 0;
        for (int dy = -20; dy <= 20; dy += 4)
            for (int dx = -20; dx <= 20; dx += 4) {
                const SDL_Color c = p.at(at.x + dx, at.y + dy);
                sum += c.r + c.g + c.b;
            }
        return sum;
    };
    const SDL_Point play = centre("Play Button"), menu = centre("Menu Button");
    const int play_up = brightness(play), menu_up = brightness(menu);
    p.game->session().down(p.game->find("Play Button")->position());
    p.draw(2);
    EXPECT_LT(brightness(play), play_up * 9 / 10) << "held down";
    EXPECT_EQ(brightness(menu), menu_up) << "the others keep their look";
    p.game->session().up();
    p.draw(2);
    EXPECT_EQ(brightness(play), play_up);

    // The locked button lets the dojo behind it show through.
    const SDL_Point shop = centre("Shop Button");
    const SDL_Color locked = p.at(shop.x - 20, shop.y);
    p.game->find("Shop Button")->get<Button>()->interactable = true;
    p.draw(2);
    const SDL_Color open = p.at(shop.x - 20, shop.y);
    EXPECT_FALSE(near(locked, open.r, open.g, open.b, 20)) << show(locked) << " vs " << show(open);
    EXPECT_GT(open.r, open.g + 80) << "an open button is solid red: " << show(open);
}

// A plain colour stretched over the window (the shades) is a filled rectangle, not a
// window-sized picture, and the cache lets go of what it no longer draws past its budget.
TEST(ArtCacheTest, PlainColoursAreFilledAndTheCacheKeepsToItsPixelBudget) {
    FixtureContent fixture;
    auto shade = with({{"name", "shade"}, {"position", {0, 0}}, {"scale", {40, 30}}},
                      {{"type", "Sprite"}, {"art", "dot"}, {"color", {1, 1, 1, 0.5}}});
    Picture p(fixture_content(fixture, json::array({shade})), "Main", 1000, 500);
    p.draw();
    EXPECT_TRUE(near(p.at(10, 10), 64, 192, 64, 1)) << "half green over grey: " << show(p.at(10, 10));
    EXPECT_TRUE(near(p.at(990, 490), 64, 192, 64, 1)) << show(p.at(990, 490));
    EXPECT_EQ(p.renderer->art().texture_count(), 0u);

    ArtCache& cache = p.renderer->art();
    const auto green = cache.plain_colour("dot");
    ASSERT_TRUE(green);
    EXPECT_TRUE(green->r == 0 && green->g == 255 && green->b == 0 && green->a == 255);
    EXPECT_FALSE(cache.plain_colour("bar")) << "two colours";
    EXPECT_FALSE(cache.plain_colour("nothing"));

    cache.set_pixel_budget(15000);
    for (int w : {100, 120, 140}) {
        ASSERT_TRUE(cache.get("bar", w, w / 2, false));
        cache.end_frame();
    }
    EXPECT_EQ(cache.texture_count(), 1u) << "the oldest unused go first";
    EXPECT_EQ(cache.pixels(), 140 * 70);
    ASSERT_TRUE(cache.get("bar", 200, 100, false));
    cache.end_frame();
    EXPECT_EQ(cache.pixels(), 200 * 100) << "what the frame drew stays, even past the budget";
}

// A body flying right along y 0 from x -4 at 4 units a second, followed, then stopped at
// x 4: its path shows as faint light dots under the UI, and only while the aim aid is on.
TEST(Render, TheLandedFlightPathIsFaintDotsAndTheAimAidHidesIt) {
    FixtureContent fixture;
    Picture p(
        fixture_content(
            fixture, json::array({with(
                         {{"name", "blade"}, {"position", {-4, 0}}},
                         {{"type", "Body"}, {"body_type", "dynamic"}, {"gravity_scale", 0}, {"velocity", {4, 0}}})})),
        "Main", 1000, 500);
    Object* blade = p.game->find("blade");
    p.game->engine().graphics().follow_flight(*blade);
    p.draw(0);
    p.game->seconds(2.0);
    p.draw(0);
    EXPECT_EQ(p.count({200, 240, 600, 20}, 128, 128, 128, 4), 600 * 20) << "nothing while it flies";
    blade->get<Body>()->set_type(BodyType::Static);
    p.draw(2);
    const auto& path = p.game->engine().graphics().flight_path();
    ASSERT_GT(path.size(), 20u);
    int lit = 0;
    for (int x = 300; x < 700; ++x) {
        const SDL_Color c = p.at(x, 250);
        EXPECT_TRUE(c.r >= 128 && c.r < 230) << x << ": faint, never solid white: " << show(c);
        lit += c.r > 150;
    }
    EXPECT_GT(lit, 40);  // dots ...
    EXPECT_LT(lit, 300);  // ... with gaps between them
    EXPECT_TRUE(near(p.at(500, 270), 128, 128, 128)) << "small dots: " << show(p.at(500, 270));

    p.game->engine().preferences().set_aim_aid(false);
    p.draw(1);
    EXPECT_EQ(p.count({200, 240, 600, 20}, 128, 128, 128, 4), 600 * 20);
}
