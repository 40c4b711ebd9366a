// The slow-motion finish: a cutting edge reaching the final fruit slows the game for half
// a second of real time and leaves the physics step short; the extra looks at the first press.

#include "targets/final.h"
#include "targets_fixture.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Returns an array so that a test can push its fruit onto it. The type and variations are written
// over whatever the caller passes; other fields, such as slowdownfactor, go through unchanged.
json manager(json fields = json::object()) {
    fields["type"] = "FinalManager";
    fields["variations"] = {"look_a", "look_b"};
    return json::array({
        {{"id", "finma"}, {"name", "Final Manager"}, {"components", {fields}}},
        {{"id", "look_a"}, {"name", "Look A"}, {"active", false}},
        {{"id", "look_b"}, {"name", "Look B"}, {"active", false}},
    });
}

// A final fruit that is not cut by the edge (a target area of its own), so it can be reached twice.
json final_area() {
    // The finma field holds the id given in manager(), so this object belongs in a scene built
    // from that array.
    return {{"name", "Final Area"},
            {"position", {0, 1}},
            {"components",
             {{{"type", "FinalApple"}, {"finma", "finma"}},
              {{"type", "BoxCollider"}, {"trigger", true}, {"size", {0.6, 0.6}}}}}};
}

// Starting 1 unit to the left at speed 20, the edge needs 0.05 s, about three frames, to reach the
// point.
void edge_through(TestGame& game, Vec2 at) { throw_weapon(game, "edge", {at.x - 1.0f, at.y}, {20.0f, 0.0f}); }

// Frames until the time scale is back to 1, or -1.
int frames_until_normal(TestGame& game, int limit) {
    // The scale is checked before a frame is run, so a game already at normal speed gives 0.
    for (int n = 0; n < limit; ++n) {
        if (game.engine().clock().time_scale() == 1.0f) return n;
        game.frames(1);
    }
    return -1;
}

}  // namespace

TEST(FinalTest, TheSlowMotionLastsHalfASecondOfRealTimeAndLeavesTheShortStep) {
    struct Case {
        float factor;
        int frames;  // 0.25 s of game time in frames of 1/60 s of real time
    };
    // The slowdown spans a fixed stretch of game time, so a stronger one lasts longer in real
    // time: 0.25 / 0.5 is 0.5 s or 30 frames, 0.25 / 0.25 is 1 s or 60 frames.
    for (const Case c : {Case{0.5f, 30}, Case{0.25f, 60}}) {
        SCOPED_TRACE(c.factor);
        FixtureContent fixture;
        json objects = manager({{"slowdownfactor", c.factor}});
        objects.push_back(final_area());
        auto game = start_targets_level(fixture, objects);
        edge_through(*game, {0, 1});
        Clock& clock = game->engine().clock();
        // Stops at the first slowed frame, so the count below starts there; the limit of 10 ends
        // the loop if the edge never triggers anything.
        for (int i = 0; i < 10 && clock.time_scale() == 1.0f; ++i) game->frames(1);
        ASSERT_FLOAT_EQ(clock.time_scale(), c.factor);
        // The step shrinks with the factor: 0.5 gives 0.01 and 0.25 gives 0.005.
        EXPECT_FLOAT_EQ(clock.fixed_step(), c.factor * 0.02f);
        EXPECT_NEAR(frames_until_normal(*game, 200), c.frames, 1);
        EXPECT_FLOAT_EQ(clock.fixed_step(), c.factor * 0.02f) << "the short step stays";
    }
}

TEST(FinalTest, ASecondEdgeDoesNotSlowTheGameAgain) {
    FixtureContent fixture;
    json objects = manager();
    objects.push_back(final_area());
    auto game = start_targets_level(fixture, objects);
    edge_through(*game, {0, 1});
    // Long enough for the edge's flight and the half second of slow motion to be over before the
    // second edge is thrown.
    game->seconds(1.0);
    ASSERT_FLOAT_EQ(game->engine().clock().time_scale(), 1.0f);
    edge_through(*game, {0, 1});
    // Fifteen frames are 0.25 s, well past the second edge's arrival. Checking after each one
    // catches even a brief slowdown.
    for (int i = 0; i < 15; ++i) {
        game->frames(1);
        EXPECT_FLOAT_EQ(game->engine().clock().time_scale(), 1.0f);
    }
}

TEST(FinalTest, CuttingTheLastFruitSlowsTheFinishAndTheWinStillComes) {
    FixtureContent fixture;
    json objects = manager();
    json apple = placed("apple", {0, 1}, "Fruits.god");
    // The placed apple still cuts and counts as a fruit, so one edge both starts the slow motion
    // and brings the count to 0.
    apple["components"] = {{{"type", "FinalApple"}, {"finma", "finma"}}};
    objects.push_back(apple);
    auto game = start_targets_level(fixture, objects);
    edge_through(*game, {0, 1});
    for (int i = 0; i < 10 && game->engine().clock().time_scale() == 1.0f; ++i) game->frames(1);
    EXPECT_FLOAT_EQ(game->engine().clock().time_scale(), 0.5f);
    EXPECT_EQ(god_of(*game).count, 0);
    // A result under the limit means a load came in time. The scale is checked after it, since the
    // next level must not start slowed.
    EXPECT_LT(run_until_load(*game, 4.0), 4.0);
    EXPECT_FLOAT_EQ(game->engine().clock().time_scale(), 1.0f);
    EXPECT_EQ(loads_of(*game).back().number, 8);
}

TEST(FinalTest, ASlowMotionCutShortStillGivesBackNormalSpeed) {
    FixtureContent fixture;
    json objects = manager();
    objects.push_back(final_area());
    auto game = start_targets_level(fixture, objects);
    // Called directly, so the start of the slow motion does not depend on an edge's flight.
    game->get<FinalManager>("Final Manager")->SlowDown();
    // Five frames are about 0.08 s, well inside the half second, so the manager is destroyed while
    // the game is still slow.
    game->frames(5);
    ASSERT_FLOAT_EQ(game->engine().clock().time_scale(), 0.5f);
    game->engine().destroy(game->find("Final Manager"));
    game->frames(1);
    EXPECT_FLOAT_EQ(game->engine().clock().time_scale(), 1.0f);
}

TEST(FinalTest, TheFirstPressShowsTheExtraLooks) {
    FixtureContent fixture;
    auto game = start_targets_level(fixture, manager());
    game->seconds(0.5);
    EXPECT_FALSE(game->find("Look A")->active());
    game->session().down({2, 2});
    game->frames(1);
    EXPECT_TRUE(game->find("Look A")->active());
    EXPECT_TRUE(game->find("Look B")->active());
    game->session().up();
    game->frames(1);
    // Hidden by hand, so that a second reaction to a press would show up as the look coming back
    // on.
    game->find("Look A")->set_active(false);
    game->session().down({2, 2});  // only the first press counts
    game->frames(1);
    EXPECT_FALSE(game->find("Look A")->active());
}
