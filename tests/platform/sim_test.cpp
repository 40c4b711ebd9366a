/*
 * Runs small JSON scripts through run_script against a two-scene content folder and checks the
 * exit code, the JSON lines in out and the messages in err. SetUp writes and loads the scenes, run
 * fills in the content folder and empties the streams, and lines_of turns the output back into
 * values to compare. A refused script returns 2 with one message; one that runs to its end returns
 * 0.
 */
#include "app/sim/simulator.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// A line that is not valid JSON, an empty one included, makes json::parse throw and so fails the
// test. The newline after the last line adds no extra entry.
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
    // Takes the script by value because it may add a key: a script that names its own content
    // folder keeps it, any other gets the fixture's. Emptying both streams first means a second
    // call leaves just its own text.
    int run(json script) {
        out.str("");
        err.str("");
        if (!script.contains("content")) script["content"] = fixture.root().string();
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
    // One line for the scene load, four for the traced names, one for the end: values that stay
    // the same over the run are not printed again. Fatal on failure, since the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 6u) << out.str();
    EXPECT_EQ(lines[0], (json{{"frame", 0}, {"time", 0.0}, {"scene", {{"number", 0}, {"name", "Start"}}}}));
    EXPECT_EQ(lines[1]["trace"], "Box.position");
    EXPECT_EQ(lines[1]["value"], json::array({1.0, 2.0}));
    EXPECT_EQ(lines[2]["value"], 5);
    EXPECT_EQ(lines[3]["value"], (json{{"level", 6}}));
    EXPECT_EQ(lines[4]["value"], nullptr);  // an object that is not there reads null
    // 3 frames plus 0.5 s at 60 frames a second: 3 + 30 = 33.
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
    // Ranges have to be checked before any narrowing: 4294967297 is 2^32 + 1 and cut to 32 bits
    // would pass for scene 1, 18446744073709551615 would turn into -1, and 1e39 does not fit a
    // float. 3e38 does fit one, yet lies outside the allowed coordinates.
    const Case cases[] = {
        {{{"stepz", json::array()}}, "script.json: unknown key \"stepz\"\n"},
        {{{"scene", "Nowhere"}}, "script.json: scene: \"Nowhere\" is not in the scene list\n"},
        {{{"steps", {{{"jump", 1}}}}},
         "script.json: steps[0]: unknown step \"jump\" (frames, seconds, down, move, up, drag, tap, press, call)\n"},
        {{{"steps", {{{"frames", -1}}}}},
         "script.json: steps[0].frames: expected a whole number of frames >= 0, got -1\n"},
        {{{"steps", {{{"down", {1}}}}}}, "script.json: steps[0].down: expected a point [x, y], got [1]\n"},
        {{{"steps", {{{"down", {1e39, 1e39}}}}}},
         "script.json: steps[0].down: expected a point [x, y] with coordinates from -1000000 to 1000000, got "
         "[1e+39,1e+39]\n"},
        {{{"steps", {{{"drag", {{"from", {0, 0}}, {"to", {3e38, 0}}}}}}}},
         "script.json: steps[0].drag.to: expected a point [x, y] with coordinates from -1000000 to 1000000, got "
         "[3e+38,0]\n"},
        {{{"steps", {{{"drag", {{"from", {0, 0}}, {"to", {1, 0}}, {"frame", 3}}}}}}},
         "script.json: steps[0].drag: unknown key \"frame\"\n"},
        {{{"steps", {{{"up", false}}}}}, "script.json: steps[0].up: expected true, got false\n"},
        {{{"screen", {{"width", 640}, {"heigth", 480}}}}, "script.json: screen: unknown key \"heigth\"\n"},
        {{{"scene", 4294967297ll}}, "script.json: scene: expected a scene number or name, got 4294967297\n"},
        {{{"scene", 7}}, "script.json: scene: 7 is not in the scene list\n"},
        {{{"settings", {{"level", 18446744073709551615ull}}}},
         "script.json: settings.level: expected a 32-bit integer, got 18446744073709551615\n"},
        {{{"settings", {{"level", 1.5}}}}, "script.json: settings.level: expected a 32-bit integer, got 1.5\n"},
        {{{"trace", "GOD.count"}}, "script.json: trace: expected a list such as [\"GOD.count\", \"settings\"]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.dump());
        EXPECT_EQ(run(c.script), 2);
        EXPECT_EQ(err.str(), c.message);
    }
}

// One problem, one line: a folder that is no content is not also "a folder with no scenes".
TEST_F(SimTest, ABadContentFolderIsOneLine) {
    const std::string missing = (fixture.root() / "nothing here").string();
    EXPECT_EQ(run({{"content", missing}}), 2);
    EXPECT_EQ(err.str(), missing + ": not a content folder\n");
}

// Objects come and go while a script runs: a tap or press on one that is not live is one
// line, and the run goes on with its timing unchanged.
TEST_F(SimTest, ATapOnAnObjectNotLiveIsReportedAndTheRunGoesOn) {
    EXPECT_EQ(run({{"steps", {{{"tap", "Ghost"}}, {{"press", "Box"}}, {{"frames", 1}}}}}), 0);
    // The text is compared whole, so this also shows that the press on the live Box reported
    // nothing.
    EXPECT_EQ(err.str(), "script.json: steps[0].tap: no active object named \"Ghost\"; nothing tapped\n");
    const auto lines = lines_of(out.str());
    // The tap and the press take four frames between them, missed tap included, and the frames
    // step adds one.
    EXPECT_EQ(lines.back()["frame"], 5);
}

TEST_F(SimTest, SameScriptSameOutput) {
    const json script = {{"seed", 5}, {"trace", {"Box.position"}}, {"steps", {{{"frames", 10}}}}};
    run(script);
    // Copied, since the next run empties out.
    const std::string first = out.str();
    run(script);
    EXPECT_EQ(out.str(), first);
}
