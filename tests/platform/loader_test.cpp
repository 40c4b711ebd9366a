/*
 * Builds small content folders on disk and checks what the loader makes of them, mostly by
 * comparing whole error lines. A FixtureContent takes the files, its load() result goes to a
 * TestGame, and start() and frames() run the scene before errors and objects are read back. Other
 * tests pass the same folder to check_content, which reports problems without a game being run.
 * Files have to be written before load(), and most failing inputs hold a single fault, so that an
 * extra or repeated line also fails the test.
 */
#include "app/registration.h"
#include "app/sim/simulator.h"
#include "platform/content.h"
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Shared by the table of plain scenes and the one for framed scenes. The label is shown when a
// case fails, and in the first table it also selects one case by its text.
struct BadCase {
    const char* what;
    const char* scene;  // scene file text
    const char* line;  // the one error line expected
};

// Faults in the JSON itself are placed by line and column: the second comma of the first case is
// character 28. Later faults are placed by object and field, with a child written as a path such
// as a/b and an object without a usable name by its index. The numeric cases sit just past a
// type's range: 3000000000 is above 2147483647, and 3.5e38 is above the largest float, about
// 3.4e38, though a double holds it. A newline in a key is printed as \x0a, which keeps the message
// on one line.
const BadCase kBadScenes[] = {
    {"bad JSON", R"({"objects": [ {"name": "a",, }]})",
     "content/scenes/Main.json:1:28: invalid JSON: syntax error while parsing object key - unexpected ','; expected "
     "string literal"},
    {"not a scene", R"([1, 2])", "content/scenes/Main.json: expected {\"objects\": [...]}"},
    {"unknown class", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
     "content/scenes/Main.json: object \"a\": components[0]: unknown class \"Nope\""},
    {"unknown field", R"({"objects": [{"name": "a", "components": [{"type": "Probe", "lable": "x"}]}]})",
     "content/scenes/Main.json: object \"a\": Probe.lable: no such field"},
    {"wrong type", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "i": "five"}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.i: expected an integer, got \"five\""},
    {"float for int", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "i": 1.5}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.i: expected an integer, got 1.5"},
    {"int too big", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "i": 3000000000}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.i: expected an integer that fits in 32 bits, got 3000000000"},
    {"bad vector", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "v2": [1]}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.v2: expected a 2D vector [x, y], got [1]"},
    {"bad colour", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "c": "#12345"}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.c: expected a colour [r, g, b, a] (0..1) or \"#rrggbb[aa]\", "
     "got \"#12345\""},
    {"bad list element", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "ints": [1, "x"]}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.ints[1]: expected an integer, got \"x\""},
    {"missing reference", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "obj": "ghost"}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.obj: no object with id \"ghost\" in this file"},
    {"missing child",
     R"({"objects": [{"id": "a", "name": "a", "components": [{"type": "AllFields", "obj": "a/Kid"}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.obj: object \"a\" has no child \"Kid\""},
    {"reference of the wrong class",
     R"({"objects": [{"id": "a", "name": "a", "components": [{"type": "AllFields", "probe": "a"}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.probe: object \"a\" has no Probe"},
    {"bad reference form", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "obj": 5}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.obj: expected a reference (an object id, \"id/Child\", "
     "{\"template\": name} or null), got 5"},
    {"missing template", R"({"objects": [{"template": "nope"}]})",
     "content/scenes/Main.json: objects[0]: template: no template named \"nope\" in content/templates"},
    {"template reference to nothing",
     R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "obj": {"template": "nope"}}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.obj: no template named \"nope\" in content/templates"},
    {"duplicate id", R"({"objects": [{"id": "a", "name": "a"}, {"id": "a", "name": "b"}]})",
     "content/scenes/Main.json: object \"b\": id: duplicate id \"a\""},
    {"unknown tag", R"({"objects": [{"name": "a", "tag": "Banana"}]})",
     "content/scenes/Main.json: object \"a\": tag: unknown tag \"Banana\" (add it to content/project.json)"},
    {"unknown object key", R"({"objects": [{"name": "a", "colour": 1}]})",
     "content/scenes/Main.json: object \"a\": unknown key \"colour\""},
    {"missing art", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "art": "ghost"}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.art: expected the name of an art file in content/art, got "
     "\"ghost\", which does not exist"},
    {"missing sound", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "clips": ["boom"]}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.clips[0]: expected the name of a sound in content/sounds, got "
     "\"boom\", which does not exist"},
    {"bad child", R"({"objects": [{"name": "a", "children": [{"name": "b", "position": [1, "y"]}]}]})",
     "content/scenes/Main.json: object \"a/b\": position: expected [x, y] or [x, y, z], got [1,\"y\"]"},
    {"beyond a double", R"({"objects": [{"name": "a", "position": [1e999, 0]}]})",
     "content/scenes/Main.json:1:41: invalid JSON: number out of range: \"1e999\""},
    {"float beyond a float", R"({"objects": [{"name": "a", "components": [{"type": "AllFields", "f": -1e39}]}]})",
     "content/scenes/Main.json: object \"a\": AllFields.f: expected a number, got -1e+39"},
    {"position beyond a float", R"({"objects": [{"name": "a", "position": [3.5e38, 0]}]})",
     "content/scenes/Main.json: object \"a\": position: expected [x, y] or [x, y, z], got [3.5e+38,0]"},
    {"a key with a newline", R"({"objects": [{"name": "a", "col\nour": 1}]})",
     "content/scenes/Main.json: object \"a\": unknown key \"col\\x0aour\""},
    {"override of a missing field", R"({"objects": [{"template": "t", "set": {"Probe.colour": 1}}]})",
     "content/templates/t.json... placeholder"},
};

}  // namespace

