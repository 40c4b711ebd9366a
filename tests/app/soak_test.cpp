// Seeded random input over the game's own screens: whatever the pointer does, the game
// runs on, reports no content problem and (under the sanitizers) does nothing undefined.
// NK_SOAK_FRAMES makes a longer run (docs/fuzzing.md).

#include "app/sim/session.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

using namespace nk;

namespace {

class SoakTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SoakTest, RandomInputNeverStopsTheGame) {
    SessionConfig config;
    config.content = test::shipped_content();
    ASSERT_TRUE(config.content);
    // Far enough into the game that the shop and the episodes have something to offer.
    config.settings = {{"begin", 1}, {"level", 12}, {"points", 900}, {"wepid", 2}};
    config.seed = 7;
    Session session(config);
    ASSERT_TRUE(session.engine().start_scene(std::string(GetParam())));

    const char* env = std::getenv("NK_SOAK_FRAMES");
    const int frames = env ? std::atoi(env) : 12000;
    std::mt19937 random(std::hash<std::string>{}(GetParam()));
    std::uniform_real_distribution<float> x(-12.0f, 12.0f), y(-7.0f, 7.0f), chance(0.0f, 1.0f);
    bool down = false;
    for (int i = 0; i < frames; ++i) {
        const float c = chance(random);
        if (!down && c < 0.08f) {
            session.down({x(random), y(random)});
            down = true;
        } else if (down && c < 0.3f) {
            session.up();  // often where it went down: a tap
            down = false;
        } else if (down && c < 0.45f) {
            session.move({x(random), y(random)});
        }
        session.frames(1);
    }
    EXPECT_TRUE(session.recorder().of_kind("error").empty())
        << session.recorder().of_kind("error").front()->data.dump();
    EXPECT_GE(session.engine().scene_number(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, SoakTest, ::testing::Values("Starting", "1", "Armor Shop", "Episodes", "Ending"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
