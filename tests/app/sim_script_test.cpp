// Trace entries that name an object's component or count instances, and the call step.

#include "app/sim/simulator.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Two labels of one name under different parents, a camera without a Text, and a cannon
// that fires copies of a switched-off pattern when its Shoot is called (no GOD: it never
// fires on its own).
class SimScriptTest : public ::testing::Test {
protected:
    // Scene order matters to the tests: Sign comes before Board, so a bare Label finds "a" and
    // Text[1] is "b". The only Body and CircleCollider sit in the switched-off pattern, so their
    // live counts start at 0 and grow by one with each Shoot. Paths inside the scene use ids, as
    // in cannon/Muzzle, while the scripts below use names, as in Cannon/Muzzle.
    void SetUp() override {
        fixture.scene("Start", R"({"objects": [
            {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "size": 5}]},
            {"name": "Sign", "children": [{"name": "Label", "components": [{"type": "Text", "text": "a"}]}]},
            {"name": "Board", "children": [{"name": "Label", "components": [{"type": "Text", "text": "b"}]}]},
            {"name": "Hidden", "active": false, "components": [{"type": "Text", "text": "h"}]},
            {"id": "cannon", "name": "Cannon", "position": [6, -3], "components": [
              {"type": "Cannon", "Apple": "pattern", "Gunbarrel": "cannon/Muzzle", "rps": 3}],
             "children": [{"name": "Muzzle", "position": [-0.4, 1.15]}]},
            {"id": "pattern", "name": "Cannon Fruit", "active": false, "children": [
              {"name": "Fruit", "components": [{"type": "Body", "gravity_scale": 0}, {"type": "CircleCollider", "radius": 0.3}]}]}
        ]})");
        fixture.load();
    }
    // Clears both streams first, so a test can call it repeatedly and see just the latest run. The
    // script is taken by value because the content path is written into it, replacing a content
    // key it may hold. The result is the status of run_script: the tests expect 0 for a script
    // that ran, even if some calls found nothing, and 2 for one that was refused.
    int run(json script) {
        out.str("");
        err.str("");
        script["content"] = fixture.root().string();
        return run_script(script, "script.json", fixture.root(), out, err);
    }
    // Each value an entry took, in order, with the frame it changed in.
    std::vector<std::pair<long long, json>> values_of(const std::string& entry) const {
        std::vector<std::pair<long long, json>> vals;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) {
            const json j = json::parse(line);
            // A line without a trace key yields "" here and so matches no entry. An entry prints
            // at its first reading and then when its value changes: {0, 0}, {3, 1} means that it
            // stayed 0 up to frame 2.
            if (j.value("trace", "") == entry) vals.emplace_back(j["frame"].get<long long>(), j["value"]);
        }
        return vals;
    }
    // Parses each line and keeps the last, which closes the run with its final frame. With no
    // output it returns a null json.
    json end_line() const {
        std::istringstream in(out.str());
        json last;
        for (std::string line; std::getline(in, line);) last = json::parse(line);
        return last;
    }
    FixtureContent fixture;
    std::ostringstream out, err;
};

using Values = std::vector<std::pair<long long, json>>;

}  // namespace

// One frame is enough, because each entry prints its starting value at frame 0. A second pair in a
// list would mean that the value changed during the run.
TEST_F(SimScriptTest, NamedObjectsAndPathsReadTheirOwnComponent) {
    ASSERT_EQ(run({{"trace",
                    {"Label:Text.text", "Board/Label:Text.text", "Sign/Label:Text.text", "Hidden:Text.text",
                     "Main Camera:Text.text", "Nobody:Text.text", "Board/Nobody:Text.text", "Text.text"}},
                   {"steps", {{{"frames", 1}}}}}),
              0)
        << err.str();
    EXPECT_EQ(values_of("Label:Text.text"), (Values{{0, "a"}}));  // the first object of that name
    EXPECT_EQ(values_of("Board/Label:Text.text"), (Values{{0, "b"}}));
    EXPECT_EQ(values_of("Sign/Label:Text.text"), (Values{{0, "a"}}));
    EXPECT_EQ(values_of("Hidden:Text.text"), (Values{{0, "h"}}));  // switched off, still there
    // A missing component, a missing object and a missing child read alike: null, with status 0
    // and nothing on the error stream. An unknown class, by contrast, refuses the script.
    EXPECT_EQ(values_of("Main Camera:Text.text"), (Values{{0, nullptr}}));
    EXPECT_EQ(values_of("Nobody:Text.text"), (Values{{0, nullptr}}));
    EXPECT_EQ(values_of("Board/Nobody:Text.text"), (Values{{0, nullptr}}));
    EXPECT_EQ(values_of("Text.text"), (Values{{0, "a"}}));  // the older form is unchanged
    EXPECT_TRUE(err.str().empty()) << err.str();
}

