/*
 * Runs small JSON scenes through a whole engine and checks the order of lifecycle hooks, fixed
 * steps, deferred destruction, scene loads, parenting and the class registry. A test describes
 * objects as JSON, the fixture turns them into content, TestGame loads that and steps frames.
 * Probe components write their hooks to one log shared by all tests, which is why many checks
 * compare the complete log. Hooks of waking run during the load, before the first frame, while
 * starts need a frame.
 */
#include "support/fixture.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

using namespace nk;
using namespace nk::test;
using nlohmann::json;
using Log = std::vector<std::string>;

namespace {

// Builds one object with one Probe, using name as id, object name and log label. Keys in extra go
// into the component, keys in more into the object, and both replace defaults of the same name. A
// caller that passes {} hands over a null json, which update() rejects by throwing, so the
// is_object checks are needed.
json probe(const std::string& name, json extra = json::object(), json more = json::object()) {
    json c = {{"type", "Probe"}, {"label", name}};
    if (extra.is_object()) c.update(extra);
    json o = {{"id", name}, {"name", name}, {"components", {c}}};
    if (more.is_object()) o.update(more);
    return o;
}

class EngineTest : public ::testing::Test {
protected:
    // The log outlives a test, so lines from the test before would break the exact comparisons.
    void SetUp() override { hook_log().clear(); }
    std::unique_ptr<TestGame> scene(json objects) { return TestGame::with_scene(fixture, {{"objects", objects}}); }
    FixtureContent fixture;
};

}  // namespace

TEST_F(EngineTest, SceneWakesEveryObjectBeforeAnyStartsAndStartsBeforeUpdates) {
    auto game = scene({probe("a", {{"log_updates", true}}), probe("b")});
    EXPECT_EQ(hook_log(), (Log{"a:awake", "a:enable", "b:awake", "b:enable"}));
    game->frames(1);
    // 1/60 s does not reach the first 0.02 s physics step.
    EXPECT_EQ(hook_log(), (Log{"a:awake", "a:enable", "b:awake", "b:enable", "a:start", "b:start", "a:update"}));
    hook_log().clear();
    // Two frames make 1/30 s, which passes one step of 0.02 s. The fixed step comes before the
    // update of the same frame. Only a was told to log updates, so b stays silent.
    game->frames(1);
    EXPECT_EQ(hook_log(), (Log{"a:fixed", "a:update"}));
}

TEST_F(EngineTest, FixedStepsFollowGameTimeAndTimeScale) {
    auto game = scene({probe("a")});
    auto* p = game->get<Probe>("a");
    // 60 frames are 1 s: 50 steps of 0.02 s.
    game->frames(60);
    EXPECT_EQ(p->fixed_updates, 50);
    EXPECT_EQ(p->updates, 60);
    // At half speed 60 frames give 0.5 s of game time, so 25 more steps make 75. With the step
    // then cut to 0.01 s, the same 0.5 s gives 50 more, 125 in all.
    game->engine().clock().set_time_scale(0.5f);
    game->frames(60);
    EXPECT_EQ(p->fixed_updates, 75);
    game->engine().clock().set_fixed_step(0.01f);
    game->frames(60);
    EXPECT_EQ(p->fixed_updates, 125);
    game->engine().clock().set_time_scale(0.0f);
    game->frames(10);
    EXPECT_EQ(p->fixed_updates, 125);
    EXPECT_EQ(p->updates, 190);  // updates go on when time stands still
}

TEST_F(EngineTest, InactiveObjectWakesWhenFirstSwitchedOnAndStartsNextFrame) {
    auto game = scene({probe("a", {{"activate_on_start", "b"}}), probe("b", {}, {{"active", false}})});
    EXPECT_EQ(hook_log(), (Log{"a:awake", "a:enable"}));
    // Switching b on from within a's start runs b's awake and enable at once, so they are logged
    // right after a:start.
    game->frames(1);
    EXPECT_EQ(hook_log(), (Log{"a:awake", "a:enable", "a:start", "b:awake", "b:enable", "b:start"}));
}

TEST_F(EngineTest, ChildOfInactiveParentIsInactiveAndWakesWithIt) {
    json parent = probe("p", {}, {{"active", false}, {"children", {probe("c")}}});
    auto game = scene({parent});
    Object* c = game->find("c");
    ASSERT_TRUE(c);
    // active_self() is the object's own switch, while active() also needs the parents to be on.
    // Here c is on itself but held off by p, and so has not woken.
    EXPECT_TRUE(c->active_self());
    EXPECT_FALSE(c->active());
    EXPECT_TRUE(hook_log().empty());
    game->find("p")->set_active(true);
    EXPECT_EQ(hook_log(), (Log{"p:awake", "p:enable", "c:awake", "c:enable"}));
    hook_log().clear();
    // Switching off goes parent first, the same order as waking, and leaves out destroy.
    game->find("p")->set_active(false);
    EXPECT_EQ(hook_log(), (Log{"p:disable", "c:disable"}));
}

