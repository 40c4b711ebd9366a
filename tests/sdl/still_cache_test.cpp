// The still picture: what stood still is copied instead of drawn, and the picture never
// differs from drawing everything afresh.

#include "platform/content.h"
#include "platform/graphics/sprite.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/still_cache.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;

namespace {

std::vector<DrawKey> keys(int n) {
    static int components[16];
    std::vector<DrawKey> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)].component = &components[i];
        out[static_cast<std::size_t>(i)].content = "art" + std::to_string(i);
    }
    return out;
}

std::shared_ptr<const Content> shipped_content() {
    static std::shared_ptr<const Content> content = [] {
        std::vector<std::string> errors;
        auto c = Content::load(std::filesystem::path(NK_SOURCE_DIR) / "content", errors);
        for (const auto& e : errors) ADD_FAILURE() << e;
        return c;
    }();
    return content;
}

// Pixels that differ between two pictures of the same size.
int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

}  // namespace

TEST(StillCacheTest, CachesWhatStoodStillOverTwoFramesAndDropsWhatChanged) {
    std::string error;
    auto canvas = OffscreenCanvas::create(64, 64, error);
    ASSERT_TRUE(canvas) << error;
    StillCache cache(canvas->renderer());
    const std::vector<float> view{64, 64, 0, 0, 5};
    auto frame = [&](const std::vector<DrawKey>& k, const std::vector<float>& v) {
        StillCache::Plan p = cache.plan(k, v);
        if (p.rebuild) {
            EXPECT_TRUE(cache.begin(64, 64));
            cache.end(k, p.count);
        }
        return p;
    };
    auto k = keys(5);
    EXPECT_EQ(frame(k, view).count, 0u) << "first frame";
    EXPECT_EQ(frame(k, view).count, 0u) << "still for one frame only";
    StillCache::Plan p = frame(k, view);
    EXPECT_EQ(p.count, 5u);
    EXPECT_TRUE(p.rebuild);
    p = frame(k, view);
    EXPECT_EQ(p.count, 5u);
    EXPECT_FALSE(p.rebuild) << "drawn once, copied after that";

    // Item 3 moves: the picture is redrawn with the part in front of it only.
    k[3].pose.position = {1, 0};
    p = frame(k, view);
    EXPECT_EQ(p.count, 3u);
    EXPECT_TRUE(p.rebuild);
    k[3].pose.position = {2, 0};
    p = frame(k, view);
    EXPECT_EQ(p.count, 3u);
    EXPECT_FALSE(p.rebuild);

    // An item put in front of the cached ones, a colour, a trail that ages, the view.
    auto inserted = k;
    inserted.insert(inserted.begin() + 1, keys(6)[5]);
    p = frame(inserted, view);
    EXPECT_EQ(p.count, 1u) << "the cached picture lacks the new item: only the one in front of it is kept";
    EXPECT_TRUE(p.rebuild);
    auto changing = keys(5);
    for (int i = 0; i < 3; ++i) frame(changing, view);
    changing[2].changing = true;
    for (int i = 0; i < 3; ++i) p = frame(changing, view);
    EXPECT_EQ(p.count, 2u) << "an ageing trail is never cached";
    auto tinted = changing;
    tinted[0].color.a = 0.5f;
    EXPECT_EQ(frame(tinted, view).count, 0u);
    for (int i = 0; i < 3; ++i) frame(changing, view);
    EXPECT_EQ(frame(changing, {64, 64, 1, 0, 5}).count, 0u) << "the camera moved";
}

// The showcase drawn by one renderer frame after frame (the still picture in use) and by
// a fresh renderer each frame (everything drawn afresh) gives the same pixels, also
// right after things that the still picture holds change.
TEST(StillCacheTest, CopiedPictureMatchesDrawingEverything) {
    std::string error;
    auto kept = OffscreenCanvas::create(640, 360, error);
    auto fresh = OffscreenCanvas::create(640, 360, error);
    ASSERT_TRUE(kept && fresh) << error;
    auto content = shipped_content();
    TestGame game(content);
    game.engine().screen() = kept->screen();
    ASSERT_TRUE(game.start("Showcase"));
    Renderer renderer(kept->renderer(), *content);
    std::size_t most_cached = 0;
    auto compare = [&](const std::string& what) {
        for (int i = 0; i < 4; ++i) {
            game.frames(1);
            renderer.draw(game.engine());
            most_cached = std::max(most_cached, renderer.still_items());
            Renderer once(fresh->renderer(), *content);
            once.draw(game.engine());
            EXPECT_EQ(once.still_items(), 0u);
            EXPECT_EQ(differing(kept->pixels(), fresh->pixels()), 0) << what << ", frame " << i;
        }
    };
    compare("at rest");
    EXPECT_GT(most_cached, 10u) << "the backdrop is copied, not drawn";
    game.find("Tree")->set_position({-3.0f, -1.5f});
    compare("a cached sprite moved");
    game.find("Sky")->get<Sprite>()->color = {0.8f, 0.6f, 0.6f, 1.0f};
    compare("the first item tinted");
    game.find("Mountains")->set_active(false);
    compare("a cached sprite hidden");
    game.find("Mountains")->set_active(true);
    compare("and shown again");
    game.find("Title")->get<Text>()->text = "Garden";
    compare("a text changed");
}
