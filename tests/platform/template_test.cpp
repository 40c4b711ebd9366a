/*
 * Exercises building object trees from template files and copying them at run time, mostly by
 * checking where references end up. The tests put JSON into a content fixture, load a scene
 * through TestGame and compare pointers among the resulting objects, since a reference to the
 * wrong instance could still show the right name. The spawning tests run a frame before they read
 * the Spawner's `last`, which holds the copy it made.
 */
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;

namespace {

// Both template files are written before the test body runs; a test that needs more must add them
// before it calls with_scene().
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook log is reached through a free function and not held by the fixture, so entries
        // of an earlier test would otherwise spoil the count of awakes below.
        hook_log().clear();
        // A set: the root points at its own child and at something outside it.
        fixture.file("templates/set.json",
                     json{{"object",
                           {{"id", "root"},
                            {"name", "Set"},
                            {"components", {{{"type", "AllFields"}, {"obj", "root/Blade"}, {"i", 7}}}},
                            {"children",
                             {{{"id", "blade"},
                               {"name", "Blade"},
                               {"position", {1, 0}},
                               {"components", {{{"type", "Probe"}, {"label", "blade"}}}}}}}}}});
        // Both children instantiate the same file and so bring the same inner ids, `root` and
        // `blade`. Their references come out right only if ids are looked up per instance.
        fixture.file("templates/pair.json",
                     json{{"object",
                           {{"name", "Pair"},
                            {"children",
                             {{{"template", "set"}, {"name", "Left"}}, {{"template", "set"}, {"name", "Right"}}}}}}});
    }
    FixtureContent fixture;
};

}  // namespace

TEST_F(TemplateTest, CopyRemapsReferencesInsideTheTreeAndKeepsThoseOutside) {
    // The fields cover three forms of reference: `orig/Kid` is an id followed by a child's name,
    // `probe` names an object but yields its component, and `objs` mixes a target inside the tree
    // with one outside.
    json original = {
        {"id", "orig"},
        {"name", "Original"},
        {"active", false},
        {"components",
         {{{"type", "AllFields"}, {"obj", "orig/Kid"}, {"probe", "outside"}, {"i", 3}, {"objs", {"orig", "outside"}}}}},
        {"children", {{{"name", "Kid"}}}}};
    json outside = {{"id", "outside"}, {"name", "Outside"}, {"components", {{{"type", "Probe"}, {"label", "out"}}}}};
    json spawner = {{"name", "Spawner"}, {"components", {{{"type", "Spawner"}, {"original", "orig"}, {"at", {4, 2}}}}}};
    auto game = TestGame::with_scene(fixture, {{"objects", {original, outside, spawner}}});
    game->frames(1);
    Object* copy = game->get<Spawner>("Spawner")->last.get();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->active_self());  // copies keep the original's own flag
    auto* f = copy->get<AllFields>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->i, 3);
    EXPECT_EQ(f->obj.get(), copy->find_child("Kid"));
    EXPECT_EQ(f->probe.get(), game->get<Probe>("Outside"));
    ASSERT_EQ(f->objs.size(), 2u);
    EXPECT_EQ(f->objs[0].get(), copy);
    EXPECT_EQ(f->objs[1].get(), game->find("Outside"));
    EXPECT_EQ(copy->position(), (Vec2{4, 2}));
}

