/*
 * Drives the scenery components in small made-up scenes whose lists, sizes and timings are chosen
 * to reach their limits. Most tests go through one_scene(), which writes the common kit, adds a
 * camera, loads, seeds, starts and plays one frame; named() then finds the live objects, spawned
 * copies included. Files a test needs must be in the fixture before one_scene() is called, as it
 * loads the content. Random results are checked as ranges under fixed seeds, timed ones by playing
 * on for a known time.
 */
#include "platform/animation/animator.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/body.h"
#include "presentation/scenery.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// An empty drawing is enough, because the bush test compares art names and not pixels.
constexpr const char* kArt = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="1 1"></svg>)";

// The seed is set before start() so that choices made while the scene starts already depend on it.
// A content error is reported here, but the game still runs on, since EXPECT does not stop the
// test.
std::unique_ptr<TestGame> one_scene(FixtureContent& fixture, json objects, std::uint64_t seed = 1) {
    add_screen_kit(fixture);
    objects.push_back(camera());
    fixture.scene("Main", json{{"objects", objects}});
    auto game = std::make_unique<TestGame>(fixture.load());
    EXPECT_EQ(fixture.errors(), Lines{});
    game->engine().random().set_seed(seed);
    game->start(0);
    game->frames(1);
    return game;
}

// Objects marked for destruction can still be in the engine's list, so they are filtered out along
// with inactive ones.
std::vector<Object*> named(TestGame& game, const std::string& name) {
    std::vector<Object*> out;
    for (const auto& o : game.engine().objects())
        if (o && o->name == name && !o->pending_destroy() && o->active()) out.push_back(o.get());
    return out;
}

}  // namespace

TEST(BackgroundTest, ShowsTheBackdropOfTheFlags) {
    struct Case {
        bool morning, noon;
        const char* shown;
    };
    // All four combinations of the flags: with both set Bg1 shows, so Morning goes before Noon,
    // and with neither Bg3 does.
    for (const Case c :
         {Case{true, false, "Bg1"}, Case{false, true, "Bg2"}, Case{true, true, "Bg1"}, Case{false, false, "Bg3"}}) {
        SCOPED_TRACE(c.shown);
        FixtureContent fixture;
        // The three backdrops start switched off, so the component has to switch one on.
        auto game = one_scene(
            fixture,
            {obj("Sky",
                 {comp("Background",
                       {{"Bg1", "Bg1"}, {"Bg2", "Bg2"}, {"Bg3", "Bg3"}, {"Morning", c.morning}, {"Noon", c.noon}})}),
             obj("Bg1", json::array(), false), obj("Bg2", json::array(), false), obj("Bg3", json::array(), false)});
        for (const char* bg : {"Bg1", "Bg2", "Bg3"}) EXPECT_EQ(active(*game, bg), std::string(bg) == c.shown) << bg;
    }
}

TEST(SceneryTest, TreesBlossomsAndCoverVaryAndSettle) {
    FixtureContent fixture;
    // The trees start at (3, 2) with z 5, away from the expected values, so the checks below prove
    // that they were moved.
    auto game = one_scene(fixture, {obj("Trees", {comp("Backtrees")}, true, {{"position", {3, 2}}, {"z", 5}}),
                                    obj("Blossom", {comp("Blossoms"), animator()}), obj("Cover", {comp("Fadeo")})});
    Object* trees = game->find("Trees");
    EXPECT_LE(std::abs(trees->position().x), 0.5f);
    EXPECT_EQ(trees->position().y, 0.0f);
    EXPECT_EQ(trees->z(), 0.0f);
    const float rise = game->get<Animator>("Blossom")->get_float("Rise");
    EXPECT_GE(rise, 1.0f);
    EXPECT_LE(rise, 2.0f);
    // With the frame one_scene() has already played, this looks at about 0.82 seconds and the next
    // step at about 0.92; the cover goes out in between.
    game->seconds(0.8);
    EXPECT_TRUE(active(*game, "Cover"));
    game->seconds(0.1);
    EXPECT_FALSE(active(*game, "Cover"));
}

