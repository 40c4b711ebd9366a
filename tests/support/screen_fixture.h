#pragma once

// Small content for the menu, armory and scenery tests: object builders, one animation
// file with every press and page state the screens play, tiny sounds, and the game's
// scene list with a plain camera in every scene a test does not fill itself.

#include "support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nk::test {

using Lines = std::vector<std::string>;

inline nlohmann::json comp(const std::string& type, nlohmann::json fields = nlohmann::json::object()) {
    fields["type"] = type;
    return fields;
}

// An object whose id and name are the same.
inline nlohmann::json obj(const std::string& name, nlohmann::json components = nlohmann::json::array(),
                          bool active = true, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json o = {{"id", name}, {"name", name}, {"active", active}, {"components", components}};
    for (const auto& [k, v] : extra.items()) o[k] = v;
    return o;
}

inline nlohmann::json camera() {
    return {{"name", "Main Camera"}, {"position", {0, 0, -10}}, {"components", {comp("Camera", {{"size", 5}})}}};
}

inline nlohmann::json animator(const std::string& file = "screen") { return comp("Animator", {{"animations", file}}); }
inline nlohmann::json source(const std::string& clip = "click") { return comp("SoundSource", {{"clip", clip}}); }

// The game's scene list: 0 "Starting", 1..50 the levels, 51 the ending, then the scenes loaded by name.
inline std::vector<std::string> screen_scene_names() {
    std::vector<std::string> names{"Starting"};
    for (int i = 1; i <= 50; ++i) names.push_back(std::to_string(i));
    for (const char* n : {"Ending", "Armor Shop", "Episodes", "s1"}) names.push_back(n);
    return names;
}
constexpr int kShopScene = 52;
constexpr int kEpisodesScene = 53;

// The shipped content under the game's scene list: `scenes` fills chosen scenes, those
// named in `kept` are the shipped files, every other scene holds a plain camera; `project`
// is merged into the shipped project file. Every load error fails the test.
inline std::shared_ptr<const Content> shipped_screens(FixtureContent& fixture,
                                                      const std::map<std::string, nlohmann::json>& scenes,
                                                      const std::set<std::string>& kept = {"Episodes", "Ending"},
                                                      const nlohmann::json& project = nlohmann::json::object()) {
    namespace fs = std::filesystem;
    const auto read = [](const fs::path& file) { return nlohmann::json::parse(std::ifstream(file)); };
    fs::copy(shipped_content_root(), fixture.root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (!project.empty()) {
        nlohmann::json merged = read(shipped_content_root() / "project.json");
        merged.update(project);
        fixture.file("project.json", merged);
    }
    for (const std::string& name : screen_scene_names()) {
        if (auto it = scenes.find(name); it != scenes.end())
            fixture.scene(name, it->second);
        else if (kept.contains(name))
            fixture.scene(name, read(shipped_content_root() / "scenes" / (name + ".json")));
        else
            fixture.scene(name, nlohmann::json{{"objects", {camera()}}});
    }
    auto content = fixture.load();
    for (const std::string& e : fixture.errors()) ADD_FAILURE() << e;
    return content;
}

// Animations and sounds every screen test may use. "screen" holds the press and page
// states with no events; "press_exterminate" and "press_activate" call back by name
// 0.1 s into their press state, as the menu buttons' animations do.
inline void add_screen_kit(FixtureContent& fixture) {
    nlohmann::json states = nlohmann::json::object();
    for (const char* s : {"Default", "Btn",  "Btn2",       "Btn3", "Btn4",  "Btn8",     "EnvI", "Next I",
                          "Prev I",  "Go",   "Back",       "Next", "Prev",  "KM1D",     "KM2D", "KM3D",
                          "Rim",     "Lock", "Plusbutton", "lvs",  "cover", "cvrround", "Play"})
        states[s] = {{"duration", 0.2}, {"next", "Default"}};
    states["Default"] = {{"duration", 0.1}};
    fixture.file("animations/screen.json", nlohmann::json{{"states", states}, {"parameters", {{"Rise", 0}}}});
    auto with_event = [](const char* method, std::initializer_list<const char*> press) {
        nlohmann::json st = {{"Default", {{"duration", 0.1}}}};
        for (const char* p : press)
            st[p] = {{"duration", 0.2}, {"next", "Default"}, {"events", {{{"time", 0.1}, {"method", method}}}}};
        return nlohmann::json{{"states", st}};
    };
    fixture.file("animations/press_exterminate.json", with_event("Exterminate", {"Btn8"}));
    fixture.file("animations/press_activate.json", with_event("Activate", {"Btn2", "Btn8"}));
    for (const char* s : {"click", "clack", "bt4", "deny0", "deny1", "rattle0", "rattle1", "buy0", "buy1", "wink0",
                          "final", "cheer0", "cheer1", "cheer2", "cheer3", "cheer4", "cheer5", "cheer6"})
        fixture.file(std::string("sounds/") + s + ".json",
                     R"({"length": 0.05, "layers": [{"type": "sine", "freq": 440, "gain": 0.1}]})");
}

// The whole scene list; `scenes` fills chosen scenes by name, the rest hold a camera.
inline std::shared_ptr<const Content> screen_content(FixtureContent& fixture,
                                                     const std::map<std::string, nlohmann::json>& scenes) {
    add_screen_kit(fixture);
    for (const std::string& name : screen_scene_names()) {
        auto it = scenes.find(name);
        fixture.scene(name, it != scenes.end() ? it->second : nlohmann::json{{"objects", {camera()}}});
    }
    auto content = fixture.load();
    EXPECT_EQ(fixture.errors(), Lines{});
    return content;
}

// A game on the whole scene list, started in `scene` with one frame run.
inline std::unique_ptr<TestGame> start_screen(FixtureContent& fixture, const std::string& scene,
                                              const std::map<std::string, nlohmann::json>& scenes,
                                              std::map<std::string, int> store = {}) {
    auto game = std::make_unique<TestGame>(screen_content(fixture, scenes), std::move(store));
    game->start(scene);
    game->frames(1);
    return game;
}

// "Object:State" for every state the animation players started, but the entry state
// "Default" that every player starts in when it is switched on.
inline Lines states_of(TestGame& game) {
    Lines out;
    for (const GameEvent* e : game.recorder().of_kind("animation"))
        if (e->data["state"] != "Default")
            out.push_back(e->data["object"].get<std::string>() + ":" + e->data["state"].get<std::string>());
    return out;
}

// "Object:clip" for every sound played.
inline Lines sounds_of(TestGame& game) {
    Lines out;
    for (const GameEvent* e : game.recorder().of_kind("sound"))
        out.push_back(e->data["object"].get<std::string>() + ":" + e->data["clip"].get<std::string>());
    return out;
}

inline bool active(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return o && o->active() && !o->pending_destroy();
}

inline bool gone(TestGame& game, const std::string& name) {
    Object* o = game.find(name);
    return !o || o->pending_destroy();
}

}  // namespace nk::test