// An error may come up while the content loads or only once the scene is built, so the test looks
// in both places and expects one line in total.
TEST(LoaderTest, EachKindOfErrorGetsItsOneLine) {
    for (const BadCase& c : kBadScenes) {
        SCOPED_TRACE(c.what);
        FixtureContent fixture;
        // Written for each case, though only the override case uses it. That scene's object has no
        // name of its own, which is why its error calls it "T", after the template.
        fixture.file("templates/t.json", R"({"object": {"name": "T", "components": [{"type": "Probe"}]}})");
        fixture.scene("Main", std::string(c.scene));
        std::vector<std::string> lines;
        auto content = fixture.load();
        lines = fixture.errors();
        // The game is started only if loading reported nothing; otherwise the lines from loading
        // are the ones compared.
        if (lines.empty()) {
            TestGame game(content);
            game.start(0);
            // Running on after the start would show an error that is reported again each frame,
            // since the count below must stay at one.
            game.frames(2);
            lines = game.errors();
        }
        std::string expected = c.line;
        // Comparing as std::string matches the characters, not the pointers. The expected line for
        // this case is set here, so its label must be the same here and in the table.
        if (std::string(c.what) == "override of a missing field")
            expected = "content/scenes/Main.json: object \"T\": set: \"Probe.colour\": Probe has no field \"colour\"";
        // ASSERT leaves the whole test, so a wrong count in one case also skips the cases after
        // it. It has to come before lines[0], which does not exist when there are no errors.
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string("no error") : lines[0]);
        EXPECT_EQ(lines[0], expected);
    }
}

