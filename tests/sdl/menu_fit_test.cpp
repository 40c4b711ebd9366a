// The level menu's texts measured in the system font at the sizes the renderer draws them:
// every line of a sheet stays on the sheet's paper, at every window shape the game supports.

#include "platform/camera.h"
#include "platform/graphics/sprite.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The paper of panel_small.svg: x 28 to 470 of its 500-wide view box, which is 5 units wide.
constexpr float kPaperLeft = -2.5f + 0.28f;
constexpr float kPaperRight = -2.5f + 4.70f;
// What a line keeps clear of the paper's edge on either side.
constexpr float kMargin = 0.1f;

// The shipped menu under the level's own camera, in a scene of its own.
std::shared_ptr<const Content> menu_content(FixtureContent& fixture) {
    fs::copy(shipped_content_root(), fixture.root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const json frame = json::parse(std::ifstream(shipped_content_root() / "frames" / "level.json"));
    const json camera = frame["objects"][0];
    EXPECT_EQ(camera["name"], "Main Camera");
    fixture.scene("Menu", json{{"objects", {camera, {{"template", "menus/menu_panel"}, {"id", "panel"}}}}});
    return fixture.load();
}

struct Shape {
    int width, height;
};

}  // namespace

TEST(MenuFit, EveryLineOfTheMenuSheetsStaysOnThePaper) {
    FixtureContent fixture;
    auto content = menu_content(fixture);
    ASSERT_TRUE(content);
    for (const Shape shape : {Shape{640, 480}, Shape{960, 720}, Shape{1440, 1080}, Shape{1280, 720}, Shape{1920, 1080},
                              Shape{1056, 480}, Shape{1584, 720}, Shape{2376, 1080}}) {
        for (const char* sheet : {"Main", "Options", "Confirm"}) {
            SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + " " + sheet);
            std::string error;
            auto canvas = OffscreenCanvas::create(shape.width, shape.height, error);
            ASSERT_TRUE(canvas) << error;
            Renderer renderer(canvas->renderer(), *content);
            if (!renderer.text().has_font()) GTEST_SKIP() << "no system font";
            TestGame game(content);
            game.engine().screen() = canvas->screen();
            ASSERT_TRUE(game.start("Menu"));
            game.frames(1);
            game.find("Menu Panel")->set_active(true);
            game.frames(1);
            for (const char* other : {"Main", "Options", "Confirm"})
                game.find(other)->set_active(other == std::string(sheet));
            game.seconds(0.5);  // the sheet has popped up
            const float ppu = game.get<Camera>("Main Camera")->pixels_per_unit();

            Object* panel = game.find(sheet);
            Object* board = panel->find_child("Board");
            ASSERT_NE(board, nullptr);
            const float paper_left = board->position().x + kPaperLeft * board->world_scale().x;
            const float paper_right = board->position().x + kPaperRight * board->world_scale().x;
            std::vector<Text*> texts;
            std::vector<Object*> pending{panel};
            while (!pending.empty()) {
                Object* o = pending.back();
                pending.pop_back();
                if (Text* t = o->get<Text>(); t && o->active()) texts.push_back(t);
                for (Object* c : o->children()) pending.push_back(c);
            }
            ASSERT_FALSE(texts.empty());
            for (Text* t : texts) {
                SCOPED_TRACE(t->text);
                // As the renderer draws it: capitals of a whole number of pixels.
                const int cap = static_cast<int>(std::lround(t->size * std::fabs(t->object().world_scale().y) * ppu));
                const TextImage* image = renderer.text().get(t->text, cap, t->bold, false);
                ASSERT_NE(image, nullptr);
                const float half = image->width * 0.5f / ppu;
                const float x = t->object().position().x;
                EXPECT_GE(x - half, paper_left + kMargin);
                EXPECT_LE(x + half, paper_right - kMargin);
            }
        }
    }
}
