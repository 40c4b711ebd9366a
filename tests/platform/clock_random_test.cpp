/*
 * Checks the seeded random source and the frame clock on their own, with no engine or scene. The
 * random tests fix the bounds of draws and the exact sequence a seed gives. The clock tests feed
 * frame lengths to begin_frame, drain the fixed steps, then compare step counts, scaled time and
 * real time.
 */
#include "platform/clock.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>

using namespace nk;

TEST(RandomTest, WholeDrawsExcludeTheUpperEndRealDrawsIncludeBoth) {
    Random r(7);
    std::set<int> seen;
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const int n = r.range(0, 7);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 7);
        seen.insert(n);
        const float x = r.range(0.0f, 1.0f);
        ASSERT_GE(x, 0.0f);
        ASSERT_LE(x, 1.0f);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_EQ(seen.size(), 7u);  // each of 0..6 turns up
    // The seed is fixed, so these extremes come out the same on every run. 20000 draws make a
    // value below 0.001 and one above 0.999 all but certain.
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(r.range(5, 5), 5);  // empty range gives its start
    EXPECT_EQ(r.range(5, 2), 5);
    EXPECT_EQ(r.range(-3, -2), -3);
    EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
}

TEST(RandomTest, TheSameSeedGivesTheSameNumbers) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 1000);
        EXPECT_EQ(x, b.range(0, 1000));
        differs = differs || x != c.range(0, 1000);
    }
    EXPECT_TRUE(differs);
    // Fixed numbers guard against an accidental change of generator between builds.
    Random fixed(1);
    EXPECT_EQ(fixed.range(0, 1000000), 702921);
}

TEST(ClockTest, FixedStepsCountWholeStepsWithoutDrift) {
    Clock c;
    int steps = 0;
    for (int f = 0; f < 6000; ++f) {
        // 1/60 s is no multiple of 0.02 s, so a frame yields none or one step and the remainder
        // has to carry over.
        c.begin_frame(1.0 / 60.0);
        while (c.next_fixed_step()) ++steps;
    }
    EXPECT_EQ(steps, 5000);  // 100 s at 0.02
    EXPECT_NEAR(c.time(), 100.0, 1e-9);
}

TEST(ClockTest, AStallIsClampedAndTimeScaleApplies) {
    Clock c;
    c.begin_frame(5.0);
    EXPECT_NEAR(c.time(), Clock::kMaxFrame, 1e-12);
    c.set_time_scale(0.25f);
    // 0.04 s at scale 0.25 adds 0.01 s of game time but the full 0.04 s of real time.
    c.begin_frame(0.04);
    EXPECT_NEAR(c.time(), Clock::kMaxFrame + 0.01, 1e-9);
    EXPECT_NEAR(c.real_time(), Clock::kMaxFrame + 0.04, 1e-9);
    EXPECT_FLOAT_EQ(c.delta(), 0.01f);
    EXPECT_FLOAT_EQ(c.unscaled_delta(), 0.04f);
    c.set_in_fixed(true);
    EXPECT_FLOAT_EQ(c.delta(), 0.02f);  // inside a physics step, delta is the step
}