// A bad field costs only itself. The object "half" has two faults, an integer given as "x" and a
// reference to a missing id, and they make the two errors expected; the object, its component and
// its valid field are still there.
TEST(LoaderTest, WhatCanBeBuiltIsBuilt) {
    FixtureContent fixture;
    fixture.scene("Main", R"({"objects": [
        {"name": "good", "components": [{"type": "Probe", "label": "g"}]},
        {"name": "half", "components": [{"type": "AllFields", "i": "x", "f": 2.5, "obj": "nobody"}]}]})");
    TestGame game(fixture.load());
    game.start(0);
    game.frames(1);
    EXPECT_EQ(game.errors().size(), 2u);
    ASSERT_TRUE(game.get<Probe>("good"));
    auto* half = game.get<AllFields>("half");
    ASSERT_TRUE(half);
    // A refused integer stays at 0 and a refused reference stays empty, while the valid 2.5 is
    // stored; a float holds 2.5 exactly, so plain equality works.
    EXPECT_EQ(half->i, 0);
    EXPECT_EQ(half->f, 2.5f);
    EXPECT_FALSE(half->obj);
}

// The reader gets the text of the opening tag, fills an ArtInfo and returns its complaints; an
// empty list means the text was accepted. 1e-46 is below the smallest float, so it is harmless as
// a pivot but cannot be a positive size. Spaces around the equals sign and a comma between the
// numbers are allowed, and a size on an inner element does not count for the root.
TEST(LoaderTest, ArtAttributesOutOfRangeOrNotNumbersAreRefused) {
    const struct {
        std::string root;
        std::vector<std::string> problems;
    } cases[] = {
        {R"(<svg data-size="2 1.5" data-pivot="-0.5 1e-46">)", {}},
        {R"(<svg data-size="1e50 1">)", {"data-size: expected two positive numbers up to 1000, got \"1e50 1\""}},
        {R"(<svg data-size="1 1e-46">)", {"data-size: expected two positive numbers up to 1000, got \"1 1e-46\""}},
        {R"(<svg data-size="- -" data-pivot="e e">)",
         {"data-size: expected two positive numbers up to 1000, got \"- -\"",
          "data-pivot: expected two fractions of the size from -100 to 100, got \"e e\""}},
        {R"(<svg data-size="1 1" data-pivot="3.5e38 0">)",
         {"data-pivot: expected two fractions of the size from -100 to 100, got \"3.5e38 0\""}},
        {R"(<svg data-size="1 1" data-pivot="1e999 0">)",
         {"data-pivot: expected two fractions of the size from -100 to 100, got \"1e999 0\""}},
        {R"(<svg data-size = " 3,2 " data-pivot="0.5 0.25">)", {}},
        {R"(<svg data-size="1 2 3" data-size="2 2">)", {}},  // the first that reads as a pair
        {R"(<svg width="2"><g data-size="2 2">)", {"the <svg> element needs data-size=\"W H\" in world units"}},
        // A long run of spaces once overflowed the stack of the pattern matcher that read these.
        {"<svg data-size=\"1 1\" data-pivot=\"0.5 0" + std::string(100'000, ' '), {}},
        {"<svg data-size=\"1" + std::string(100'000, ' ') + "1\">", {}},
    };
    for (const auto& c : cases) {
        // A fresh ArtInfo for each case keeps values read from an earlier case from hiding a
        // missing default.
        ArtInfo info;
        // Two inputs carry 100,000 spaces, so a failure prints only the first 80 characters.
        EXPECT_EQ(read_art_attributes(c.root, info), c.problems) << c.root.substr(0, 80);
        // This holds for refused input too: whatever was wrong with the text, the size stays
        // finite and above zero and the pivot finite, so code that divides by the size does not
        // meet a zero.
        EXPECT_TRUE(std::isfinite(info.size.x) && std::isfinite(info.size.y) && info.size.x > 0 && info.size.y > 0);
        EXPECT_TRUE(std::isfinite(info.pivot.x) && std::isfinite(info.pivot.y));
    }
    // The loop compares only complaints and ranges; this checks that the numbers land in the right
    // members, with a pivot outside 0 to 1 kept as written.
    ArtInfo info;
    read_art_attributes(R"(<svg data-size="2 1.5" data-pivot="-0.5 1">)", info);
    EXPECT_EQ(info.size, (Vec2{2.0f, 1.5f}));
    EXPECT_EQ(info.pivot, (Vec2{-0.5f, 1.0f}));
}

// The art, sound and template files come first because the scene names them, and a name without
// its file is an error of its own. Any fault in the scene would show in the error list before the
// values are compared.
TEST(LoaderTest, AllFieldKindsRead) {
    FixtureContent fixture;
    fixture.file(
        "art/dot.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" data-size="0.5 0.5" data-pivot="0.5 0"></svg>)");
    fixture.file("sounds/beep.json", R"({"layers": [{"tone": "sine", "frequency": 440, "duration": 0.1}]})");
    fixture.file("templates/t.json", R"({"object": {"name": "T"}})");
    fixture.scene("Main", R"({"objects": [
        {"id": "p", "name": "P", "components": [{"type": "Probe"}]},
        {"name": "all", "components": [{"type": "AllFields", "i": -3, "f": 1, "b": true, "s": "hi",
          "v2": [1, 2], "v3": [1, 2, 3], "c": "#ff000080", "obj": "p", "probe": "p", "ints": [1, 2],
          "objs": ["p", null], "clips": ["beep"], "art": "dot", "tmpl": "t"}]}]})");
    TestGame game(fixture.load());
    game.start(0);
    // The streamed text is evaluated only when the check fails, so errors()[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(game.errors().empty()) << game.errors()[0];
    auto* a = game.get<AllFields>("all");
    EXPECT_EQ(a->i, -3);
    // The scene gives the integer 1 for this field: a whole number is accepted for a float, though
    // 1.5 is refused for an integer.
    EXPECT_EQ(a->f, 1.0f);
    EXPECT_TRUE(a->b);
    EXPECT_EQ(a->s, "hi");
    EXPECT_EQ(a->v2, (Vec2{1, 2}));
    EXPECT_EQ(a->v3, (Vec3{1, 2, 3}));
    // The last two digits are alpha: 80 in hex is 128, and 128/255 is about 0.502. That has no
    // exact float, hence the tolerance, while ff gives exactly 1.
    EXPECT_NEAR(a->c.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(a->c.r, 1.0f);
    // The scene refers to the id "p", while find looks up the name "P". The same id gives the
    // object for one field and its Probe component for the next, depending on the field's type.
    EXPECT_EQ(a->obj.get(), game.find("P"));
    EXPECT_EQ(a->probe.get(), game.get<Probe>("P"));
    EXPECT_EQ(a->ints, (std::vector<int>{1, 2}));
    // A null in a list of references keeps its place as an empty entry, so the size is 2 and not
    // 1. The size is asserted first because the next line indexes the list.
    ASSERT_EQ(a->objs.size(), 2u);
    EXPECT_FALSE(a->objs[1]);
    EXPECT_EQ(a->clips[0].name, "beep");
    EXPECT_EQ(a->art.name, "dot");
    const ArtInfo* art = game.engine().content().art("dot");
    ASSERT_TRUE(art);
    // The size comes from data-size and not from the viewBox, which is 10 by 10.
    EXPECT_EQ(art->size, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(art->pivot, (Vec2{0.5f, 0.0f}));
}

// One broken file does not stop the check of the others, and a template that no scene uses is
// still examined. The comparison depends on order: the unreadable file comes first, then the
// scene, then the template with the bad field.
TEST(LoaderTest, CheckFindsErrorsInEveryFile) {
    FixtureContent fixture;
    fixture.file("templates/broken.json", R"({"object": {"name": "B", "components": [{"type": "Probe", "x": 1}]}})");
    // The text ends after 11 characters, so the error is placed at column 12.
    fixture.file("templates/unreadable.json", R"({"object": )");
    fixture.scene("Main", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})");
    fixture.scene("Other", R"({"objects": []})");
    fixture.load();
    const auto errors = check_content(fixture.root(), test_registry());
    EXPECT_EQ(errors,
              (std::vector<std::string>{"content/templates/unreadable.json:1:12: invalid JSON: syntax error while "
                                        "parsing value - unexpected end of input; expected '[', '{', or a literal",
                                        "content/scenes/Main.json: object \"a\": components[0]: unknown class \"Nope\"",
                                        "content/templates/broken.json: object \"B\": Probe.x: no such field"}));
}

// What the game would only find while running (or never start with) fails the check.
TEST(LoaderTest, CheckFindsWhatOnlyRunningWouldFind) {
    {
        // With no scene written, the complaint is about the list of scenes and not about a single
        // file.
        SCOPED_TRACE("no scenes");
        FixtureContent fixture;
        fixture.load();
        EXPECT_EQ(check_content(fixture.root(), test_registry()),
                  std::vector<std::string>{"content/scenes.json: scenes: expected at least one scene"});
    }
    {
        // One bad layer sits in a child object and the other in a template that the scene never
        // uses, so the check has to go down into children and through the templates by itself.
        SCOPED_TRACE("unknown draw layers");
        FixtureContent fixture;
        fixture.file("templates/label.json",
                     R"({"object": {"name": "L", "components": [{"type": "Text", "text": "x", "layer": "Top"}]}})");
        fixture.scene("Main", R"({"objects": [{"name": "a", "children": [
            {"name": "b", "components": [{"type": "Sprite", "layer": "Fronts"}]}]}]})");
        fixture.load();
        // Both messages list the same known layers, so a change to the set of draw layers is made
        // here once.
        const std::string known =
            "expected a draw layer (\"Background\", \"Default\", \"Katana\", \"Trigger\", \"UI\")";
        EXPECT_EQ(check_content(fixture.root(), test_registry()),
                  (std::vector<std::string>{
                      "content/scenes/Main.json: object \"a/b\": Sprite.layer: " + known + ", got \"Fronts\"",
                      "content/templates/label.json: object \"L\": Text.layer: " + known + ", got \"Top\""}));
    }
    {
        SCOPED_TRACE("a sound that is a folder");
        FixtureContent fixture;
        fixture.scene("Main", R"({"objects": []})");
        fixture.load();
        // The folder is made after load(), so only check_content meets it. Its name ends in .json
        // like a real sound, and the message gives its full path in place of the short content/
        // form.
        std::filesystem::create_directories(fixture.root() / "sounds" / "boom.json");
        const auto errors = check_content(fixture.root(), test_registry());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0],
                  (fixture.root() / "sounds" / "boom.json").string() + ": is not a file, expected a sound definition");
    }
}

