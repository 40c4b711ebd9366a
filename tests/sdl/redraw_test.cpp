// Redrawing only what changed: frames drawn onto the kept picture match frames drawn in full
// (the same pixels), through idle animation, a throw in flight, a resize, a scene load and
// the things a still picture holds being moved, tinted, hidden and shown.

#include "app/sim/script_steps.h"
#include "platform/content.h"
#include "platform/graphics/sprite.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window.h"
#include "sdl/sdl_env.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Pixels whose colour differs between two pictures of the same size (alpha aside: a
// window's surface has none).
int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xffffff) != (b[i] & 0xffffff);
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

std::vector<Uint32> read(SDL_Renderer* r) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<Uint32> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    SDL_RenderFlush(r);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4);
    return out;
}

// Level 1 as a returning player finds it.
const std::map<std::string, int> kLevelOne{{"begin", 1}, {"level", 1}, {"wepid", 1}};

// The game drawn into two windows on the offscreen driver: one by a renderer that keeps its
// picture and redraws what changed, the other drawn in full every frame by a renderer that
// has seen the same frames. Each frame the two are compared.
class RedrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        WindowOptions o;
        o.width = 640;
        o.height = 360;
        o.renderer = RendererKind::Software;
        std::string error;
        for (auto* w : {&window, &reference, &composing}) {
            *w = Window::open(o, error);
            ASSERT_TRUE(*w) << error;
        }
        kept = std::make_unique<Renderer>(window->renderer(), *shipped_content());
        full = std::make_unique<Renderer>(reference->renderer(), *shipped_content());
        // How renderers that do not keep their output (OpenGL) draw.
        in_texture =
            std::make_unique<Renderer>(composing->renderer(), *shipped_content(), Renderer::Compose::InTexture);
    }
    void TearDown() override {
        kept.reset();
        full.reset();
        in_texture.reset();
        window.reset();
        reference.reset();
        composing.reset();
        SDL_Quit();
    }
    void resize(int width, int height) {
        for (auto* w : {&window, &reference, &composing}) SDL_SetWindowSize((*w)->sdl_window(), width, height);
    }
    // Draws the frame both ways; false (with a failure) when they differ.
    bool compare(TestGame& game, const std::string& what) {
        SDL_PumpEvents();
        game.engine().screen() = window->screen();
        kept->draw(game.engine());
        partial += kept->last_frame().full ? 0 : 1;
        drawn_whole.push_back(kept->last_frame().full);
        full->invalidate();
        full->draw(game.engine());
        EXPECT_TRUE(full->last_frame().full);
        in_texture->draw(game.engine());
        const std::vector<Uint32> whole = read(reference->renderer());
        const int n = differing(read(window->renderer()), whole);
        const int m = differing(read(composing->renderer()), whole);
        EXPECT_EQ(n, 0) << what << ", frame " << frame;
        EXPECT_EQ(m, 0) << what << ", frame " << frame << ", composed in a texture";
        ++frame;
        return n == 0 && m == 0;
    }
    void play(TestGame& game, const json& steps, const std::string& what) {
        run_script_steps(game.session(), steps, [&] { return compare(game, what); });
    }

    ScopedEnv video{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv framebuffer{"SDL_FRAMEBUFFER_ACCELERATION", "0"};
    std::unique_ptr<Window> window, reference, composing;
    std::unique_ptr<Renderer> kept, full, in_texture;
    int frame = 0;
    int partial = 0;  // frames the kept renderer drew in part
    std::vector<bool> drawn_whole;  // by frame
};

}  // namespace

TEST_F(RedrawTest, LevelOneIdleResizedAndWithAThrowInFlight) {
    TestGame game(shipped_content(), kLevelOne);
    game.engine().screen() = window->screen();
    ASSERT_TRUE(game.start(1));
    play(game, json::array({json{{"frames", 120}}}), "idle at tap to start");
    EXPECT_GT(partial, 50) << "the idle level is drawn in part";
    resize(800, 450);
    play(game, json::array({json{{"frames", 10}}}), "after a resize");
    EXPECT_EQ(game.engine().screen().width, 800);
    play(game,
         json::array({json{{"tap", "Filter"}}, json{{"seconds", 0.3}},
                      json{{"drag", {{"from", {-4.298, -1.928}}, {"to", {0.298, 1.928}}, {"frames", 6}}}},
                      json{{"seconds", 1.0}}}),
         "the shade lifting and a throw in flight");
}