TEST_F(EngineTest, DestructionIsDeferredToTheEndOfTheFrame) {
    auto game = scene({probe("a", {{"destroy_on_start", "b"}}), probe("b", {}, {{"children", {probe("kid")}}})});
    // Refs turn false once their target is gone. Raw pointers kept across the frame would dangle,
    // so the checks after it must go through these.
    Ref<Object> b = game->find("b");
    Ref<Object> kid = game->find("kid");
    Ref<Probe> kid_probe = game->get<Probe>("kid");
    // A frame of zero length still runs starts and the destruction at its end, but adds no game
    // time and thus no physics step. Children are torn down before their parent, each with disable
    // and then destroy.
    game->engine().frame(0.0);
    EXPECT_FALSE(b);
    EXPECT_FALSE(kid);
    EXPECT_FALSE(kid_probe);
    // b started in the same frame, before a destroyed it; nothing of b ran after.
    EXPECT_EQ(hook_log(), (Log{"a:awake", "a:enable", "b:awake", "b:enable", "kid:awake", "kid:enable", "a:start",
                               "kid:disable", "kid:destroy", "b:disable", "b:destroy"}));
}

TEST_F(EngineTest, RefStaysValidUntilTheFrameEnds) {
    auto game = scene({probe("a")});
    Object* a = game->find("a");
    Ref<Object> ref(a);
    // destroy() only marks the object: the pointer can still be used up to the end of the frame.
    game->engine().destroy(a);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(a->pending_destroy());
    EXPECT_EQ(game->engine().find("a"), nullptr);  // lookups skip what is going
    game->frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, DestroyingOneComponentLeavesTheObject) {
    auto game = scene({probe("a")});
    Object* a = game->find("a");
    Ref<Probe> p = a->get<Probe>();
    game->engine().destroy(p.get());
    EXPECT_EQ(a->get<Probe>(), nullptr);  // pending components are not found
    game->frames(1);
    EXPECT_FALSE(p);
    EXPECT_TRUE(game->find("a"));
}

TEST_F(EngineTest, SceneLoadsAtFrameEndAndTheFirstRequestWins) {
    fixture.scene("Main", json{{"objects", {probe("a")}}});
    fixture.scene("Second", json{{"objects", {probe("b")}}});
    fixture.scene("Third", json{{"objects", {probe("c")}}});
    // Scenes are numbered in the order they were added, from 0: Main 0, Second 1, Third 2.
    TestGame game(fixture.load());
    game.start(0);
    game.frames(1);
    Engine& e = game.engine();
    EXPECT_TRUE(e.load_scene("Second"));
    // Returns true because scene 2 exists, although the earlier request for Second stands and this
    // one has no effect.
    EXPECT_TRUE(e.load_scene(2));
    EXPECT_EQ(e.scene_name(), "Main");
    EXPECT_TRUE(game.find("a"));
    game.frames(1);
    EXPECT_EQ(e.scene_number(), 1);
    EXPECT_EQ(e.scene_name(), "Second");
    EXPECT_FALSE(game.find("a"));
    EXPECT_TRUE(game.find("b"));
    EXPECT_EQ(game.loads(), (std::vector<std::pair<int, std::string>>{{0, "Main"}, {1, "Second"}}));
}

TEST_F(EngineTest, LoadingASceneThatDoesNotExistIsReportedAndIgnored) {
    auto game = scene({probe("a")});
    EXPECT_FALSE(game->engine().load_scene(-4));
    EXPECT_FALSE(game->engine().load_scene("Nowhere"));
    EXPECT_TRUE(game->engine().load_scene(0));  // a valid request after a bad one still counts
    game->frames(1);
    // The list of loads includes the first one made by with_scene, so one accepted request makes
    // two.
    EXPECT_EQ(game->loads().size(), 2u);
    EXPECT_EQ(game->errors(), (Log{"scene -4 is not in content/scenes.json (it lists 1 scenes); the load is ignored",
                                   "no scene named \"Nowhere\" in content/scenes.json; the load is ignored"}));
}

TEST_F(EngineTest, PersistentObjectsSurviveSceneLoads) {
    fixture.scene("Main", json{{"objects", {probe("keep"), probe("other")}}});
    TestGame game(fixture.load());
    game.start(0);
    // The scene reloads itself here, so its file creates a second "keep" beside the one carried
    // over.
    game.engine().keep_on_load(game.find("keep"));
    game.engine().load_scene(0);
    game.frames(1);
    EXPECT_EQ(game.loads().size(), 2u);
    // The kept object lives on; the scene's own copy of it is new.
    int keeps = 0;
    // Slots in objects() can be null, hence the test before the name is read.
    for (const auto& o : game.engine().objects())
        if (o && o->name == "keep") ++keeps;
    EXPECT_EQ(keeps, 2);
    // The lookup returns the carried object: it has had one update, while the copy made at the
    // frame's end has had none.
    EXPECT_EQ(game.get<Probe>("keep")->updates, 1);
}

