// Moving obstacles on the game's templates: the saw, the grinder and the wanderer.

#include "platform/audio/audio.h"
#include "targets/obstacles.h"
#include "targets_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

TEST(SawTest, TurnsOneHundredFiftyDegreesPerSecondOfGameTimeAtAnyStep) {
    struct Case {
        float step;
        float scale;
        double real_seconds;
    };
    // Real seconds times scale come to one game second in each case, for example 2.0 x 0.5, so the
    // same 150 degrees are expected throughout.
    for (const Case c : {Case{0.02f, 1.0f, 1.0}, Case{0.01f, 1.0f, 1.0}, Case{0.01f, 0.5f, 2.0}}) {
        SCOPED_TRACE(std::to_string(c.step) + " x" + std::to_string(c.scale));
        FixtureContent fixture;
        auto game = start_targets_level(fixture, json::array({placed("saw", {0, 0})}));
        Clock& clock = game->engine().clock();
        clock.set_fixed_step(c.step);
        clock.set_time_scale(c.scale);
        Object* saw = game->find("Saw");
        const float before = saw->rotation();
        const double t0 = clock.time();
        game->seconds(c.real_seconds);
        const double game_seconds = clock.time() - t0;
        // Checked first, so that a wrong clock is not mistaken for a wrong saw.
        EXPECT_NEAR(game_seconds, 1.0, 1e-6);
        // The slack is one fixed step of turning: 3 degrees at a step of 0.02 and 1.5 at 0.01.
        EXPECT_NEAR(saw->rotation() - before, 150.0f, 150.0f * c.step + 1e-3) << "counter-clockwise";
    }
}

namespace {

// Members are destroyed in reverse order, so the game goes before the fixture it was started from.
// Keep `fixture` declared first.
struct GrinderGame {
    FixtureContent fixture;
    std::unique_ptr<TestGame> game;
    Object* wheel = nullptr;
    SoundSource* sound = nullptr;

    GrinderGame(bool manual, bool semimanual) {
        json set = {{"Grinder.manual", manual}, {"Grinder.semimanual", semimanual}, {"Grinder.velocity", 90}};
        // A manual grinder must start silent, so its source may not play by itself. An automatic
        // one keeps the template's setting.
        if (manual) set["SoundSource.play_on_awake"] = false;
        // The level's count is 1, so a single `Goal()` wins it.
        game =
            start_targets_level(fixture, json::array({placed("grinder", {0, 0}, "Grinder.god", set)}), {{"count", 1}});
        wheel = game->find("Wheel");
        sound = game->get<SoundSource>("Grinder");
    }
    // Signed degrees over the given frames, where a negative result is clockwise.
    float turned_over(int frames) {
        const float before = wheel->rotation();
        game->frames(frames);
        return wheel->rotation() - before;
    }
};

}  // namespace

TEST(GrinderTest, AManualGrinderWaitsForTheFirstPressThenSoundsAndTurnsInThatFrame) {
    GrinderGame g(true, false);
    EXPECT_FLOAT_EQ(g.turned_over(30), 0.0f);
    EXPECT_FALSE(g.sound->is_playing());
    g.game->session().down({3, 3});
    // One frame at 90 degrees a second is 1.5 degrees, so a start delayed by even one frame would
    // give zero here.
    EXPECT_NEAR(g.turned_over(1), -90.0f / 60.0f, 1e-3) << "clockwise, from the press's own frame";
    EXPECT_TRUE(g.sound->is_playing());
    g.game->session().up();
    EXPECT_NEAR(g.turned_over(60), -90.0f, 0.01f) << "and on without further presses";
}

TEST(GrinderTest, OnlyAManualSemimanualGrinderStopsOnceTheLevelIsWon) {
    struct Case {
        bool manual, semimanual;
        bool turns_after_win;
    };
    for (const Case c :
         {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}, Case{false, false, true}}) {
        SCOPED_TRACE(std::string(c.manual ? "manual" : "automatic") + (c.semimanual ? " semimanual" : ""));
        GrinderGame g(c.manual, c.semimanual);
        // Automatic grinders get the press too, so all four cases run through the same steps and
        // differ just in their two flags.
        g.game->session().down({3, 3});
        g.game->frames(1);
        g.game->session().up();
        // Proves that the wheel was turning before the win. Without this, a grinder that had
        // failed to start would look like one that stopped.
        EXPECT_NE(g.turned_over(10), 0.0f);
        god_of(*g.game).Goal();  // the last target
        // Compared with exactly zero: a stopped wheel may not creep, and its sound has to stop
        // with it.
        EXPECT_EQ(g.turned_over(10) != 0.0f, c.turns_after_win);
        EXPECT_EQ(g.sound->is_playing(), c.turns_after_win);
    }
}

namespace {

// The wanderer's position every frame for `seconds`.
std::vector<Vec3> track(TestGame& game, Object& o, double seconds) {
    std::vector<Vec3> out;
    // Entry i holds the position after i + 1 frames, and the starting position is not in the list.
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
        game.frames(1);
        out.push_back(o.position3());
    }
    return out;
}

// Exact on purpose: a pause means no motion at all, and a tolerance could take slow gliding for a
// pause.
bool same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Seconds until the first frame that moved.
double first_move(const std::vector<Vec3>& path, Vec3 from) {
    for (std::size_t i = 0; i < path.size(); ++i)
        if (!same(path[i], from)) return static_cast<double>(i + 1) / 60.0;
    // Negative when nothing moved, which falls below any start time the callers accept.
    return -1.0;
}

}  // namespace