TEST(HabitatTest, ScattersAtMostTenPlantsByTheirNames) {
    // The animator is there to receive `Rise`, which is read back from the copies below.
    auto plant = [](const std::string& name) {
        return json{{"object", {{"name", name}, {"components", {animator()}}}}};
    };
    int runs_at_limit = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        FixtureContent fixture;
        json biomes = json::array();
        // Makes ten templates of each of the four names, in separate files. The name matters
        // because the height and `Rise` expected of a copy depend on it.
        for (int i = 0; i < 40; ++i) {
            const std::string name = i % 4 == 0 ? "r1" : i % 4 == 1 ? "Blossoms" : i % 4 == 2 ? "Sticktree" : "Fern";
            fixture.file("templates/plants/" + std::to_string(i) + ".json", plant(name));
            biomes.push_back({{"template", "plants/" + std::to_string(i)}});
        }
        biomes.push_back(nullptr);  // an empty entry is skipped
        auto game = one_scene(fixture, {obj("Ground", {comp("Habitat", {{"biomes", biomes}})})}, seed);
        int copies = 0;
        for (const char* name : {"r1", "Blossoms", "Sticktree", "Fern"}) {
            for (Object* o : named(*game, name)) {
                ++copies;
                const Vec2 p = o->position();
                // Plants stand on whole columns from -10 to 9, twenty in all.
                EXPECT_EQ(p.x, std::floor(p.x));
                EXPECT_GE(p.x, -10.0f);
                EXPECT_LE(p.x, 9.0f);
                EXPECT_EQ(o->z(), 10.0f);
                const float rise = o->get<Animator>()->get_float("Rise");
                // The fixed height belongs to r1 alone; the other names get a range. `Rise` stays
                // at 0 for r1 and Sticktree.
                if (std::string(name) == "r1") {
                    EXPECT_FLOAT_EQ(p.y, -4.471f);
                    EXPECT_EQ(rise, 0.0f);
                } else if (std::string(name) == "Blossoms") {
                    EXPECT_GE(p.y, -4.6f);
                    EXPECT_LE(p.y, -4.57f);
                    EXPECT_GE(rise, 1.0f);
                    EXPECT_LE(rise, 2.0f);
                } else if (std::string(name) == "Sticktree") {
                    EXPECT_GE(p.y, -4.3f);
                    EXPECT_LE(p.y, -4.2f);
                    EXPECT_EQ(rise, 0.0f);
                } else {
                    EXPECT_GE(p.y, -4.66f);
                    EXPECT_LE(p.y, -4.53f);
                    EXPECT_GE(rise, 1.0f);
                    EXPECT_LE(rise, 2.3f);
                }
            }
        }
        EXPECT_LE(copies, Habitat::kMaxCopies);
        runs_at_limit += copies == Habitat::kMaxCopies;
    }
    // 40 templates at one chance in three nearly always reach the limit.
    EXPECT_GE(runs_at_limit, 15);
}

TEST(HabitatTest, ThreeTemplatesGiveAtMostThree) {
    int seen = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        FixtureContent fixture;
        fixture.file("templates/p1.json", json{{"object", {{"name", "p1"}}}});
        // The same template is listed three times, and each entry has its own chance of a copy.
        auto game = one_scene(
            fixture,
            {obj("Ground",
                 {comp("Habitat", {{"biomes", {{{"template", "p1"}}, {{"template", "p1"}}, {{"template", "p1"}}}}})})},
            seed);
        const auto copies = named(*game, "p1");
        EXPECT_LE(copies.size(), 3u);
        seen = std::max(seen, static_cast<int>(copies.size()));
    }
    // At one chance in three a run gives two or more copies with probability 7/27, about 26%, so
    // 30 runs without one would point to repeated entries being dropped.
    EXPECT_GE(seen, 2);
}

TEST(SceneryTest, BushesAndStarsStayInsideTheirLists) {
    FixtureContent fixture;
    json looks = json::array();
    for (int i = 0; i < 10; ++i) {
        fixture.file("art/bush" + std::to_string(i) + ".svg", kArt);
        looks.push_back("bush" + std::to_string(i));
    }
    // Both bushes start with this art, so a `bush` name afterwards shows that a look was drawn.
    fixture.file("art/dot.svg", kArt);
    // Three reveal events for two stars: the third finds no star left.
    fixture.file("animations/stars.json", json{{"states",
                                                {{"Default",
                                                  {{"duration", 1},
                                                   {"events",
                                                    {{{"time", 0.1}, {"method", "Shine"}},
                                                     {{"time", 0.2}, {"method", "Shine"}},
                                                     {{"time", 0.3}, {"method", "Shine"}}}}}}}}});
    // Shorter than the nine looks drawn from a full list, so the draw has to respect the list's
    // length.
    json short_list = {"bush0", "bush1"};
    auto game = one_scene(
        fixture, {obj("Bush", {comp("Sprite", {{"art", "dot"}}), comp("Randombush", {{"library", looks}})}),
                  obj("Shrub", {comp("Sprite", {{"art", "dot"}}), comp("Randombush", {{"library", short_list}})}),
                  obj("Night", {comp("Stars", {{"library", {"S1", "S2"}}}), animator("stars")}),
                  obj("S1", json::array(), false), obj("S2", json::array(), false)});
    const std::string bush = game->get<Sprite>("Bush")->art.name;
    EXPECT_NE(bush, "bush9");  // only the first nine looks are drawn from
    EXPECT_EQ(bush.rfind("bush", 0), 0u);
    const std::string shrub = game->get<Sprite>("Shrub")->art.name;
    EXPECT_TRUE(shrub == "bush0" || shrub == "bush1") << shrub;
    // Falls between the events at 0.1 and 0.2, so just one star is out.
    game->seconds(0.15);
    EXPECT_TRUE(active(*game, "S1"));
    EXPECT_FALSE(active(*game, "S2"));
    // Now past 0.3, so the surplus third event has fired too.
    game->seconds(0.3);
    EXPECT_TRUE(active(*game, "S2"));
}