// A thousand bodies piled up took minutes a frame: past the limit the scene loads empty,
// says why, and the game goes on.
TEST(LoaderTest, AScenePastTheBodyLimitLoadsEmptyWithOneLine) {
    json objects = json::array();
    // In these nested braces a list of pairs that start with a string becomes a JSON object, and a
    // list of such objects becomes an array. Dropping one pair of braces would change the shape of
    // the components.
    for (int i = 0; i < 1000; ++i)
        objects.push_back({{"name", "b" + std::to_string(i)},
                           {"components", {{{"type", "Body"}}, {{"type", "CircleCollider"}, {"radius", 1}}}}});
    FixtureContent fixture;
    fixture.scene("Pile", json{{"objects", objects}});
    TestGame game(fixture.load());
    game.start(0);
    // 120 frames with one error expected show that the refusal is reported once and not on each
    // frame.
    game.frames(120);
    EXPECT_EQ(game.errors(),
              std::vector<std::string>{"content/scenes/Pile.json: 1000 bodies, at most 256; the scene is left empty"});
    // The first object is missing too: the scene is left out as a whole, not filled up to 256
    // bodies.
    EXPECT_FALSE(game.find("b0"));
    // The check must give the very same line as the running game, so the two cannot drift apart in
    // limit or wording.
    EXPECT_EQ(check_content(fixture.root(), test_registry()), game.errors());
}

