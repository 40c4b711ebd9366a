#pragma once

// The game's own weapon content (templates, art, sounds, animations, tags and collision
// layers) copied into a fixture, so the tests throw the weapons the levels use.

#include "../core/level_fixture.h"
#include "platform/animation/animator.h"
#include "platform/physics/body.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nk::test {

inline void copy_game_file(FixtureContent& fixture, const std::filesystem::path& relative) {
    const std::filesystem::path from = shipped_content_root() / relative;
    std::ifstream in(from, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    fixture.file(relative.generic_string(), text.str());
}

// project.json, the weapon templates and every art, sound and animation file.
inline void copy_weapon_content(FixtureContent& fixture) {
    namespace fs = std::filesystem;
    const fs::path root = shipped_content_root();
    copy_game_file(fixture, "project.json");
    for (const char* dir : {"templates/weapons", "art", "sounds", "animations"})
        for (const auto& e : fs::directory_iterator(root / dir))
            if (e.is_regular_file()) copy_game_file(fixture, fs::relative(e.path(), root));
}

// A weapon set instance wired to the level as a level scene wires it. `kind` is "katana",
// "shuriken" or "sungod". `fullset` is what each throw copies: the content template by
// default, or the id of a wired pattern in the scene (see pattern_of).
inline nlohmann::json weapon_set(const std::string& kind, Vec2 at, bool active = true,
                                 const std::string& fullset = "") {
    const std::string weapon = kind == "katana" ? "Katana" : kind == "shuriken" ? "Shuriken" : "SunGod";
    const std::string cls = kind == "katana" ? "Katanatype" : kind == "shuriken" ? "Shurikentype" : "SunGodtype";
    const std::string tmpl = "weapons/" + kind + "_set";
    return {
        {"template", tmpl},
        {"id", kind + "_set"},
        {"position", {at.x, at.y}},
        {"active", active},
        {"set",
         {{"Pointer/Pointer.god", "god"},
          {"Pointer/Pointer.whs", "whoosh"},
          {"Pointer/Pointer.fullset", fullset.empty() ? nlohmann::json{{"template", tmpl}} : nlohmann::json(fullset)},
          {weapon + "/" + cls + ".god", "god"},
          {weapon + "/Edge/Chop.god", "god"}}}};
}

// A switched-off copy of a set, wired like it, for the levels' fullset: copies of it keep
// the references to the scene's GOD that a content template cannot hold.
inline nlohmann::json pattern_of(const std::string& kind) {
    nlohmann::json p = weapon_set(kind, {0, 0}, false);
    p["id"] = kind + "_pattern";
    p["name"] = kind + " pattern";
    p["set"].erase("Pointer/Pointer.fullset");
    return p;
}

inline nlohmann::json whoosh() {
    return {{"id", "whoosh"},
            {"name", "Whoosh"},
            {"components",
             {{{"type", "Whoosh"}, {"library", {"whoosh1", "whoosh2"}}, {"shuriken", {"spin1", "spin2"}}},
              {{"type", "SoundSource"}}}}};
}

// A content template placed in the scene.
inline nlohmann::json placed(const std::string& tmpl, Vec2 at, const std::string& name = "", float rotation = 0.0f) {
    nlohmann::json j = {{"template", "weapons/" + tmpl}, {"position", {at.x, at.y}}, {"rotation", rotation}};
    if (!name.empty()) j["name"] = name;
    return j;
}

// A level (scene 7 of the game's list, so a win has somewhere to go) holding the game's
// weapon content and `extra`; play is live.
inline std::unique_ptr<TestGame> weapon_level(FixtureContent& fixture, const nlohmann::json& extra,
                                              std::map<std::string, int> store = {{"wepid", 1}},
                                              const nlohmann::json& god = {{"knifecount", 3}, {"count", 5}}) {
    copy_weapon_content(fixture);
    nlohmann::json objects = nlohmann::json::array({whoosh()});
    for (const auto& o : extra) objects.push_back(o);
    auto game = start_level(fixture, 7, std::move(store), god, objects);
    god_of(*game).allow = true;
    return game;
}

// Sends a weapon on its way by hand, as a throw would but with an exact speed: no idle
// bob, no gravity unless asked for, no spin.
inline void launch(Object& weapon, Vec2 at, float rotation, Vec2 velocity, float gravity = 0.0f) {
    weapon.engine().destroy(weapon.get<Animator>());
    weapon.set_position(at);
    weapon.set_rotation(rotation);
    Body* b = weapon.get<Body>();
    ASSERT_NE(b, nullptr);
    b->set_type(BodyType::Dynamic);
    b->set_gravity_scale(gravity);
    b->set_velocity(velocity);
    b->set_angular_velocity(0.0f);
}

inline int count_of(const std::vector<std::string>& clips, const std::string& clip) {
    int n = 0;
    for (const auto& c : clips) n += c == clip;
    return n;
}

}  // namespace nk::test