TEST_F(EngineTest, ReparentingKeepsTheWorldTransform) {
    auto game = scene({json{{"id", "p"}, {"name", "p"}, {"position", {2, 1}}, {"rotation", 90}, {"scale", 2}},
                       json{{"id", "c"}, {"name", "c"}, {"position", {3, 1}}, {"rotation", 10}}});
    Object* p = game->find("p");
    Object* c = game->find("c");
    c->set_parent(p);
    EXPECT_NEAR(c->position().x, 3.0f, 1e-5);
    EXPECT_NEAR(c->position().y, 1.0f, 1e-5);
    EXPECT_NEAR(c->rotation(), 10.0f, 1e-4);
    EXPECT_NEAR(c->world_scale().x, 1.0f, 1e-5);
    // Local: one unit to the right in the world is half a unit along the parent's -y.
    EXPECT_NEAR(c->local().position.x, 0.0f, 1e-5);
    EXPECT_NEAR(c->local().position.y, -0.5f, 1e-5);
    // The local offset (0, -0.5) is doubled to (0, -1) by the parent's scale and turned by 90
    // degrees to (1, 0), which is also the world position now that the parent is at the origin.
    p->set_position({0, 0});
    EXPECT_NEAR(c->position().x, 1.0f, 1e-5);
    EXPECT_NEAR(c->position().y, 0.0f, 1e-5);
}

TEST_F(EngineTest, ByNameMethodsComeFromTheDescription) {
    auto game = scene({probe("a")});
    // Held as a plain Component, so the call has to find its way to Probe by name alone. An
    // unknown name gives null, and callers must check for it.
    Component* p = game->get<Probe>("a");
    const MethodInfo* m = p->class_info()->method("Ping");
    ASSERT_TRUE(m);
    m->call(*p);
    EXPECT_EQ(game->get<Probe>("a")->pings, 1);
    EXPECT_EQ(p->class_info()->method("Pong"), nullptr);
}

TEST_F(EngineTest, EveryEngineStartsItsOwnRunData) {
    struct Tally : RunData {
        int plays = 0;
    };
    // Both games get a pointer to this registry, so it is declared first and destroyed last.
    Registry registry;
    register_test_behaviours(registry);
    registry.set_run_data<Tally>();
    fixture.scene("Main", json{{"objects", json::array()}});
    auto content = fixture.load();
    TestGame a(content, {}, &registry);
    auto* first = dynamic_cast<Tally*>(&a.engine().run_data());
    ASSERT_NE(first, nullptr);
    first->plays = 3;
    // Same content and same registry as a, yet the run data is a new Tally: the registry holds the
    // type to create, not a shared instance.
    TestGame b(content, {}, &registry);
    auto* second = dynamic_cast<Tally*>(&b.engine().run_data());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->plays, 0);
    EXPECT_EQ(first->plays, 3);
}

namespace {
struct Panel : Behaviour {
    int width = 0;
    std::string title;
    int closes = 0;
    void Close() { ++closes; }
    static void describe(Describer<Panel>& d) {
        d.field("width", &Panel::width).field("title", &Panel::title).method("Close", &Panel::Close);
    }
};
struct WidePanel : Panel {
    int depth = 0;
    // fields_of takes over the field descriptions of Panel only. A method of the base stays
    // unknown by name unless the derived class describes it again.
    static void describe(Describer<WidePanel>& d) { d.fields_of<Panel>().field("depth", &WidePanel::depth); }
};
}  // namespace

TEST_F(EngineTest, ADerivedClassTakesItsBasesFieldsButNotItsMethods) {
    Registry registry;
    register_test_behaviours(registry);
    // Only the derived class is registered. Its base needs no entry of its own for the fields to
    // load.
    registry.add<WidePanel>("WidePanel");
    fixture.scene("Main",
                  json{{"objects",
                        {{{"name", "p"},
                          {"components", {{{"type", "WidePanel"}, {"width", 4}, {"title", "t"}, {"depth", 2}}}}}}}});
    TestGame game(fixture.load(), {}, &registry);
    ASSERT_TRUE(game.start(0));
    EXPECT_TRUE(game.errors().empty());
    const WidePanel* p = game.get<WidePanel>("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 4);
    EXPECT_EQ(p->title, "t");
    EXPECT_EQ(p->depth, 2);
    const ClassInfo* info = registry.find("WidePanel");
    std::vector<std::string> names;
    for (const FieldInfo& f : info->fields) names.push_back(f.name);
    // The order is that of describe(): the base's fields come first because fields_of is called
    // before field.
    EXPECT_EQ(names, (std::vector<std::string>{"width", "title", "depth"}));
    EXPECT_EQ(info->method("Close"), nullptr);
}