// Calls take no frames, so 2 + 3 + 1 frames end at 6. A call made after frame 2 shows in the trace
// at frame 3, and one made after frame 5 shows at frame 6.
TEST_F(SimScriptTest, CalledMethodRunsAndCopiesAreCountedAndRead) {
    // Each Shoot places a copy of the pattern; only the copies are live, the pattern is not.
    ASSERT_EQ(run({{"trace",
                    {"Body[]", "CircleCollider[1].radius", "Text[]", "Text[1].text", "Text[2].text",
                     "Body[0].gravity_scale"}},
                   {"steps",
                    {{{"frames", 2}},
                     {{"call", {{"object", "Cannon"}, {"method", "Shoot"}}}},
                     {{"frames", 3}},
                     {{"call", {{"object", "Cannon"}, {"method", "Shoot"}}}},
                     {{"frames", 1}}}}}),
              0)
        << err.str();
    EXPECT_EQ(values_of("Body[]"), (Values{{0, 0}, {3, 1}, {6, 2}}));
    // Indices count from 0, so [1] is the second live collider: still null at frame 3 with one
    // copy, and 0.3 from frame 6 with two.
    EXPECT_EQ(values_of("CircleCollider[1].radius"), (Values{{0, nullptr}, {6, 0.3}}));
    EXPECT_EQ(values_of("Text[]"), (Values{{0, 2}}));  // "Hidden" is switched off
    EXPECT_EQ(values_of("Text[1].text"), (Values{{0, "b"}}));
    // The two labels fill indices 0 and 1, and an index past the end reads null instead of
    // failing. Hidden has no index, although Hidden:Text.text can read it by name.
    EXPECT_EQ(values_of("Text[2].text"), (Values{{0, nullptr}}));
    // The second copy adds no pair at frame 6, since index 0 still reads 0.
    EXPECT_EQ(values_of("Body[0].gravity_scale"), (Values{{0, nullptr}, {3, 0.0}}));
    EXPECT_EQ(end_line()["frame"], 6);
    EXPECT_TRUE(err.str().empty()) << err.str();
}

// A failed call costs one message and no frame, so 4 + 1 frames end at 5, where the last Shoot
// adds its body. Calls skip switched-off objects, so Cannon Fruit counts as missing. Goal has to
// be a method that some behaviour has: a name unknown to all of them would refuse the whole script
// with status 2.
TEST_F(SimScriptTest, CallThatFindsNothingIsReportedAndTheScriptGoesOn) {
    ASSERT_EQ(run({{"trace", {"Body[]"}},
                   {"steps",
                    {{{"call", {{"object", "Ghost"}, {"method", "Shoot"}}}},
                     {{"call", {{"object", "Cannon Fruit"}, {"method", "Shoot"}}}},
                     {{"call", {{"object", "Sign"}, {"method", "Shoot"}}}},
                     {{"call", {{"object", "Cannon/Muzzle"}, {"method", "Goal"}}}},
                     {{"frames", 4}},
                     {{"call", {{"object", "Cannon"}, {"method", "Shoot"}}}},
                     {{"frames", 1}}}}}),
              0);
    EXPECT_EQ(err.str(),
              "script.json: steps[0].call: no active object named \"Ghost\"; nothing called\n"
              "script.json: steps[1].call: no active object named \"Cannon Fruit\"; nothing called\n"
              "script.json: steps[2].call: \"Sign\" has no method \"Shoot\" (it offers none); nothing called\n"
              "script.json: steps[3].call: \"Cannon/Muzzle\" has no method \"Goal\" (it offers none); nothing "
              "called\n");
    EXPECT_EQ(values_of("Body[]"), (Values{{0, 0}, {5, 1}}));
    EXPECT_EQ(end_line()["frame"], 5);
}

// Offered methods are listed with their class, as in Cannon.Shoot. A script with no trace and no
// frames still runs and returns 0.
TEST_F(SimScriptTest, MissingMethodNamesWhatTheObjectOffers) {
    ASSERT_EQ(run({{"steps", {{{"call", {{"object", "Cannon"}, {"method", "Goal"}}}}}}}), 0);
    EXPECT_EQ(err.str(), "script.json: steps[0].call: \"Cannon\" has no method \"Goal\" (it offers Cannon.Shoot); "
                         "nothing called\n");
}