TEST_F(RedrawTest, ShopThenALevelLoadedMidway) {
    TestGame game(shipped_content(), {{"begin", 1}, {"level", 6}, {"points", 900}});
    game.engine().screen() = window->screen();
    ASSERT_TRUE(game.start("Armor Shop"));
    play(game, json::array({json{{"frames", 90}}}), "the shop");
    EXPECT_GT(partial, 20) << "the shop is drawn in part";
    ASSERT_TRUE(game.engine().load_scene(6));
    const std::size_t loaded = drawn_whole.size();
    play(game, json::array({json{{"frames", 40}}}), "a level loaded from the shop");
    EXPECT_EQ(game.loads().back().first, 6);
    EXPECT_TRUE(drawn_whole.at(loaded)) << "a new scene is drawn whole";
}

// What a still picture holds changing in every way a draw item can.
TEST_F(RedrawTest, ShowcaseItemsMovedTintedHiddenShownAndRetexted) {
    TestGame game(shipped_content());
    game.engine().screen() = window->screen();
    ASSERT_TRUE(game.start("Showcase"));
    const json settle = json::array({json{{"frames", 4}}});
    play(game, settle, "at rest");
    game.find("Tree")->set_position({-3.0f, -1.5f});
    play(game, settle, "a sprite moved");
    game.find("Sky")->get<Sprite>()->color = {0.8f, 0.6f, 0.6f, 1.0f};
    play(game, settle, "the first item tinted");
    game.find("Mountains")->set_active(false);
    play(game, settle, "a sprite hidden");
    game.find("Mountains")->set_active(true);
    play(game, settle, "and shown again");
    game.find("Title")->get<Text>()->text = "Garden";
    play(game, settle, "a text changed");
    EXPECT_GT(partial, 5);
}

// A steady shade over a still scene costs nothing once drawn; only its fading frames are
// drawn whole, and a small change under it redraws only around that change.
TEST_F(RedrawTest, SteadyShadeCostsNothingAndItsFadeIsDrawnWhole) {
    FixtureContent fixture;
    fixture.file("art/disc.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="1 1" data-pivot="0.5 0.5">)"
                 R"(<circle cx="5" cy="5" r="5" fill="#ff8800"/></svg>)");
    fixture.file("art/shade.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="1 1" data-pivot="0.5 0.5">)"
                 R"(<rect width="10" height="10" fill="#000000"/></svg>)");
    auto sprite = [](const std::string& name, json fields) {
        fields["type"] = "Sprite";
        return json{{"name", name}, {"components", {fields}}};
    };
    json shade = sprite("Shade", {{"art", "shade"}, {"color", {1, 1, 1, 0.35}}, {"order", 1}});
    shade["scale"] = {40, 30};
    auto game = TestGame::with_scene(
        fixture, json{{"objects",
                       {{{"name", "Main Camera"},
                         {"position", {0, 0, -10}},
                         {"components", {{{"type", "Camera"}, {"size", 5}, {"background", "#336699"}}}}},
                        sprite("Disc", {{"art", "disc"}}),
                        shade}}});
    ASSERT_TRUE(game);
    Renderer local(window->renderer(), game->engine().content());
    auto frame = [&] {
        game->frames(1);
        game->engine().screen() = window->screen();
        local.draw(game->engine());
        return local.last_frame();
    };
    EXPECT_TRUE(frame().full);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame().pixels, 0) << "steady, frame " << i;
        EXPECT_FALSE(local.changed());
    }
    game->find("Shade")->get<Sprite>()->color.a = 0.5f;
    EXPECT_TRUE(frame().full) << "the shade fades";
    EXPECT_EQ(frame().pixels, 0);
    game->find("Disc")->set_position({1.0f, 0.0f});
    const Renderer::FrameStats moved = frame();
    EXPECT_FALSE(moved.full);
    EXPECT_GT(moved.pixels, 0);
    EXPECT_LT(moved.pixels, 640 * 360 / 10) << "around the disc, before and after";
}