TEST(BannerTest, CountsStartsAcrossSceneLoadsOfOneRun) {
    FixtureContent fixture;
    auto content = screen_content(
        fixture,
        {{"1", {{"objects", {camera(), obj("News", {comp("Scenenews")}), obj("News2", {comp("Scenenews2")})}}}}});
    TestGame game(content);
    game.start(1);
    std::vector<std::pair<bool, bool>> shown;
    for (int visit = 0; visit < 3; ++visit) {
        game.frames(1);
        shown.emplace_back(!gone(game, "News"), !gone(game, "News2"));
        game.engine().load_scene(1);
        game.frames(1);
    }
    // Scenenews stays on the first visit only, Scenenews2 on the first two.
    EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, false}}));

    // A new run of the game starts counting afresh.
    TestGame again(content);
    // This game shares `content` with the one before, so the count must live with the run and not
    // in the content or a static.
    again.start(1);
    again.frames(1);
    EXPECT_FALSE(gone(again, "News"));
}

TEST(CloudTest, CloudsEnterFromTheLeftAndDriftToTheirEnd) {
    FixtureContent fixture;
    fixture.file("project.json", json{{"tags", {"Untagged", "CldDest"}},
                                      {"draw_layers", {"Background", "Default", "Katana", "Trigger", "UI"}},
                                      {"collision_layers", {"Default"}}});
    // Without gravity the dynamic body keeps its height while it drifts, and as a trigger it can
    // meet the end area without being stopped by it.
    json cloud = {{"object",
                   {{"name", "Cloud"},
                    {"components",
                     {comp("Body", {{"type", "dynamic"}, {"gravity_scale", 0}}),
                      comp("BoxCollider", {{"size", {1, 0.5}}, {"trigger", true}}), comp("Clouds")}}}}};
    fixture.file("templates/cloud.json", cloud);
    // The area's left edge is at 0.8 - 0.1 = 0.7 and a cloud reaches 0.5 to the right of its
    // centre, so they meet at x 0.2. A cloud starting at 0 gets there after 0.2 / 0.15 = 1.3
    // seconds, one starting at -3.5 after about 25.
    auto game = one_scene(
        fixture,
        {obj("Sky", {comp("CloudCreator", {{"cloud1", {{"template", "cloud"}}}, {"cloud2", {{"template", "cloud"}}}})}),
         obj("End", {comp("BoxCollider", {{"size", {0.2, 20}}, {"trigger", true}})}, true,
             {{"tag", "CldDest"}, {"position", {0.8, 0}}})});
    auto clouds = named(*game, "Cloud");
    ASSERT_EQ(clouds.size(), 1u);
    const Vec2 first = clouds[0]->position();
    EXPECT_GE(first.x, -3.5f);
    EXPECT_LE(first.x, 0.0f);
    EXPECT_GE(first.y, 1.9f);
    EXPECT_LE(first.y, 3.75f);
    EXPECT_EQ(clouds[0]->z(), 10.0f);
    game->seconds(1.0);
    // After one second even a cloud that started at 0 has not reached the area, so the raw pointer
    // can still be used.
    EXPECT_NEAR(clouds[0]->position().x, first.x + 0.15f, 0.02f);

    // The first cloud reaches the end area and goes; within 80 s of the start a new one
    // comes in at the left, at -17 or -18, and drifts on.
    const Ref<Object> first_cloud = clouds[0];
    Object* next = nullptr;
    // Counts the second already played, so the limits below are measured from the start.
    double waited = 1.0;
    for (; waited < 80.5 && !next; waited += 1.0 / 60.0) {
        // Single frames catch the newcomer close to its entry: it drifts only 0.15 / 60 = 0.0025 a
        // frame, well inside the 0.01 allowed below.
        game->frames(1);
        for (Object* c : named(*game, "Cloud"))
            if (c != first_cloud.get()) next = c;
    }
    EXPECT_FALSE(first_cloud && !first_cloud->pending_destroy());
    ASSERT_NE(next, nullptr);
    EXPECT_GE(waited, 20.0);
    const Vec2 entry = next->position();
    EXPECT_TRUE(std::abs(entry.x + 17.0f) < 0.01f || std::abs(entry.x + 18.0f) < 0.01f) << entry.x;
    EXPECT_GE(entry.y, 1.9f);
    EXPECT_LE(entry.y, 3.75f);
    EXPECT_EQ(next->z(), 10.0f);
    game->seconds(2.0);
    // Two seconds at 0.15 make 0.3, the same speed as the first cloud.
    EXPECT_NEAR(next->position().x, entry.x + 0.3f, 0.02f);
}
