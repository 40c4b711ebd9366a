#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

json probe(const std::string& name, json extra = json::object()) {
    json c = {{"type", "Probe"}, {"label", name}};
    c.update(extra);
    return {{"id", name}, {"name", name}, {"components", {c}}};
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { hook_log().clear(); }
    FixtureContent fixture;
};

} // namespace

TEST_F(EngineTest, SceneWakesEveryObjectBeforeAnyStarts) {
    auto game = TestGame::with_scene(fixture, {{"objects", {probe("a"), probe("b")}}});
    EXPECT_EQ(hook_log(), (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable"}));
    game->frames(1);
    EXPECT_EQ(hook_log(), (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable", "a:start", "b:start"}));
}
