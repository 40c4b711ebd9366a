#include "app/sim/simulator.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

std::vector<json> lines_of(const std::string& text) {
    std::vector<json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.scene("Start", R"({"objects": [{"name": "Main Camera", "position": [0, 0, -10],
                                                 "components": [{"type": "Camera", "size": 5}]},
                                                {"name": "Box", "position": [1, 2]}]})");
        fixture.scene("Next", R"({"objects": []})");
        fixture.load();
    }
    int run(json script) {
        out.str("");
        err.str("");
        script["content"] = fixture.root().string();
        return run_script(script, "script.json", fixture.root(), out, err);
    }
    FixtureContent fixture;
    std::ostringstream out, err;
};

}  // namespace

TEST_F(SimTest, PrintsLoadsTracesAndTheEnd) {
    ASSERT_EQ(run({{"settings", {{"level", 6}}},
                   {"trace", {"Box.position", "Camera.size", "settings", "Nobody.active"}},
                   {"steps", {{{"frames", 3}}, {{"seconds", 0.5}}}}}),
              0)
        << err.str();
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 6u) << out.str();
    EXPECT_EQ(lines[0], (json{{"frame", 0}, {"time", 0.0}, {"scene", {{"number", 0}, {"name", "Start"}}}}));
    EXPECT_EQ(lines[1]["trace"], "Box.position");
    EXPECT_EQ(lines[1]["value"], json::array({1.0, 2.0}));
    EXPECT_EQ(lines[2]["value"], 5);
    EXPECT_EQ(lines[3]["value"], (json{{"level", 6}}));
    EXPECT_EQ(lines[4]["value"], nullptr);  // an object that is not there reads null
    EXPECT_EQ(lines[5]["frame"], 33);
    EXPECT_EQ(lines[5]["end"]["scene"]["name"], "Start");
    EXPECT_EQ(lines[5]["end"]["settings"], (json{{"level", 6}}));
    EXPECT_TRUE(err.str().empty());
}

TEST_F(SimTest, BadScriptsGetAClearMessageAndExitTwo) {
    struct Case {
        json script;
        std::string message;
    };
    const Case cases[] = {
        {{{"stepz", json::array()}}, "script.json: unknown key \"stepz\"\n"},
        {{{"scene", "Nowhere"}}, "script.json: scene: \"Nowhere\" is not in the scene list\n"},
        {{{"steps", {{{"jump", 1}}}}},
         "script.json: steps[0]: unknown step \"jump\" (frames, seconds, down, move, up, drag, tap, press, call)\n"},
        {{{"steps", {{{"frames", -1}}}}},
         "script.json: steps[0].frames: expected a whole number of frames >= 0, got -1\n"},
        {{{"steps", {{{"down", {1}}}}}}, "script.json: steps[0].down: expected a point [x, y], got [1]\n"},
        {{{"steps", {{{"tap", "Ghost"}}}}}, "script.json: steps[0].tap: no active object named \"Ghost\"\n"},
        {{{"settings", {{"level", 1.5}}}}, "script.json: settings.level: expected a 32-bit integer, got 1.5\n"},
        {{{"trace", "GOD.count"}}, "script.json: trace: expected a list such as [\"GOD.count\", \"settings\"]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.dump());
        EXPECT_EQ(run(c.script), 2);
        std::string e = err.str();
        // The scene-list check reports the engine's own line first.
        if (auto pos = e.find("script.json"); pos != std::string::npos) e = e.substr(pos);
        EXPECT_EQ(e, c.message);
    }
}

TEST_F(SimTest, SameScriptSameOutput) {
    const json script = {{"seed", 5}, {"trace", {"Box.position"}}, {"steps", {{{"frames", 10}}}}};
    run(script);
    const std::string first = out.str();
    run(script);
    EXPECT_EQ(out.str(), first);
}
