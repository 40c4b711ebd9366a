#pragma once

// Small game content for the level flow tests: the game's whole scene list, each scene a
// camera and a level manager with its curtains and counters, plus whatever a test adds.

#include "core/god.h"
#include "platform/graphics/sprite.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nk::test {

// The scene list the game loads from: 0 "Starting", 1..50 the levels, 51 the ending
// screen, then the three scenes loaded by name.
inline std::vector<std::string> game_scene_names() {
    std::vector<std::string> names{"Starting"};
    for (int i = 1; i <= 50; ++i) names.push_back(std::to_string(i));
    for (const char* n : {"Ending", "Armor Shop", "Episodes", "s1"}) names.push_back(n);
    return names;
}

// Every state the overlay and the level display play; each clip is short and does nothing.
inline nlohmann::json display_animations() {
    nlohmann::json states = nlohmann::json::object();
    for (const char* s :
         {"Default",    "Knifeshow",   "Knifehide",   "VP",         "VPHide",    "Levelshow", "Levelhide",
          "Progressin", "Progressout", "Progresshow", "Lives",      "LivesHide", "Menushow",  "Menuhide",
          "Play",       "Filter",      "Play(q-out)", "Countscale", "Countdown", "Replay",    "Prev",
          "Replayicon", "Skip2",       "Showbegins",  "Idle"})
        states[s] = {{"duration", 0.1}};
    // The wiggle goes back to rest, so it can play again.
    states["Replayicon"]["next"] = "Idle";
    return {{"states", states}};
}

// The level manager's object and the objects it refers to. `god` adds or replaces GOD fields.
inline nlohmann::json level_objects(const nlohmann::json& god = nlohmann::json::object()) {
    nlohmann::json fields = {
        {"type", "GOD"},          {"count", 1},           {"knifecount", 3},         {"blackin", "blackin"},
        {"blackqout", "curtain"}, {"vpoints", "vpoints"}, {"katanacount", "knives"}, {"lives", "lives"}};
    for (const auto& [k, v] : god.items()) fields[k] = v;
    return nlohmann::json::array({
        {{"name", "Main Camera"}, {"position", {0, 0, -10}}, {"components", {{{"type", "Camera"}, {"size", 5}}}}},
        {{"id", "god"}, {"name", "GOD"}, {"components", {fields}}},
        {{"id", "blackin"}, {"name", "Blackin"}, {"active", false}},
        {{"id", "curtain"}, {"name", "Curtain"}, {"active", false}},
        {{"id", "vpoints"}, {"name", "Points Text"}, {"components", {{{"type", "Text"}}}}},
        {{"id", "knives"}, {"name", "Knives Text"}, {"components", {{{"type", "Text"}}}}},
        {{"id", "lives"}, {"name", "Lives Text"}, {"components", {{{"type", "Text"}}}}},
    });
}

inline nlohmann::json level_scene(const nlohmann::json& god = nlohmann::json::object(),
                                  const nlohmann::json& extra = nlohmann::json::array()) {
    nlohmann::json objects = level_objects(god);
    for (const auto& o : extra) objects.push_back(o);
    return {{"objects", objects}};
}

// Writes the whole scene list; `scene_for` may give any scene its own content.
using SceneMaker = std::function<nlohmann::json(int number, const std::string& name)>;

inline std::shared_ptr<const Content> game_content(FixtureContent& fixture, const SceneMaker& scene_for = {}) {
    fixture.file("animations/display.json", display_animations());
    for (const char* art : {"replay", "back"})
        fixture.file(
            std::string("art/") + art + ".svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" data-size="1 1" data-pivot="0.5 0.5"/>)");
    for (const char* s :
         {"tick", "click", "hello", "press", "back", "w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "s0", "s1", "s2"})
        fixture.file(std::string("sounds/") + s + ".json",
                     R"({"length": 0.1, "layers": [{"type": "sine", "freq": 440, "duration": 0.1, "gain": 0.1}]})");
    const auto names = game_scene_names();
    for (int n = 0; n < static_cast<int>(names.size()); ++n) {
        nlohmann::json j = scene_for ? scene_for(n, names[static_cast<std::size_t>(n)]) : nlohmann::json();
        fixture.scene(names[static_cast<std::size_t>(n)], j.is_null() ? level_scene() : j);
    }
    auto content = fixture.load();
    EXPECT_TRUE(fixture.errors().empty()) << fixture.errors().front();
    return content;
}

// A game started in `scene`, which holds the level objects with `god` fields and `extra`
// objects; every other scene is a plain level. One frame has run: the level has started.
inline std::unique_ptr<TestGame> start_level(FixtureContent& fixture, int scene, std::map<std::string, int> store,
                                             const nlohmann::json& god = nlohmann::json::object(),
                                             const nlohmann::json& extra = nlohmann::json::array(),
                                             const Registry* registry = nullptr) {
    auto game =
        std::make_unique<TestGame>(game_content(fixture,
                                                [&](int n, const std::string&) {
                                                    return n == scene ? level_scene(god, extra) : nlohmann::json();
                                                }),
                                   std::move(store), registry);
    game->start(scene);
    game->frames(1);
    EXPECT_TRUE(game->errors().empty()) << game->errors().front();
    return game;
}

// A scene load as the recorder saw it.
struct Load {
    int number;
    std::string name;
    double time;
};

inline std::vector<Load> loads_of(TestGame& game) {
    std::vector<Load> out;
    for (const GameEvent* e : game.recorder().of_kind("scene"))
        out.push_back({e->data["number"].get<int>(), e->data["name"].get<std::string>(), e->time});
    return out;
}

inline GOD& god_of(TestGame& game) {
    GOD* g = game.engine().find_first<GOD>();
    if (!g) throw std::runtime_error("no GOD in the scene");
    return *g;
}

inline std::string text_of(TestGame& game, const std::string& object) {
    Text* t = game.get<Text>(object);
    return t ? t->text : "(no text)";
}

inline int saves_of(TestGame& game) { return static_cast<int>(game.recorder().of_kind("save").size()); }

// The animation states played on one object, in order.
inline std::vector<std::string> states_on(TestGame& game, const std::string& object) {
    std::vector<std::string> out;
    for (const GameEvent* e : game.recorder().of_kind("animation"))
        if (e->data["object"] == object) out.push_back(e->data["state"].get<std::string>());
    return out;
}

// Runs frames until the scene changes or `limit` seconds pass; returns the seconds waited.
inline double run_until_load(TestGame& game, double limit) {
    const std::size_t before = game.recorder().of_kind("scene").size();
    const double t0 = game.engine().clock().time();
    while (game.engine().clock().time() - t0 < limit && game.recorder().of_kind("scene").size() == before)
        game.frames(1);
    return game.engine().clock().time() - t0;
}

}  // namespace nk::test