// The key alone has 2,000,000 characters, yet the whole message stays at 403. Its start must
// survive the cut, since that is where the file and the object are named.
TEST(LoaderTest, AHugeNameInAMessageIsCutShort) {
    FixtureContent fixture;
    fixture.scene("Main", json{{"objects", {{{"name", "a"}, {std::string(2'000'000, 'k'), 1}}}}});
    TestGame game(fixture.load());
    game.start(0);
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_EQ(game.errors()[0].size(), 403u);
    // rfind with position 0 looks only at the start, so this is a test for a prefix.
    EXPECT_EQ(game.errors()[0].rfind("content/scenes/Main.json: object \"a\": unknown key \"kkk", 0), 0u);
}

// Uses the game's own registry, not the test one, because the shipped files name the game's
// classes. On failure only the first error is printed.
TEST(LoaderTest, ShippedContentIsClean) {
    const auto errors = check_content(shipped_content_root(), game_registry());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The three cases cover a wrong container, a pair naming a layer missing from collision_layers,
// and a wrong value type. For the pair, the message adds the index of the entry in the list.
TEST(LoaderTest, ProjectFileErrorsNameTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"collision_layers": ["Default", "Blade"], "no_collisions": {"Blade": "Blade"}})",
         "content/project.json: no_collisions: expected a list of pairs of collision layer names, got "
         "{\"Blade\":\"Blade\"}"},
        {R"({"collision_layers": ["Default"], "no_collisions": [["Default", "Nope"]]})",
         "content/project.json: no_collisions[0]: expected a pair of collision layer names, got "
         "[\"Default\",\"Nope\"]"},
        {R"({"store_link": 5})", "content/project.json: store_link: expected a string"},
    };
    for (const auto& [project, expected] : cases) {
        FixtureContent fixture;
        fixture.file("project.json", project);
        // An empty but present scene is needed, or the check would add its complaint about having
        // no scenes and the single expected line would not match.
        fixture.scene("Main", R"({"objects": []})");
        fixture.load();
        const auto errors = check_content(fixture.root(), test_registry());
        EXPECT_EQ(errors, std::vector<std::string>{expected}) << project;
    }
}

