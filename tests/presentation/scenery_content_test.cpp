// The game's own scenery templates and music in small scenes, headless.

#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/graphics/sprite.h"
#include "presentation/display.h"
#include "presentation/scenery.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

std::shared_ptr<const Content> shipped(FixtureContent& fixture, const std::map<std::string, json>& scenes) {
    return shipped_screens(fixture, scenes);
}

// Scene 1 holds a camera and `objects`.
std::shared_ptr<const Content> level_of(FixtureContent& fixture, json objects) {
    // The camera goes in front of the caller's objects. `objects` is a by-value copy, so the
    // caller's JSON stays as it was.
    objects.insert(objects.begin(), camera());
    return shipped(fixture, {{"1", {{"objects", objects}}}});
}

// The seed goes in before start() so that choices made while the scene starts already depend on
// it. Errors are checked here on behalf of the callers, with EXPECT because ASSERT cannot be used
// in a function that returns a value.
std::unique_ptr<TestGame> play(std::shared_ptr<const Content> content, std::uint64_t seed = 1) {
    auto game = std::make_unique<TestGame>(std::move(content));
    game->engine().random().set_seed(seed);
    game->start(1);
    game->frames(1);
    EXPECT_EQ(game->errors(), Lines{});
    return game;
}

std::unique_ptr<TestGame> scene_of(FixtureContent& fixture, json objects) { return play(level_of(fixture, objects)); }

std::vector<Object*> live_named(TestGame& game, const std::string& name) {
    std::vector<Object*> out;
    for (const auto& o : game.engine().objects())
        if (o && o->name == name && o->active() && !o->pending_destroy()) out.push_back(o.get());
    return out;
}

// A null pointer counts as not live, so the result of find() can be passed straight in.
bool live(Object* o) { return o && o->active() && !o->pending_destroy(); }

}  // namespace

TEST(SceneryContentTest, BackdropShowsItsTimeOfDayAndDuskBringsOutTheStars) {
    struct Case {
        json set;
        const char* shown;
    };
    // Sunset needs no flag: it shows when the template is used without overrides.
    for (const Case& c : {Case{{{"Background.Morning", true}}, "Morning"}, Case{{{"Background.Noon", true}}, "Noon"},
                          Case{json::object(), "Sunset"}}) {
        SCOPED_TRACE(c.shown);
        FixtureContent fixture;
        auto game = scene_of(fixture, {{{"template", "scenery/backdrop"}, {"set", c.set}}});
        Object* backdrop = game->find("Backdrop");
        ASSERT_NE(backdrop, nullptr);
        for (const char* time : {"Morning", "Noon", "Sunset"}) {
            const auto it = std::find_if(backdrop->children().begin(), backdrop->children().end(),
                                         [&](const Object* child) { return child->name == time; });
            ASSERT_NE(it, backdrop->children().end()) << time;
            EXPECT_EQ(live(*it), std::string(time) == c.shown) << time;
        }
    }

    FixtureContent fixture;
    auto game = scene_of(fixture, {{{"template", "scenery/backdrop"}}});
    // Only two of the stars are counted, the first and the last, so the sum reads 0 before the
    // show, 1 during it and 2 at its end.
    auto stars = [&] { return live_named(*game, "Star 1").size() + live_named(*game, "Star 8").size(); };
    EXPECT_EQ(stars(), 0u);
    game->seconds(1.0);
    EXPECT_EQ(stars(), 1u);  // the first is out, the last not yet
    game->seconds(7.0);
    EXPECT_EQ(stars(), 2u);
}

TEST(SceneryContentTest, GroundPlantsStandOnTheGroundAndNeverPassTen) {
    const std::vector<std::string> names{"p1", "p2", "Blossoms", "r1", "r2", "Sticktree", "Fern"};
    int most = 0;
    FixtureContent fixture;
    // The content is built once and shared; the games differ only in their seed.
    const auto content = level_of(fixture, {{{"template", "scenery/habitat"}}});
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        auto game = play(content, seed);
        int copies = 0;
        for (const std::string& name : names) {
            for (Object* plant : live_named(*game, name)) {
                ++copies;
                EXPECT_EQ(plant->z(), 10.0f);
                if (name == "r1" || name == "r2") {
                    EXPECT_FLOAT_EQ(plant->position().y, -4.471f);
                }
                // Whatever the height rule, the art's foot ends up at the ground's top.
                const Object* art = plant->children()[0]->children()[0];
                // The position is the art's centre, so the foot lies half the scaled height below
                // it. Art 2 units high at scale 0.5 with its centre at -3.6 has its foot at -3.6 -
                // 0.5 * 2 * 0.5 = -4.1.
                const float foot =
                    art->position().y -
                    0.5f * game->engine().content().art(art->get<Sprite>()->art.name)->size.y * art->world_scale().y;
                EXPECT_NEAR(foot, -4.1f, 0.12f) << name;
            }
        }
        EXPECT_LE(copies, Habitat::kMaxCopies);
        most = std::max(most, copies);
    }
    // Without this the upper limit would also hold if nothing ever grew.
    EXPECT_GE(most, 3);
}

