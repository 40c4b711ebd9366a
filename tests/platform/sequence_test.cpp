/*
 * Checks timed sequences by running a small scene frame by frame and reading two traces of
 * progress: the stage counter of a Timeline component and the lines left in hook_log(). A test
 * builds a game from JSON with one object, "t", runs a frame to start the sequence, then steps on
 * and compares. Besides wait lengths, the tests cover what ends a sequence: switching off or
 * destroying its object, or reloading the scene.
 */
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
using Log = std::vector<std::string>;

namespace {

class SequenceTest : public ::testing::Test {
protected:
    // The log is shared by the tests, so lines from an earlier one would break the exact
    // comparisons.
    void SetUp() override { hook_log().clear(); }
    std::unique_ptr<TestGame> timeline(json fields, json object_extra = json::object()) {
        json c = {{"type", "Timeline"}};
        c.update(fields);
        json o = {{"id", "t"}, {"name", "t"}, {"components", {c}}};
        // update() is not recursive, so a key in `object_extra` replaces the whole entry: passing
        // "components" would drop the Timeline.
        o.update(object_extra);
        return TestGame::with_scene(fixture, {{"objects", {o}}});
    }
    // Frames until the timeline reaches `stage`; -1 if it never does within `limit`.
    static int frames_until(TestGame& g, Timeline* t, int stage, int limit = 600) {
        for (int f = 0; f < limit; ++f) {
            if (t->stage >= stage) return f;
            g.frames(1);
        }
        return -1;
    }
    FixtureContent fixture;
};

}  // namespace

TEST_F(SequenceTest, StartRunsToTheFirstWaitAndWaitsCountGameTime) {
    struct Case {
        float first;
        float scale;
        int frames_to_middle;  // frames after the starting one
    };
    // Frames of 1/60 s: a wait resumes on the first frame whose game time has reached it.
    for (const Case& c : {Case{1.0f, 1.0f, 60}, Case{0.5f, 1.0f, 30}, Case{1.75f, 1.0f, 105}, Case{0.0f, 1.0f, 1},
                          Case{1.0f, 0.5f, 120}, Case{0.25f, 2.0f, 8}}) {
        SCOPED_TRACE(testing::Message() << "wait " << c.first << " at scale " << c.scale);
        hook_log().clear();
        FixtureContent fx;
        json o = {{"id", "t"}, {"name", "t"}, {"components", {{{"type", "Timeline"}, {"first", c.first}}}}};
        auto game = TestGame::with_scene(fx, {{"objects", {o}}});
        game->engine().clock().set_time_scale(c.scale);
        auto* t = game->get<Timeline>("t");
        game->frames(1);  // start runs the sequence up to its first wait, in this frame
        EXPECT_EQ(t->stage, 1);
        // At scale 2 a frame adds 2/60 s, so 0.25 s takes 7.5 frames and resumes on the 8th; a
        // wait of 0 still costs one frame.
        EXPECT_EQ(frames_until(*game, t, 2), c.frames_to_middle);
    }
}

TEST_F(SequenceTest, WaitZeroResumesOnTheNextFrame) {
    auto game = timeline({{"first", 0}, {"second", 0}});
    auto* t = game->get<Timeline>("t");
    game->frames(1);
    EXPECT_EQ(t->stage, 1);
    game->frames(1);
    EXPECT_EQ(t->stage, 2);
    game->frames(1);
    EXPECT_EQ(t->stage, 3);
    EXPECT_EQ(game->engine().running_sequences(), 0u);
}

TEST_F(SequenceTest, RealTimeWaitsIgnoreTheTimeScale) {
    auto game = timeline({{"first", 0.5}, {"real", true}});
    game->engine().clock().set_time_scale(0.1f);
    auto* t = game->get<Timeline>("t");
    game->frames(1);
    // Half a second is 30 frames of 1/60 s; counted in game time at scale 0.1 it would take 300.
    EXPECT_EQ(frames_until(*game, t, 2), 30);
}

TEST_F(SequenceTest, EndsForGoodWhenItsObjectIsSwitchedOff) {
    auto game = timeline({{"first", 0.5}});
    auto* t = game->get<Timeline>("t");
    game->frames(2);
    game->find("t")->set_active(false);
    game->frames(60);
    game->find("t")->set_active(true);
    // Twice the 30 frames the wait needs, so a sequence that had only been paused would reach its
    // middle here.
    game->frames(60);
    EXPECT_EQ(t->stage, 1);
    EXPECT_EQ(hook_log(), (Log{"t:begin"}));
}

TEST_F(SequenceTest, EndsWithItsObjectAndWithTheScene) {
    auto game = timeline({{"first", 0.5}});
    game->frames(2);
    game->engine().destroy(game->find("t"));
    game->frames(60);
    EXPECT_EQ(hook_log(), (Log{"t:begin"}));
    EXPECT_EQ(game->engine().running_sequences(), 0u);

    hook_log().clear();
    FixtureContent fx;
    json o = {{"id", "t"}, {"name", "t"}, {"components", {{{"type", "Timeline"}, {"first", 0.5}}}}};
    auto other = TestGame::with_scene(fx, {{"objects", {o}}});
    other->frames(2);
    other->engine().load_scene(0);  // the reloaded scene starts a fresh sequence
    other->frames(40);
    EXPECT_EQ(hook_log(), (Log{"t:begin", "t:begin", "t:middle", "t:end"}));
}

TEST_F(SequenceTest, EachStartIsASeparateInstanceAndByNameCallsStartOne) {
    auto game = timeline({{"first", 5}});
    game->frames(1);
    Component* t = game->get<Timeline>("t");
    const MethodInfo* once = t->class_info()->method("Once");
    ASSERT_TRUE(once);
    once->call(*t);
    game->frames(6);
    once->call(*t);
    // The Timeline's own wait of 5 s takes 300 frames, so it still runs beside the two Once
    // instances.
    EXPECT_EQ(game->engine().running_sequences(), 3u);
    // The first Once has now had 31 frames and the second 25, so only one is done; six more bring
    // the second to 31.
    game->frames(25);
    EXPECT_EQ(hook_log(), (Log{"t:begin", "t:once", "t:once", "t:once done"}));
    game->frames(6);
    EXPECT_EQ(hook_log(), (Log{"t:begin", "t:once", "t:once", "t:once done", "t:once done"}));
}