namespace {
// A frame with a slot at the top and one inside a child, and a value the scene overrides.
constexpr const char* kFrame = R"({"objects": [
    {"id": "head", "name": "Head", "components": [{"type": "AllFields", "i": 1, "obj": "hero"}]},
    {"slot": "objects"},
    {"name": "Shelf", "children": [{"name": "First"}, {"slot": "shelf"}]},
    {"id": "tail", "name": "Tail", "components": [{"type": "Probe", "label": "frame"}]}]})";
}  // namespace

// Ids are shared both ways: Head in the frame refers to "hero", which only the scene supplies, and
// Hero refers back to "head". References can therefore be resolved only once the frame and the
// scene have been joined.
TEST(LoaderTest, FramedSceneFillsSlotsInOrderAndSharesIds) {
    FixtureContent fixture;
    fixture.file("frames/f.json", kFrame);
    // Besides the frame's name and the overrides, each key names a slot and lists the objects that
    // go there. An override starts with an object's id, and its value can itself be a reference,
    // as "tail" is here.
    fixture.scene("Main", R"({"frame": "f",
        "set": {"head/AllFields.i": 7, "tail/Probe.label": "level", "head/AllFields.probe": "tail"},
        "objects": [{"id": "hero", "name": "Hero", "components": [{"type": "AllFields", "obj": "head"}]}],
        "shelf": [{"name": "Second"}]})");
    TestGame game(fixture.load());
    game.start(0);
    ASSERT_TRUE(game.errors().empty()) << game.errors()[0];
    auto* head = game.get<AllFields>("Head");
    ASSERT_TRUE(head);
    // The frame file says 1; the scene's override wins.
    EXPECT_EQ(head->i, 7);
    EXPECT_EQ(head->obj.get(), game.find("Hero"));
    EXPECT_EQ(head->probe.get(), game.get<Probe>("Tail"));
    EXPECT_EQ(game.get<AllFields>("Hero")->obj.get(), game.find("Head"));
    EXPECT_EQ(game.get<Probe>("Tail")->label, "level");
    // Objects keep the frame's order: Head, the scene's Hero, Shelf (First, Second), Tail.
    EXPECT_LT(game.find("Head")->serial(), game.find("Hero")->serial());
    // Serials rise in the order of creation, so comparing them shows where the slot's objects were
    // put, which the names alone would not.
    EXPECT_LT(game.find("Hero")->serial(), game.find("Shelf")->serial());
    EXPECT_LT(game.find("Second")->serial(), game.find("Tail")->serial());
    const Object* shelf = game.find("Shelf");
    // First belongs to the frame and stands before the slot, so the scene's Second must come after
    // it. The count is asserted because the next line reads index 1.
    ASSERT_EQ(shelf->children().size(), 2u);
    EXPECT_EQ(shelf->children()[1]->name, "Second");
}