TEST(SceneryContentTest, BushPicksOneOfItsNineLooks) {
    std::set<std::string> looks;
    FixtureContent fixture;
    const auto content = level_of(fixture, {{{"template", "scenery/bush"}}});
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        auto game = play(content, seed);
        looks.insert(game->get<Sprite>("Bush")->art.name);
    }
    EXPECT_GE(looks.size(), 5u);
    // rfind() with position 0 can match only at the start, which makes this a prefix test.
    for (const std::string& look : looks) EXPECT_EQ(look.rfind("bush_", 0), 0u) << look;
}

TEST(SceneryContentTest, TheFirstCloudDriftsRightUntilTheEndAreaTakesIt) {
    FixtureContent fixture;
    auto game = scene_of(fixture, {{{"template", "scenery/clouds"}}});
    auto clouds = live_named(*game, "Cloud");
    ASSERT_EQ(clouds.size(), 1u);
    // Held as a Ref because the cloud is destroyed during the test and the loop below goes on
    // asking about it.
    const Ref<Object> first = clouds[0];
    const float x0 = first->position().x;
    game->seconds(10.0);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->position().x, x0 + 1.5f, 0.05f);
    // It meets the area (from x 16.5, the cloud 1.4 wide either side) after about
    // (15.1 - x0) / 0.15 seconds, and not before.
    const double due = (15.1 - x0) / Clouds::kDrift;
    // Starts at the 10 seconds already played. If 150 is reached the cloud is still there, and the
    // check after the loop fails.
    int waited = 10;
    for (; waited < 150 && first && !first->pending_destroy(); ++waited) game->seconds(1.0);
    EXPECT_FALSE(first && !first->pending_destroy());
    // The wait is counted in whole seconds, so it can only match `due` roughly.
    EXPECT_NEAR(waited, due, 2.0);
}

TEST(SceneryContentTest, CoverFadesAndSwitchesItselfOff) {
    FixtureContent fixture;
    auto game = scene_of(fixture, {{{"template", "scenery/cover"}}});
    EXPECT_TRUE(live(game->find("Cover")));
    game->seconds(0.5);
    // The fade is sampled on its way and again after 0.9 seconds in total, when the object must be
    // off and not merely transparent.
    EXPECT_LT(game->get<Sprite>("Cover")->color.a, 0.6f);
    game->seconds(0.4);
    EXPECT_FALSE(live(game->find("Cover")));
}

TEST(SceneryContentTest, BannerShowsOnTheFirstTwoVisitsOfARun) {
    FixtureContent fixture;
    json banner = {{"template", "scenery/banner"}, {"components", {comp("Scenenews2")}}};
    // One game is kept across the reloads, because the visits are counted per run.
    auto game = std::make_unique<TestGame>(shipped(fixture, {{"1", {{"objects", {camera(), banner}}}}}));
    game->start(1);
    std::vector<bool> shown;
    for (int visit = 0; visit < 3; ++visit) {
        game->frames(2);
        shown.push_back(live(game->find("Banner")));
        game->engine().load_scene(1);
        game->frames(1);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

TEST(AmbientContentTest, OneTrackPlaysOnFromTheEpisodesToTheEnding) {
    FixtureContent fixture;
    // No scenes are added here, so Episodes and Ending come from the game's own content.
    TestGame game(shipped(fixture, {}), {{"begin", 1}, {"level", 6}});
    game.start("Episodes");
    game.frames(2);
    Object* music = game.find("Ambient");
    ASSERT_NE(music, nullptr);
    // Unequal states mean that exactly one of the two tracks is on.
    EXPECT_NE(live(game.find("Track 1")), live(game.find("Track 2")));
    game.engine().load_scene("Ending");
    game.frames(3);
    EXPECT_EQ(game.loads().back().second, "Ending");
    EXPECT_EQ(live_named(game, "Ambient"), (std::vector<Object*>{music}));
    Lines ambient;
    // Other sounds may be in the log as well; the prefix picks out both tracks, so a switch from
    // one to the other would count as a second start.
    for (const std::string& s : sounds_of(game))
        if (s.rfind("Track", 0) == 0) ambient.push_back(s);
    EXPECT_EQ(ambient.size(), 1u);  // started once, never again
}