TEST_F(SimScriptTest, MalformedCallsAndEntriesAreRefusedBeforeAnythingRuns) {
    struct Case {
        json script;
        std::string message;
    };
    const std::string shape = "expected {\"object\": \"Name\", \"method\": \"Method\"}, got ";
    // The messages quote the offending JSON with its keys in alphabetical order, so method comes
    // before object whatever order the script used. Two cases put a valid item first, a frames
    // step or the settings entry, to show that the index in the message is that of the bad item.
    // The "at" case shows that an extra key is refused, not ignored.
    const Case cases[] = {
        {{{"steps", {{{"call", "Cannon.Shoot"}}}}}, "steps[0].call: " + shape + "\"Cannon.Shoot\""},
        {{{"steps", {{{"frames", 1}}, {{"call", {{"object", "Cannon"}}}}}}},
         "steps[1].call: " + shape + "{\"object\":\"Cannon\"}"},
        {{{"steps", {{{"call", {{"object", "Cannon"}, {"method", 3}}}}}}},
         "steps[0].call: " + shape + "{\"method\":3,\"object\":\"Cannon\"}"},
        {{{"steps", {{{"call", {{"object", ""}, {"method", "Shoot"}}}}}}},
         "steps[0].call: " + shape + "{\"method\":\"Shoot\",\"object\":\"\"}"},
        {{{"steps", {{{"call", {{"object", "C"}, {"method", "Shoot"}, {"at", 1}}}}}}},
         "steps[0].call: " + shape + "{\"at\":1,\"method\":\"Shoot\",\"object\":\"C\"}"},
        {{{"steps", {{{"call", {{"object", "Cannon"}, {"method", "Shot"}}}}}}},
         "steps[0].call.method: no behaviour has a method \"Shot\""},
        {{{"trace", {"Cannon:Canon.rps"}}}, "trace[0]: no class \"Canon\""},
        {{{"trace", {"settings", "Cannon:Cannon.speed"}}},
         "trace[1]: Cannon has no field \"speed\" (Apple, Gunbarrel, Boom, library, god, rps, period, "
         "animspeed)"},
        {{{"trace", {":Text.text"}}}, "trace[0]: expected \"Name:Class.field\", got \":Text.text\""},
        {{{"trace", {"Sign:Text"}}}, "trace[0]: expected \"Name:Class.field\", got \"Sign:Text\""},
        {{{"trace", {"Fruit[]"}}}, "trace[0]: no class \"Fruit\""},
        {{{"trace", {"Text[x].text"}}}, "trace[0]: expected \"Class[]\" or \"Class[i].field\", got \"Text[x].text\""},
        {{{"trace", {"Text[1]"}}}, "trace[0]: expected \"Class[]\" or \"Class[i].field\", got \"Text[1]\""},
        {{{"trace", {"Text[1].txt"}}},
         "trace[0]: Text has no field \"txt\" (text, color, size, align, bold, layer, order, outline)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.dump());
        EXPECT_EQ(run(c.script), 2);
        EXPECT_EQ(err.str(), "script.json: " + c.message + "\n");
        EXPECT_EQ(out.str(), "");  // not even the scene load
    }
}

// A level's proof ends where the next scene begins, so it does not print that scene's content.
TEST(SimScriptUntilTest, AnotherSceneEndsTheRunAtItsLoad) {
    FixtureContent fixture;
    fixture.scene("Start", R"({"objects": [
        {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "size": 5}]},
        {"name": "Door", "components": [{"type": "TapArea", "size": [2, 2]}, {"type": "Restart"}]}]})");
    fixture.scene("s1", R"({"objects": [
        {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "size": 5}]},
        {"name": "Bell"}]})");
    fixture.load();
    const json steps = {{{"frames", 2}}, {{"tap", "Door"}}, {{"seconds", 1}}};
    struct Case {
        json until;
        bool bell;  // the next scene's object is seen
        long long end_frame;
    };
    // Without until, all steps play out: 2 frames, then 62 for the tap and the second, make 64.
    // With it the run stops at frame 19, yet its end line already names s1.
    const Case cases[] = {{nullptr, true, 64}, {"another scene", false, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.until.dump());
        json script = {{"content", fixture.root().string()}, {"trace", {"Bell.active"}}, {"steps", steps}};
        // Null stands for a script that leaves the key out; it is not written into the script.
        if (!c.until.is_null()) script["until"] = c.until;
        std::ostringstream out, err;
        ASSERT_EQ(run_script(script, "script.json", fixture.root(), out, err), 0) << err.str();
        // Bell exists only in s1, so a true value proves that the trace went on into that scene.
        EXPECT_EQ(out.str().find("\"value\":true") != std::string::npos, c.bell) << out.str();
        const std::string text = out.str();
        // The text ends in a newline, so the search starts one character before it. For "a\nb\n"
        // it starts at 2, finds the newline at 1 and cuts from 2, the last line. With a single
        // line rfind gives npos, and adding 1 wraps to 0, the whole text.
        const json end = json::parse(text.substr(text.rfind('\n', text.size() - 2) + 1));
        EXPECT_EQ(end["end"]["scene"]["name"], "s1");
        EXPECT_EQ(end["frame"], c.end_frame);
    }
    std::ostringstream out, err;
    // The script has neither content nor steps, yet the one message is about until.
    EXPECT_EQ(run_script({{"until", "the end"}}, "script.json", fixture.root(), out, err), 2);
    EXPECT_EQ(err.str(), "script.json: until: expected \"another scene\", got \"the end\"\n");
}