TEST(WandererTest, VerticalStepsPauseThenGlideAtItsSpeedToGoalsInsideTheBand) {
    FixtureContent fixture;
    // `step` is the gliding speed here: 2.0 allows at most 2/60, about 0.033 units, per frame.
    json set = {{"Circletree.periodmin", 0.3}, {"Circletree.periodmax", 0.6}, {"Circletree.step", 2.0}};
    // At the band's top edge every draw gives a goal elsewhere, so the first pause ends in motion.
    auto game = start_targets_level(fixture, json::array({placed("wanderer", {1, -2}, "", set)}));
    Object* w = game->find("Wanderer");
    const Vec3 from = w->position3();
    const auto path = track(*game, *w, 30.0);
    const double start = first_move(path, from);
    EXPECT_GE(start, 0.3);
    // Two frames of slack, for the frame in which the pause ends and the one in which motion first
    // shows.
    EXPECT_LE(start, 0.6 + 2.0 / 60.0);
    // Pauses: runs of frames without motion. Each stop is a goal, and goals lie in the band.
    int stops = 0;
    // The last place it rested. Starting from the spawn point keeps the opening pause from
    // counting as a stop.
    Vec3 previous = from;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const float dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        EXPECT_FLOAT_EQ(path[i].x, 1.0f);
        EXPECT_LE(std::abs(dy), 2.0f / 60.0f + 1e-5f) << "at most step x frame time";
        EXPECT_EQ(dx, 0.0f);
        const bool paused = same(path[i], path[i - 1]);
        // Counts a stop once, on its first still frame. Later frames of the same pause equal
        // `previous` and are skipped.
        if (paused && !same(path[i], previous)) {
            ++stops;
            EXPECT_GT(path[i].y, -5.0f);
            EXPECT_LT(path[i].y, -2.0f);
            // A whole step of -2 to 1 from the last goal, or a height redrawn from -4 to -2.5.
            const float d = path[i].y - previous.y;
            // From -2.5, for instance, a goal of -3.5 passes as a step of -1. One of -3.2 is no
            // whole step away but passes as redrawn.
            const bool by_step = std::abs(d - std::round(d)) < 1e-4f && std::round(d) >= -2.0f && std::round(d) <= 1.0f;
            const bool redrawn = path[i].y >= -4.0f - 1e-5f && path[i].y <= -2.5f + 1e-5f;
            EXPECT_TRUE(by_step || redrawn) << previous.y << " -> " << path[i].y;
            previous = path[i];
        }
    }
    EXPECT_GT(stops, 15) << "it keeps wandering";
}

TEST(WandererTest, AHorizontalWandererStartsAfterThreeQuartersOfASecondAndDriftsLeft) {
    FixtureContent fixture;
    json set = {{"Circletree.horizontal", true},
                {"Circletree.periodmin", 0.5},
                {"Circletree.periodmax", 3},
                {"Circletree.step", 1.5}};
    auto game = start_targets_level(fixture, json::array({placed("wanderer", {4, -3}, "", set)}));
    Object* w = game->find("Wanderer");
    const Vec3 from = w->position3();
    const auto path = track(*game, *w, 12.0);
    const double start = first_move(path, from);
    // The delay of 0.75 s is followed by a pause of `periodmin`, 0.5 s, so motion is due at 1.25 s
    // although `periodmax` is 3.
    EXPECT_NEAR(start, 0.75 + 0.5, 2.0 / 60.0);
    // Both start outside the band, each on the far side, so the first height compared replaces
    // them.
    float lowest = 0.0f, highest = -10.0f;
    for (std::size_t i = 1; i < path.size(); ++i) {
        EXPECT_LE(path[i].x, path[i - 1].x + 1e-6f) << "never to the right";
        lowest = std::min(lowest, path[i].y);
        highest = std::max(highest, path[i].y);
    }
    // Small wobbles are not enough: over the twelve seconds it has to get more than 3 units to the
    // left.
    EXPECT_LT(path.back().x, from.x - 3.0f);
    EXPECT_GT(lowest, -5.0f);
    EXPECT_LT(highest, -2.0f);
}

TEST(WandererTest, AWandererInsideAGroupKeepsWandering) {
    // A group at an offset that world heights do not survive unrounded.
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        FixtureContent fixture;
        json set = {{"Circletree.horizontal", horizontal},
                    {"Circletree.periodmin", 0.3},
                    {"Circletree.periodmax", 0.6},
                    {"Circletree.step", 2.0}};
        // The offsets add up to a world height of about -2, the band's top edge. Sums such as 0.3
        // - 2.3 are rounded in floating point, so a wanderer that waited to match its goal exactly
        // might wait for ever.
        json group = {{"name", "Group"},
                      {"position", {0.1, 0.3}},
                      {"children", json::array({placed("wanderer", {0.7f, -2.3f}, "", set)})}};
        auto game = start_targets_level(fixture, json::array({group}));
        Object* w = game->find("Wanderer");
        const auto path = track(*game, *w, 40.0);
        // Still on the move in the last five seconds, as it was in the first.
        const Vec3 a = path[path.size() - 300], b = path.back();
        EXPECT_FALSE(same(a, b)) << "stuck at " << b.x << ", " << b.y;
        if (horizontal) {
            EXPECT_LT(b.x, a.x);
        }
    }
}