TEST_F(TemplateTest, TemplateFileInstancesWithOverrides) {
    // The keys under `set` are paths from the instance's root: `AllFields.i` is a component field
    // there, `Blade/Probe.label` one on a child and `Blade/position` a property of the child
    // itself. Reference values use `s`, the id this scene gives the instance, not the template's
    // `root`.
    json scene = {{"objects",
                   {{{"id", "target"}, {"name", "Target"}},
                    {{"template", "set"},
                     {"id", "s"},
                     {"name", "MySet"},
                     {"position", {2, 3}},
                     {"set",
                      {{"AllFields.i", 42},
                       {"AllFields.probe", "s/Blade"},
                       {"Blade/Probe.label", "mine"},
                       {"Blade/position", {0, 5}}}}},
                    {{"name", "User"}, {"components", {{{"type", "AllFields"}, {"obj", "s/Blade"}}}}}}}};
    auto game = TestGame::with_scene(fixture, scene);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
    Object* set = game->find("MySet");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->position(), (Vec2{2, 3}));
    auto* f = set->get<AllFields>();
    EXPECT_EQ(f->i, 42);
    EXPECT_EQ(f->obj.get(), set->find_child("Blade"));  // the template's own reference
    EXPECT_EQ(f->probe.get(), set->find_child("Blade")->get<Probe>());
    EXPECT_EQ(set->find_child("Blade")->get<Probe>()->label, "mine");
    // The JSON position is relative to the parent, while position() gives the sum: (2, 3) + (0, 5)
    // = (2, 8). With the template's own (1, 0) still in place it would be (3, 3).
    EXPECT_EQ(set->find_child("Blade")->position(), (Vec2{2, 8}));
    EXPECT_EQ(game->get<AllFields>("User")->obj.get(), set->find_child("Blade"));
}

TEST_F(TemplateTest, NestedTemplatesAndTemplateReferences) {
    json scene = {{"objects",
                   {{{"template", "pair"}},
                    {{"name", "Spawner"},
                     {"components", {{{"type", "Spawner"}, {"original", {{"template", "set"}}}, {"at", {1, 1}}}}}}}}};
    auto game = TestGame::with_scene(fixture, scene);
    EXPECT_TRUE(game->errors().empty());
    Object* pair = game->find("Pair");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->children().size(), 2u);
    // Each instance's references stay inside that instance.
    Object* left = pair->find_child("Left");
    EXPECT_EQ(left->get<AllFields>()->obj.get(), left->find_child("Blade"));
    game->frames(1);
    Object* copy = game->get<Spawner>("Spawner")->last.get();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->active());
    EXPECT_EQ(copy->get<AllFields>()->obj.get(), copy->find_child("Blade"));
    EXPECT_EQ(copy->position(), (Vec2{1, 1}));
    // The copy woke at once; the template original never does.
    EXPECT_EQ(std::count(hook_log().begin(), hook_log().end(), "blade:awake"), 3);
}

TEST_F(TemplateTest, InstantiateByTemplateName) {
    json scene = {{"objects", {{{"name", "Spawner"}, {"components", {{{"type", "Spawner"}, {"tmpl", "set"}}}}}}}};
    auto game = TestGame::with_scene(fixture, scene);
    game->frames(1);
    Object* copy = game->get<Spawner>("Spawner")->last.get();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Set");
    EXPECT_EQ(copy->get<AllFields>()->i, 7);
}

// A field may name its own template, or one that names it back: each reads its file once,
// and a copy of the first points at itself.
TEST_F(TemplateTest, ReferencesToItsOwnTemplateAndCyclesResolve) {
    fixture.file(
        "templates/self.json",
        json{{"object",
              {{"name", "Self"}, {"components", {{{"type", "AllFields"}, {"obj", {{"template", "self"}}}}}}}}});
    fixture.file(
        "templates/ping.json",
        json{{"object",
              {{"name", "Ping"}, {"components", {{{"type", "AllFields"}, {"obj", {{"template", "pong"}}}}}}}}});
    fixture.file(
        "templates/pong.json",
        json{{"object",
              {{"name", "Pong"}, {"components", {{{"type", "AllFields"}, {"obj", {{"template", "ping"}}}}}}}}});
    json scene = {{"objects", {{{"template", "self"}, {"id", "s"}}, {{"template", "ping"}, {"id", "p"}}}}};
    auto game = TestGame::with_scene(fixture, scene);
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
    Object* self = game->find("Self");
    ASSERT_TRUE(self);
    // Two hops are followed, from the scene's object to what its field names and from there once
    // more. The second must land where it started, not on a further Self.
    Object* original = self->get<AllFields>()->obj.get();
    ASSERT_TRUE(original);
    EXPECT_EQ(original->name, "Self");
    EXPECT_EQ(original->get<AllFields>()->obj.get(), original);
    Object* pong = game->find("Ping")->get<AllFields>()->obj.get();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->name, "Pong");
    // The loop closes on a Ping by name; this does not tell whether it is the scene's own object.
    EXPECT_EQ(pong->get<AllFields>()->obj.get()->name, "Ping");
}