// A fault in what the scene wrote is reported against the scene, even when the override concerns a
// frame object. A frame reference that the scene leaves unfilled is reported against the frame.
// Scenes that test something else supply an object with the id "hero", or set Head's reference to
// null, since otherwise that missing reference would add a second line.
TEST(LoaderTest, FramedSceneErrorsNameTheFileTheyAreIn) {
    const BadCase cases[] = {
        {"unknown frame", R"({"frame": "nope", "objects": []})",
         "content/scenes/Main.json: frame: expected the name of a frame in content/frames, got \"nope\""},
        {"key that is no slot", R"({"frame": "f", "objects": [{"id": "hero"}], "objectz": []})",
         "content/scenes/Main.json: unknown key \"objectz\" (the frame's slots: objects, shelf)"},
        {"slot that is no list", R"({"frame": "f", "objects": [{"id": "hero"}], "shelf": {}})",
         "content/scenes/Main.json: shelf: expected a list of objects"},
        {"override of a missing id",
         R"({"frame": "f", "objects": [{"id": "hero"}], "set": {"ghost/Probe.label": "x"}})",
         "content/scenes/Main.json: set: \"ghost/Probe.label\": expected \"id/Class.field\" or "
         "\"id/Child/Class.field\" naming an object id of the scene or its frame"},
        {"override of a missing field",
         R"({"frame": "f", "objects": [{"id": "hero"}], "set": {"tail/Probe.colour": 1}})",
         "content/scenes/Main.json: object \"Tail\": set: \"Probe.colour\": Probe has no field \"colour\""},
        {"error in a slot, with the frame's reference overridden",
         R"({"frame": "f", "set": {"head/AllFields.obj": null}, "objects": [{"name": "x", "tag": "Banana"}]})",
         "content/scenes/Main.json: object \"x\": tag: unknown tag \"Banana\" (add it to content/project.json)"},
        {"a frame reference the scene does not fill", R"({"frame": "f"})",
         "content/frames/f.json: object \"Head\": AllFields.obj: no object with id \"hero\" in this file"},
        {"slot outside a frame", R"({"objects": [{"slot": "objects"}]})",
         "content/scenes/Main.json: objects[0]: slot: a slot belongs in a frame of content/frames"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureContent fixture;
        fixture.file("frames/f.json", kFrame);
        fixture.scene("Main", std::string(c.scene));
        auto content = fixture.load();
        // The game is started whatever loading found, and the lines are read from the game alone,
        // unlike in the test of plain scenes.
        TestGame game(content);
        game.start(0);
        game.frames(1);
        const auto lines = game.errors();
        // The count comes first, both to protect lines[0] and to catch a fault that is reported
        // twice, once for the frame and once for the scene.
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string("no error") : lines[0]);
        EXPECT_EQ(lines[0], c.line);
    }
}
